#include "host_window.h"

#include "background_task.h"
#include "font_start.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace borvik {

HostWindow::HostWindow(EngineProject project, std::vector<PluginRegistration> registrations, QString baseDir)
    : m_project(std::move(project)),
      m_registrations(std::move(registrations)),
      m_baseDir(baseDir.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(baseDir)) {}

HostWindow::~HostWindow() {
    destroy();
}

bool HostWindow::onCreate() {
    m_lastError.clear();
    m_controller.reset();
    // The font database's start (fontconfig's, begun in main, then Qt's own
    // filling) and the registration of the fonts the app brings would
    // otherwise fall on the app's first text. Nothing here needs fonts before
    // the app runs, so they overlap the library's load, and the app's own
    // set-up up to its first text, on a thread of their own (Qt's font
    // database may be filled from any thread once the application object
    // exists). The app waits for them through waitForFonts(); the thread has
    // ended by the time this function returns, whatever the app did.
    const QString bundledFonts = resolveEnginePaths(m_project, m_baseDir).assetsDir + QStringLiteral("/fonts");
    QStringList registeredFonts;
    BackgroundTask fontDatabase([&registeredFonts, bundledFonts] { registeredFonts = fillFontDatabase(bundledFonts); });
    m_controller = EngineViewController::create(m_project, m_baseDir, &m_lastError);
    if (!m_controller) {
        return false;
    }
    m_controller->setFontsWait([&fontDatabase, &registeredFonts] {
        fontDatabase.wait();
        return registeredFonts;
    });
    try {
        registerPlugins(m_controller->plugins(), window(), m_registrations);
    } catch (const std::exception& error) {
        m_lastError = QStringLiteral("a platform plug-in could not be registered: %1")
                          .arg(QString::fromLocal8Bit(error.what()));
        m_controller.reset();
        return false;
    }
    m_controller->setViewAttacher([this](QWidget* view) { setChildContent(view); });
    m_controller->setViewParent(window());
    const bool ran = m_controller->run(&m_lastError);
    // The task ends with this function; nothing may wait on it later.
    m_controller->setFontsWait(nullptr);
    if (!ran) {
        m_controller.reset();
        return false;
    }
    // The window stays hidden until the app's start-up has run to its end;
    // the app may also show it earlier through the window manager. The app
    // moves the window to its saved place in its first-frame work, and Qt
    // draws nothing for a hidden window: the first frame is therefore drawn
    // off screen, so that the window is placed before it is first mapped
    // instead of appearing at the default place and then jumping. That
    // drawing is thrown away, so it covers one pixel: the whole view is still
    // polished and laid out, and what lies under that pixel is painted,
    // without an image of the whole window to fill for nothing (a 1280 x 800
    // window's is 4 MB, most of the drawing's time). The frame on screen is
    // drawn in full once the window is shown.
    m_controller->setNextFrameCallback([this] {
        if (QWidget* view = m_controller ? m_controller->view() : nullptr) {
            view->grab(QRect(0, 0, 1, 1));
        }
        // Queued after the first-frame work the drawing started.
        QTimer::singleShot(0, window(), [this] {
            if (window() && !window()->isVisible()) {
                show();
            }
        });
    });
    return true;
}

void HostWindow::onDestroy() {
    m_controller.reset();
}

} // namespace borvik
