#include "host_main.h"

#include "font_start.h"
#include "host_window.h"
#include "os_integration.h"

#include <QApplication>

#include <cstdio>

namespace borvik {

namespace {

constexpr char kVersion[] = BORVIK_HOST_VERSION;

void configureApplication() {
    // These name the application-support folder and give the app its version.
    QCoreApplication::setOrganizationName(QStringLiteral("Borvik"));
    QCoreApplication::setApplicationName(QStringLiteral("Borvik"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    // The window may live hidden in the tray; closing some dialog then must
    // not end the process. Only the main window's own close does.
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace

int runHost(const EngineProject& project, const std::vector<PluginRegistration>& registrations) {
    HostWindow window(project, registrations);
    if (!window.create(QStringLiteral("app"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "Borvik could not start: %s\n", qUtf8Printable(window.lastError()));
        return 1;
    }
    window.setQuitOnClose(true);
    QApplication::exec();
    os::uninitializeCom();
    window.destroy();
    return 0;
}

int hostMain(int argc, char** argv) {
    beginFontconfig();
    os::attachConsole();
    os::initializeCom();
    EngineProject project;
    // Taken before QApplication, which removes the options it understands.
    project.arguments = commandLineArguments(argc, argv);
    QApplication application(argc, argv);
    configureApplication();
    return runHost(project, defaultPluginRegistrations());
}

} // namespace borvik
