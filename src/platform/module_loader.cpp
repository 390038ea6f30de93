#include "platform/module_loader.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>

namespace borvik {

LoadedModule loadModule(const QString& path, const QString& kind, const char* iid) {
    LoadedModule result;
    auto fail = [&](const QString& why) {
        result.problem = QStringLiteral("the %1 module %2 %3").arg(kind, QDir::toNativeSeparators(path), why);
        return result;
    };
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("does not exist"));
    // A loader that goes out of scope leaves its plug-in loaded, and the
    // root object with it.
    QPluginLoader loader(path);
    loader.setLoadHints(QLibrary::ResolveAllSymbolsHint | QLibrary::PreventUnloadHint);
    // Read from the file without loading it.
    const QString declared = loader.metaData().value(QStringLiteral("IID")).toString();
    if (declared.isEmpty()) return fail(QStringLiteral("is not a Qt plug-in"));
    if (declared != QLatin1String(iid)) {
        return fail(QStringLiteral("is a plug-in of %1, not of %2").arg(declared, QLatin1String(iid)));
    }
    result.root = loader.instance();
    if (!result.root) return fail(QStringLiteral("can't be loaded: %1").arg(loader.errorString()));
    return result;
}

}  // namespace borvik
