#include "font_start.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

QString shippedFont() {
    return QStringLiteral(BORVIK_DATA_DIR "/assets/fonts/Inter-400.ttf");
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The host registers what the app ships in assets/fonts; the app registers
// itself whatever is not in the answer, so a file that failed must not be in it.
TEST(FontStartTest, theFontDatabaseIsFilledAndOnlyTheFontFilesThatRegisterAreReported) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QFile::copy(shippedFont(), dir.filePath(QStringLiteral("b-face.ttf"))));
    writeFile(dir.filePath(QStringLiteral("a-broken.ttf")), QByteArray("not a font at all"));
    writeFile(dir.filePath(QStringLiteral("c-notes.txt")), QByteArray("Inter"));
    ASSERT_TRUE(QFile::copy(shippedFont(), dir.filePath(QStringLiteral("d-face.otf.bak"))));

    beginFontconfig();
    const QStringList registered = fillFontDatabase(dir.path());

    EXPECT_EQ(registered, QStringList{QDir(dir.path()).absoluteFilePath(QStringLiteral("b-face.ttf"))});
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Inter")));
    EXPECT_TRUE(registerFontFiles(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

} // namespace
} // namespace borvik
