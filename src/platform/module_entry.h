#pragma once

#include "platform/platform_export.h"

#include <QString>
#include <QtGlobal>

namespace borvik {

// One of the program's modules in data/ (charts, archive, network, the host's
// services): a library with one exported C entry point, loaded when first
// needed.
struct ModuleEntry {
    QFunctionPointer entry = nullptr;
    QString problem;  // why there is no entry point, naming the file; empty with one
};

// Loads the module at `path` with every symbol bound at once, so that a
// module built against something missing fails here and not in the middle of
// its work, and finds `symbol` in it. The module is never unloaded: what it
// made may outlive every caller. `kind` names it in the problem, as in "the
// network module /x/network.so does not exist".
BORVIK_PLATFORM_EXPORT ModuleEntry loadModuleEntry(const QString& path, const char* symbol, const QString& kind);

} // namespace borvik
