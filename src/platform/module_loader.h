#pragma once

#include "platform/platform_export.h"

#include <QObject>
#include <QString>

namespace borvik {

// One of the program's modules in data/ (the reports' charts): a Qt plug-in
// whose root object implements one interface, declared with
// Q_DECLARE_INTERFACE and named by the IID in its Q_PLUGIN_METADATA, loaded
// when first needed.
struct LoadedModule {
    QObject* root = nullptr;
    QString problem;  // why there is no root object, naming the file; empty with one
};

// Loads the plug-in at `path` with every symbol bound at once, so that a
// module built against something missing fails here and not in the middle of
// its work, and makes its root object. A file that is not a plug-in of `iid`
// is refused before anything in it runs. The module is never unloaded: what
// it made may outlive every caller. `kind` names it in the problem, as in
// "the charts module /x/charts.so does not exist".
BORVIK_PLATFORM_EXPORT LoadedModule loadModule(const QString& path, const QString& kind, const char* iid);

// The module's root object as `Interface`, or null with `problem` set.
//
// @code
// QString problem;
// ReportCharts* charts = loadModuleInterface<ReportCharts>(dataDir + "/charts.so", "charts", &problem);
// @endcode
template <class Interface>
Interface* loadModuleInterface(const QString& path, const QString& kind, QString* problem) {
    const char* iid = qobject_interface_iid<Interface*>();
    const LoadedModule loaded = loadModule(path, kind, iid);
    auto* found = qobject_cast<Interface*>(loaded.root);
    if (problem) {
        *problem = loaded.problem;
        if (loaded.root && !found) {
            *problem = QStringLiteral("the %1 module %2 does not implement %3").arg(kind, path, QLatin1String(iid));
        }
    }
    return found;
}

}  // namespace borvik
