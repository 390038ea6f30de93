/*
 * Runs AutoStart against real files in temporary folders, so the user's own autostart folder is
 * not touched. The quoting of the executable path is tested alone; the other tests switch the
 * entry on or off and compare isEnabled() and the file's text with what enable() and disable()
 * report.
 */
#include "core/desktop/auto_start.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace borvik {
namespace {

TEST(AutoStartTest, execArgumentQuotesAndEscapesByTheDesktopEntryRules) {
    const struct {
        const char* path;
        // Written as raw strings, so a backslash here is a backslash in the entry. Two layers of
        // escaping add up: quoting turns $ into \$, then the string value doubles that backslash,
        // giving \\$. A single backslash becomes two, then four.
        const char* exec;
    } cases[] = {
        {"/opt/borvik/app", R"("/opt/borvik/app")"},
        {"/home/a b/app", R"("/home/a b/app")"},
        {"/x/100%/app", R"("/x/100%%/app")"},
        {"/x/$HOME/app", R"("/x/\\$HOME/app")"},
        {"/x/`id`/app", R"("/x/\\`id\\`/app")"},
        {"/x/say \"hi\"/app", R"("/x/say \\"hi\\"/app")"},
        {"/x/back\\slash/app", R"("/x/back\\\\slash/app")"},
        {"/x/line\nbreak", R"("/x/line\nbreak")"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AutoStart::execArgument(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
    }
}

TEST(AutoStartTest, enableWritesTheEntryAndDisableRemovesIt) {
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("config/autostart/borvik.desktop"));
    AutoStart autoStart(entry, QStringLiteral("/opt/Borvik 1.4/app"));
    EXPECT_FALSE(autoStart.isEnabled());
    ASSERT_TRUE(autoStart.enable());
    EXPECT_TRUE(autoStart.isEnabled());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/Borvik 1.4/app\"\n")));
    ASSERT_TRUE(autoStart.disable());
    EXPECT_FALSE(autoStart.isEnabled());
    EXPECT_TRUE(autoStart.disable()) << "already off is still off";
}

TEST(AutoStartTest, enablingAgainRewritesAMovedExecutable) {
    QTemporaryDir dir;
    const QString entry = dir.filePath(QStringLiteral("borvik.desktop"));
    ASSERT_TRUE(AutoStart(entry, QStringLiteral("/old/app")).enable());
    AutoStart moved(entry, QStringLiteral("/new/app"));
    // Still on although the entry names /old/app: the state does not depend on the executable
    // written there, so enable() has to rewrite an entry that already exists.
    EXPECT_TRUE(moved.isEnabled());
    ASSERT_TRUE(moved.enable());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec=\"/new/app\""));
}

TEST(AutoStartTest, anUnwritableFolderFailsWithoutThrowing) {
    QTemporaryDir dir;
    // A plain file takes the name of the folder the entry needs, so that folder cannot be made.
    // This stops root too, which permission bits would not.
    QFile blocker(dir.filePath(QStringLiteral("autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutoStart autoStart(dir.filePath(QStringLiteral("autostart/borvik.desktop")), QStringLiteral("/opt/app"));
    EXPECT_FALSE(autoStart.enable());
    EXPECT_FALSE(autoStart.isEnabled());
}

}  // namespace
}  // namespace borvik
