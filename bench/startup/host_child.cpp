// The app side of the start-up benchmark: the host's own window and engine,
// loading data/app.so from the build tree as the installed host loads it, and
// reporting the first paint inside the window.
//
// The one difference from `app` is the set of plug-ins: secure storage is
// left out, because its keychain needs a desktop session the benchmark does
// not have; the app then starts as it does while the keychain has not
// answered yet.

#include "first_frame_probe.h"
#include "font_start.h"
#include "host_window.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace borvik;
    beginFontconfig();  // as hostMain does
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Borvik"));
    QCoreApplication::setApplicationName(QStringLiteral("Borvik"));
    QApplication::setQuitOnLastWindowClosed(false);

    std::vector<PluginRegistration> registrations;
    for (const PluginRegistration& registration : defaultPluginRegistrations()) {
        if (registration.registerWith != &registerSecureStoragePlugin) {
            registrations.push_back(registration);
        }
    }
    HostWindow window(EngineProject{}, registrations, QStringLiteral(BORVIK_BUILD_ROOT));
    bench::FirstFrameProbe probe;
    // The host's window and the app's view are the only widgets painted.
    probe.watch();
    if (!window.create(QStringLiteral("app"), QPoint(10, 10), QSize(1280, 800))) {
        std::fprintf(stderr, "the host could not start: %s\n", qUtf8Printable(window.lastError()));
        return 1;
    }
    return QApplication::exec();
}
