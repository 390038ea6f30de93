#pragma once

#include "platform/platform_export.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace borvik {

class PluginRegistry;

// Absolute paths the host resolved beside its executable.
struct EnginePaths {
    QString executablePath;   // the running host program (tray icon, autostart command)
    QString dataDir;          // "data" beside the executable
    QString assetsDir;        // data/assets: quotes, fonts, icons
    QString appLibraryPath;   // data/app.so
};

// What the host hands to the app library's entry point. It lives as long as
// the host window; the app keeps the pointer.
//
// @code
// extern "C" BORVIK_APP_EXPORT int borvik_app_main(borvik::EngineContext* ctx, int, const char* const*) {
//     auto* root = new QWidget;
//     ctx->setRootView(root);                      // fills the host window's client area
//     auto& windows = ctx->plugins().require<borvik::WindowManager>();
//     ctx->onFirstFrame([] { /* first sync, ... */ });
//     return 0;
// }
// @endcode
class BORVIK_PLATFORM_EXPORT EngineContext {
public:
    virtual ~EngineContext();

    virtual PluginRegistry& plugins() = 0;
    virtual const EnginePaths& paths() const = 0;

    // Adopts `view` (the host takes ownership) as the content that fills the
    // window's client area. Calling it again replaces the previous view.
    virtual void setRootView(QWidget* view) = 0;

    // The widget the root view will fill, or null when there is none yet.
    // Build the root view as its child: under a style sheet, a built widget
    // that moves to another parent is restyled again with everything in it,
    // which setRootView would otherwise do to the whole view.
    virtual QWidget* rootViewParent() const { return nullptr; }

    // Returns once the font database is ready to be used on this thread, with
    // the absolute paths of the font files of assets/fonts the host has
    // registered in it. The host fills it (fontconfig's start, several
    // milliseconds) and registers those files on a thread of its own beside
    // the app library's load and the app's first set-up, so the app calls
    // this before it registers, measures or draws any font: a face looked up
    // before would stay in this thread's font cache as whatever stood in for
    // a font not registered yet.
    virtual QStringList waitForFonts() { return {}; }

    // Runs `callback` once, after the first frame of the root view has been
    // drawn on screen. Callbacks added after that moment run on the next turn
    // of the event loop.
    virtual void onFirstFrame(std::function<void()> callback) = 0;
};

} // namespace borvik

// The app library's one exported symbol. `argv` holds the host's command-line
// arguments without the program name, as UTF-8; the pointers live only for
// the call. A non-zero result means the app could not start: the host then
// shows nothing and ends with exit code 1.
extern "C" {
using BorvikAppMainFunction = int (*)(borvik::EngineContext* ctx, int argc, const char* const* argv);
}

#define BORVIK_APP_MAIN_SYMBOL "borvik_app_main"
#define BORVIK_APP_EXPORT Q_DECL_EXPORT
