#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

namespace {

// Every test program runs in a home of its own, made fresh here and removed
// when the program ends, so no test can open the user's ledger, empty the
// app's folders in their home, write an autostart entry there, or meet
// another test program's files: ctest runs programs side by side. Set before
// Qt reads any of these variables (the application object, the standard
// paths). A test that needs a home of a given shape still sets its own.
std::optional<QTemporaryDir> makeOwnHome() {
    std::optional<QTemporaryDir> home(std::in_place, QDir::tempPath() + QStringLiteral("/borvik-test-home-XXXXXX"));
    if (!home->isValid()) {
        std::fprintf(stderr, "no home of its own for the test program: %s\n", qPrintable(home->errorString()));
        return std::nullopt;
    }
    const QDir root(home->path());
    const struct {
        const char* variable;
        const char* folder;
    } places[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "run"},
        {"XDG_DOCUMENTS_DIR", "Documents"},
    };
    for (const auto& place : places) {
        const QString path = root.filePath(QString::fromLatin1(place.folder));
        if (!QDir().mkpath(path)) return std::nullopt;
        qputenv(place.variable, QFile::encodeName(QDir::cleanPath(path)));
    }
    // Qt refuses a runtime folder that others may enter.
    QFile::setPermissions(root.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return home;
}

}  // namespace

// gtest discovery runs the binary outside the test environment, so the
// offscreen platform is chosen here: without a display QApplication aborts.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    std::optional<QTemporaryDir> home = makeOwnHome();
    if (!home) return 2;
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
