#include "host_main.h"

#include "font_start.h"
#include "host_window.h"
#include "os_integration.h"
#include "single_instance.h"

#include <QApplication>
#include <QLockFile>
#include <QThreadPool>
#include <QWidget>

#include <cstdio>
#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

int runHost(const EngineProject& project, const std::vector<PluginRegistration>& registrations,
            SingleInstance* instance) {
    HostWindow window(project, registrations);
    if (!window.create(QStringLiteral("app"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "Borvik could not start: %s\n", qUtf8Printable(window.lastError()));
        return 1;
    }
    window.setQuitOnClose(true);
    if (instance) {
        // A later start brings this window up, from the tray or from under
        // other windows; the app sees it shown as after a click on the tray.
        QObject::connect(instance, &SingleInstance::showRequested, window.window(), [&window] {
            QWidget* top = window.window();
            if (!top) return;
            if (top->isMinimized()) top->showNormal();
            else top->show();
            top->raise();
            top->activateWindow();
        });
    }
    QApplication::exec();
    os::uninitializeCom();
    window.destroy();
    // Work handed to the shared pool (a workbook or statement being written,
    // a backup, a photo) ends here, while everything it reads still exists:
    // the pool itself is only waited for among the statics at exit.
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}

int hostMain(int argc, char** argv) {
#ifdef __GLIBC__
    // glibc gives each thread that allocates a heap arena of its own (up to
    // eight per core), and what a thread frees stays in its arena. This
    // program's threads are few and mostly wait: two arenas, the main
    // thread's and one the others share, keep freed memory in fewer places.
    // Set before the first thread starts. 16 Dec 2026, bench/idle_memory.sh
    // (50 000 customers, idle 45 s, two runs each): resident 65.0-65.4 MB
    // with an arena a thread, 61.1-62.3 MB with two; anonymous 16.1-16.3 and
    // 12.2-13.0 MB.
    mallopt(M_ARENA_MAX, 2);
#endif
    beginFontconfig();
    os::attachConsole();
    os::initializeCom();
    EngineProject project;
    // Taken before QApplication, which removes the options it understands.
    project.arguments = commandLineArguments(argc, argv);
    // The one-copy lock outlives the application: the ledger is closed in the
    // application's end (its post routines), and a start meanwhile must find
    // it still held.
    std::unique_ptr<QLockFile> heldToTheEnd;
    int code = 0;
    {
        QApplication application(argc, argv);
        configureApplication();
        // One copy per user: a second would open the same ledger, and count the
        // PIN's wrong attempts in a run of its own.
        SingleInstance instance(SingleInstance::defaultLockFile(), SingleInstance::defaultServerName());
        switch (instance.claim()) {
        case SingleInstance::Claim::first:
            break;
        case SingleInstance::Claim::runningElsewhere:
            if (instance.askRunningToShow(10000)) {
                std::fprintf(stderr, "Borvik is already running; its window was brought up.\n");
            } else {
                std::fprintf(stderr, "Borvik is already running.\n");
            }
            return 0;
        case SingleInstance::Claim::unavailable:
            std::fprintf(stderr, "Borvik cannot tell whether it runs already; starting all the same.\n");
            break;
        }
        code = runHost(project, defaultPluginRegistrations(), &instance);
        heldToTheEnd = instance.handOverLock();
    }
    return code;
}

} // namespace borvik
