#include "data/local/own_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

// Every way a save dialog can name the ledger, its companions or a file in
// the app's own folder, against files of the user beside them.
TEST(OwnFilesTest, aTargetIsOwnByWhereItLeadsNotHowItIsWritten) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Documents")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("elsewhere")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("app/tmp")));
    const QString ledger = dir.filePath(QStringLiteral("Documents/borvik.sqlite"));
    touch(ledger);
    touch(ledger + QStringLiteral("-wal"));
    touch(ledger + QStringLiteral("-shm"));
    touch(dir.filePath(QStringLiteral("app/window.json")));
    touch(dir.filePath(QStringLiteral("Documents/borvik-2026-12-17.bvk")));
    ASSERT_TRUE(QFile::link(ledger, dir.filePath(QStringLiteral("elsewhere/link.bvk"))));
    // A link to the companion SQLite makes only while it writes.
    ASSERT_TRUE(QFile::link(ledger + QStringLiteral("-journal"), dir.filePath(QStringLiteral("elsewhere/journal.pdf"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("Documents")), dir.filePath(QStringLiteral("docs"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("app")), dir.filePath(QStringLiteral("elsewhere/app"))));

    OwnFiles own;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) own.files.append(ledger + QLatin1String(suffix));
    own.folders.append(dir.filePath(QStringLiteral("app")));

    const struct {
        const char* path;
        bool own;
    } cases[] = {
        {"Documents/borvik.sqlite", true},
        {"Documents/borvik.sqlite-wal", true},
        {"Documents/borvik.sqlite-shm", true},
        {"Documents/borvik.sqlite-journal", true},  // not there now
        {"elsewhere/link.bvk", true},
        {"elsewhere/journal.pdf", true},  // a link whose end is not there yet
        {"elsewhere/../Documents/./borvik.sqlite", true},
        {"docs/borvik.sqlite", true},
        {"app/window.json", true},
        {"app/tmp/new.xlsx", true},
        {"elsewhere/app/settings.ini", true},
        {"Documents/borvik-2026-12-17.bvk", false},
        {"Documents/borvik.sqlite.bvk", false},
        {"Documents/new.xlsx", false},
        {"elsewhere/borvik.sqlite", false},
        {"application.pdf", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOwnFile(dir.filePath(QString::fromLatin1(c.path)), own), c.own) << c.path;
    EXPECT_FALSE(isOwnFile(QString(), own));
}

}  // namespace
}  // namespace borvik
