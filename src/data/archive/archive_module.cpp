#include "data/archive/archive_module.h"

#include "platform/module_entry.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

namespace borvik {

ArchiveModule::ArchiveModule(QString path) : m_path(std::move(path)) {}

ArchiveModule::ArchiveModule(const ArchiveLibrary& linked) {
    std::call_once(m_loaded, [this, &linked] { m_library = &linked; });
}

ArchiveModule::~ArchiveModule() = default;

void ArchiveModule::load() const {
    // Never unloaded: readers it opened may outlive this object. A libzip or
    // libcrypto that is missing fails the load, not a backup halfway through.
    const ModuleEntry module = loadModuleEntry(m_path, BORVIK_ARCHIVE_LIBRARY_SYMBOL, QStringLiteral("archive"));
    if (!module.entry) {
        m_failure = module.problem;
        return;
    }
    m_library = reinterpret_cast<BorvikArchiveLibraryFunction>(module.entry)();
    if (!m_library) {
        m_failure = QStringLiteral("the archive module %1 gave no routines").arg(QDir::toNativeSeparators(m_path));
    }
}

const ArchiveLibrary& ArchiveModule::library() const {
    std::call_once(m_loaded, [this] { load(); });
    if (!m_library) throw ArchiveUnavailable(m_failure.toStdString());
    return *m_library;
}

namespace {

// archive.so in the folder of the file this code was loaded from.
QString besideThisCode() {
    Dl_info info{};
    static const int anchor = 0;
    if (dladdr(&anchor, &info) == 0 || !info.dli_fname) return QStringLiteral("archive.so");
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("archive.so"));
}

struct ProcessModule {
    std::mutex mutex;
    std::shared_ptr<ArchiveModule> module;
};

ProcessModule& processModule() {
    static ProcessModule slot;
    return slot;
}

}  // namespace

const ArchiveLibrary& archiveLibrary() {
    std::shared_ptr<ArchiveModule> module;
    {
        ProcessModule& slot = processModule();
        const std::lock_guard lock(slot.mutex);
        if (!slot.module) slot.module = std::make_shared<ArchiveModule>(besideThisCode());
        module = slot.module;
    }
    // The routines live in the loaded module, which stays loaded after the
    // loader object is gone.
    return module->library();
}

void useArchiveModule(std::shared_ptr<ArchiveModule> module) {
    ProcessModule& slot = processModule();
    const std::lock_guard lock(slot.mutex);
    slot.module = std::move(module);
}

}  // namespace borvik
