#pragma once

#include "engine_project.h"
#include "plugins/plugin_registrations.h"

#include <vector>

namespace borvik {

class SingleInstance;

// The program: prepares the process, lets one copy run per user (a later
// start brings the running copy's window up and ends with 0), builds the
// engine project from the arguments, and runs the main window until it
// closes. 0 after a normal end,
// 1 when the window, the app library or its start-up fails (with the reason
// on stderr and nothing shown).
int hostMain(int argc, char** argv);

// The part of hostMain after the application object exists; tests drive it
// with their own project and plug-ins.
// With `instance`, a later start's request brings the window up.
int runHost(const EngineProject& project, const std::vector<PluginRegistration>& registrations,
            SingleInstance* instance = nullptr);

} // namespace borvik
