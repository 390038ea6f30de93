#include "host_window.h"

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
    m_controller = EngineViewController::create(m_project, m_baseDir, &m_lastError);
    if (!m_controller) {
        return false;
    }
    try {
        registerPlugins(m_controller->plugins(), window(), m_registrations);
    } catch (const std::exception& error) {
        m_lastError = QStringLiteral("a platform plug-in could not be registered: %1")
                          .arg(QString::fromLocal8Bit(error.what()));
        m_controller.reset();
        return false;
    }
    m_controller->setViewAttacher([this](QWidget* view) { setChildContent(view); });
    if (!m_controller->run(&m_lastError)) {
        m_controller.reset();
        return false;
    }
    // The window stays hidden until the app's start-up has run to its end;
    // the app may also show it earlier through the window manager. The app
    // moves the window to its saved place in its first-frame work, and Qt
    // draws nothing for a hidden window: the first frame is therefore drawn
    // off screen, so that the window is placed before it is first mapped
    // instead of appearing at the default place and then jumping.
    m_controller->setNextFrameCallback([this] {
        if (QWidget* view = m_controller ? m_controller->view() : nullptr) {
            view->grab();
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
