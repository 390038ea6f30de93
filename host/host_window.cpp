#include "host_window.h"

#include <QCoreApplication>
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
    // the app may also show it earlier through the window manager.
    m_controller->setNextFrameCallback([this] {
        if (window() && !window()->isVisible()) {
            show();
        }
    });
    return true;
}

void HostWindow::onDestroy() {
    m_controller.reset();
}

} // namespace borvik
