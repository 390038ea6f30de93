#include "host_test_support.h"
#include "support/elf_needed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace borvik {
namespace {

// The real program, started as a user would, from a folder laid out like an
// installation: the executable, and beside it data/ with the platform library
// (found through the executable's run path) and data/app.so.
class HostProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(BORVIK_HOST_EXE), exe()));
        QFile(exe()).setPermissions(QFile(exe()).permissions() | QFileDevice::ExeOwner);
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("data")));
        const QString platform = QStringLiteral(BORVIK_PLATFORM_LIBRARY_FILE);
        ASSERT_TRUE(QFile::copy(platform, m_dir.filePath(QStringLiteral("data/") + QFileInfo(platform).fileName())));
    }

    QString exe() const { return m_dir.filePath(QStringLiteral("app")); }
    QString scratch(const QString& name) const { return m_dir.filePath(name); }
    QString appLibrary() const { return m_dir.filePath(QStringLiteral("data/app.so")); }
    void installTestApp() { ASSERT_TRUE(QFile::copy(testing::testAppModule(), appLibrary())); }

    struct Outcome {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // The program as the user of a home of its own in the test's folder runs
    // it: its data folder, where the one-copy lock lives, is the test's.
    void prepare(QProcess& process, const QByteArray& mode) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("BORVIK_TEST_APP"), QString::fromLatin1(mode));
        const QString home = m_dir.filePath(QStringLiteral("home"));
        const QString runtime = m_dir.filePath(QStringLiteral("run"));
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            environment.remove(QString::fromLatin1(name));
        }
        process.setProcessEnvironment(environment);
    }

    Outcome run(const QStringList& arguments, const QByteArray& mode) {
        QProcess process;
        prepare(process, mode);
        process.start(exe(), arguments);
        // Only a guard against a hung program.
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

private:
    QTemporaryDir m_dir;
};

TEST_F(HostProcessTest, passesItsArgumentsToTheAppAndEndsWithZeroWhenTheWindowCloses) {
    installTestApp();
    const Outcome outcome = run({QStringLiteral("--foo"), QStringLiteral("a b")}, "print-and-quit");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err.constData();
    EXPECT_EQ(outcome.out, QByteArray("arg:--foo\narg:a b\n"));
}

TEST_F(HostProcessTest, endsWithOneAndSaysWhyWhenTheAppCannotStart) {
    struct Case {
        const char* name;
        const char* library;  // "none", "garbage" or "test"
        QByteArray mode;
        const char* reason;
    };
    const Case cases[] = {
        {"no app library", "none", "", "does not exist"},
        {"broken app library", "garbage", "", "can't be loaded"},
        {"entry point fails", "test", "fail", "failed with code 3"},
    };
    for (const Case& c : cases) {
        QFile::remove(appLibrary());
        if (c.library == std::string("garbage")) {
            QFile file(appLibrary());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("\x7f" "ELF but not really");
        } else if (c.library == std::string("test")) {
            installTestApp();
        }
        const Outcome outcome = run({}, c.mode);
        EXPECT_EQ(outcome.exitCode, 1) << c.name;
        EXPECT_TRUE(outcome.err.contains("Borvik could not start")) << c.name << ": " << outcome.err.constData();
        EXPECT_TRUE(outcome.err.contains(c.reason)) << c.name << ": " << outcome.err.constData();
    }
}

// One copy runs per user: a second start brings the first one's window up
// (here from the tray) and ends without starting the app.
TEST_F(HostProcessTest, aSecondStartBringsTheRunningWindowUpAndEnds) {
    installTestApp();
    QProcess first;
    prepare(first, "tray");
    first.start(exe());
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstOut;
    for (int i = 0; i < 600 && !firstOut.contains("hidden"); ++i) {
        first.waitForReadyRead(100);
        firstOut += first.readAllStandardOutput();
    }
    ASSERT_TRUE(firstOut.contains("hidden")) << first.readAllStandardError().constData();

    const Outcome second = run({QStringLiteral("--second")}, "print-and-quit");
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_TRUE(second.err.contains("already running; its window was brought up")) << second.err.constData();
    EXPECT_EQ(second.out, QByteArray()) << "the second copy never ran the app";

    if (!first.waitForFinished(30000)) {
        first.kill();
        first.waitForFinished();
        ADD_FAILURE() << "the first copy's window was not brought up";
    }
    firstOut += first.readAllStandardOutput();
    const QByteArray firstErr = first.readAllStandardError();
    EXPECT_TRUE(firstOut.contains("shown again")) << firstOut.constData();
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit) << firstErr.constData();
    EXPECT_EQ(first.exitCode(), 0) << firstErr.constData();

    // The first copy ended: the next start runs as the only one.
    const Outcome third = run({QStringLiteral("--third")}, "print-and-quit");
    EXPECT_EQ(third.exitCode, 0) << third.err.constData();
    EXPECT_EQ(third.out, QByteArray("arg:--third\n"));
}

// The ledger closes in the application's end; until it has, a later start
// finds the first copy still holding the ledger and does not open it.
TEST_F(HostProcessTest, aStartDuringTheFirstCopysEndFindsTheLedgerHeld) {
    installTestApp();
    const QString goOn = scratch(QStringLiteral("go-on"));
    QProcess first;
    prepare(first, "slow-end");
    QProcessEnvironment environment = first.processEnvironment();
    environment.insert(QStringLiteral("BORVIK_TEST_APP_GO_ON"), goOn);
    first.setProcessEnvironment(environment);
    first.start(exe());
    ASSERT_TRUE(first.waitForStarted());
    QByteArray firstOut;
    for (int i = 0; i < 600 && !firstOut.contains("ending"); ++i) {
        first.waitForReadyRead(100);
        firstOut += first.readAllStandardOutput();
    }
    ASSERT_TRUE(firstOut.contains("ending")) << first.readAllStandardError().constData();

    const Outcome second = run({QStringLiteral("--second")}, "print-and-quit");
    EXPECT_EQ(second.exitCode, 0) << second.err.constData();
    EXPECT_TRUE(second.err.contains("already running")) << second.err.constData();
    EXPECT_EQ(second.out, QByteArray()) << "the second copy never ran the app";

    QFile(goOn).open(QIODevice::WriteOnly);
    if (!first.waitForFinished(30000)) {
        first.kill();
        first.waitForFinished();
        ADD_FAILURE() << "the first copy did not end";
    }
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().constData();
    const Outcome third = run({QStringLiteral("--third")}, "print-and-quit");
    EXPECT_EQ(third.out, QByteArray("arg:--third\n")) << third.err.constData();
}

// Connectivity and printing are the program's own (it starts above without
// any other file beside it), while the app's libraries come with the app
// library, whose load failing is reported as above.
TEST(HostProgram, linksItsOwnServicesAndNoneOfTheAppsLibraries) {
    const std::optional<QStringList> needed = testing::neededLibraries(QStringLiteral(BORVIK_HOST_EXE));
    ASSERT_TRUE(needed) << BORVIK_HOST_EXE;
    const std::string shown = needed->join(u' ').toStdString();
    for (const char* own : {"libQt6Network.so", "libQt6PrintSupport.so", "libborvik_platform.so"}) {
        EXPECT_TRUE(testing::needsLibrary(*needed, QLatin1String(own))) << own << " in " << shown;
    }
    for (const char* apps : {"libQt6Charts.so", "libsqlite3.so", "libzip.so", "libcrypto.so"}) {
        EXPECT_FALSE(testing::needsLibrary(*needed, QLatin1String(apps))) << apps << " in " << shown;
    }
}

} // namespace
} // namespace borvik
