#pragma once

#include "engine_project.h"
#include "engine_view_controller.h"
#include "plugins/plugin_registrations.h"
#include "top_level_window.h"

#include <memory>
#include <vector>

namespace borvik {

// The main window with the engine inside: on creation it loads the app
// library, registers the plug-ins, runs the app's entry point, adopts the
// app's root view and shows itself once the app's start-up has run.
class HostWindow final : public TopLevelWindow {
public:
    explicit HostWindow(EngineProject project,
                        std::vector<PluginRegistration> registrations = defaultPluginRegistrations(),
                        QString baseDir = QString());
    ~HostWindow() override;

    EngineViewController* controller() const { return m_controller.get(); }
    // Why the last create() failed; empty after a success.
    const QString& lastError() const { return m_lastError; }

protected:
    bool onCreate() override;
    void onDestroy() override;

private:
    EngineProject m_project;
    std::vector<PluginRegistration> m_registrations;
    QString m_baseDir;
    std::unique_ptr<EngineViewController> m_controller;
    QString m_lastError;
};

} // namespace borvik
