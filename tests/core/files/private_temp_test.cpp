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
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("borvik-2025-03-05.xlsx"));
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).absolutePath(), folder);
    EXPECT_EQ(QFileInfo(path).permissions() & others, 0);
    EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).permissions() & others, 0);
}

// Two exports of one shop and day (two windows of work, or an export and the
// cleanup of an empty one) never meet: each has a file of its own under the
// same readable name, and discarding one leaves the other whole.
TEST(PrivateTempFolderTest, EachOperationHasAFileOfItsOwn) {
    const QString name = QStringLiteral("borvik-baraka-2025-03-05.xlsx");
    const QString first = PrivateTempFolder::write(name, "first");
    const QString second = PrivateTempFolder::write(name, "second");
    EXPECT_NE(first, second);
    PrivateTempFolder::discard(second);
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(second).absolutePath()));
    QFile file(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "first");
    // Only what create() made goes: a path elsewhere keeps its folder.
    const QString outside = QDir(PrivateTempFolder::path()).filePath(QStringLiteral("keep"));
    ASSERT_TRUE(QDir().mkpath(outside));
    PrivateTempFolder::discard(QDir(outside).filePath(QStringLiteral("x.pdf")));
    EXPECT_TRUE(QFileInfo::exists(outside));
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
