#pragma once

#include "engine_project.h"
#include "plugins/plugin_registrations.h"

#include <vector>

namespace borvik {

// The program: prepares the process, builds the engine project from the
// arguments, and runs the main window until it closes. 0 after a normal end,
// 1 when the window, the app library or its start-up fails (with the reason
// on stderr and nothing shown).
int hostMain(int argc, char** argv);

// The part of hostMain after the application object exists; tests drive it
// with their own project and plug-ins.
int runHost(const EngineProject& project, const std::vector<PluginRegistration>& registrations);

} // namespace borvik
