#include "core/files/private_temp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace borvik {
namespace {

TEST(PrivateTempFolderTest, FolderAndFilesAreTheUsersAlone) {
    const QString folder = PrivateTempFolder::path();
    // In the user's own data folder of the app, the same in every run.
    EXPECT_EQ(folder, QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
                          .filePath(QStringLiteral("tmp")));
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(folder).permissions() & others, 0);

    const QString path = PrivateTempFolder::write(QStringLiteral("borvik-2025-03-05.xlsx"), "first");
    EXPECT_EQ(QFileInfo(path).absolutePath(), folder);
    EXPECT_EQ(QFileInfo(path).permissions() & others, 0);
    // A second write under the same name replaces the file.
    PrivateTempFolder::write(QStringLiteral("borvik-2025-03-05.xlsx"), "second");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "second");
}

TEST(PrivateTempFolderTest, AFolderRemovedUnderTheAppIsMadeAgain) {
    const QString first = PrivateTempFolder::path();
    ASSERT_TRUE(QDir(first).removeRecursively());  // as a cleaner of /tmp does
    const QString file = PrivateTempFolder::write(QStringLiteral("statement.pdf"), "x");
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

// What a run killed half-way through an export left behind is gone after
// the next start, and the folder is there again, private.
TEST(PrivateTempFolderTest, StartEmptiesWhatAnEarlierRunLeft) {
    const QString folder = PrivateTempFolder::path();
    const QString left = PrivateTempFolder::write(QStringLiteral("borvik-2025-03-05.bvk"), "whole ledger");
    ASSERT_TRUE(QDir(folder).mkpath(QStringLiteral("restore-work")));
    PrivateTempFolder::write(QStringLiteral(".hidden-copy.sqlite"), "x");
    EXPECT_GE(PrivateTempFolder::emptyAtStart(), 3);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(PrivateTempFolder::path(), folder);
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST(PrivateTempFolderTest, OnlyPlainNamesAreAccepted) {
    for (const char* name : {"", ".", "..", "../escape.xlsx", "a/b.pdf", "a\\b.pdf"}) {
        EXPECT_THROW(PrivateTempFolder::write(QString::fromLatin1(name), "x"), TempFileError) << name;
    }
}

}  // namespace
}  // namespace borvik
