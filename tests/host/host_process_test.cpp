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
    QString appLibrary() const { return m_dir.filePath(QStringLiteral("data/app.so")); }
    void installTestApp() { ASSERT_TRUE(QFile::copy(testing::testAppModule(), appLibrary())); }

    struct Outcome {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    Outcome run(const QStringList& arguments, const QByteArray& mode) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("BORVIK_TEST_APP"), QString::fromLatin1(mode));
        process.setProcessEnvironment(environment);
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
