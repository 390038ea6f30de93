/*
 * Turns a library path and a symbol name into a callable address by checking the file, loading it
 * and looking the symbol up, stopping at the first step that fails with the reason in `problem`.
 */
#include "platform/module_entry.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace borvik {

ModuleEntry loadModuleEntry(const QString& path, const char* symbol, const QString& kind) {
    ModuleEntry result;
    const QString shown = QDir::toNativeSeparators(path);
    // A directory fails this test too and is reported as not existing.
    if (!QFileInfo(path).isFile()) {
        result.problem = QStringLiteral("the %1 module %2 does not exist").arg(kind, shown);
        return result;
    }
    // A QLibrary that goes out of scope leaves its library loaded.
    QLibrary library(path);
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library.load()) {
        result.problem = QStringLiteral("the %1 module %2 can't be loaded: %3").arg(kind, shown, library.errorString());
        return result;
    }
    result.entry = library.resolve(symbol);
    // The library stays loaded even when the symbol is missing.
    if (!result.entry) {
        result.problem =
            QStringLiteral("the %1 module %2 has no entry point %3").arg(kind, shown, QLatin1String(symbol));
    }
    return result;
}

} // namespace borvik
