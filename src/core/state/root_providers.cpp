#include "core/state/root_providers.h"

#include <stdexcept>

namespace borvik {

namespace {

EngineContext*& contextSlot() {
    static EngineContext* context = nullptr;
    return context;
}

}  // namespace

void setEngineContext(EngineContext* context) { contextSlot() = context; }

const Provider<EngineContext> engineContextProvider("engineContext", [](Ref&) {
    EngineContext* context = contextSlot();
    if (!context) {
        throw std::logic_error("the engine context is read before the entry point set it");
    }
    // The host owns the context for the life of the process.
    return std::shared_ptr<EngineContext>(context, [](EngineContext*) {});
});

const Provider<AppDatabase> databaseProvider("database", [](Ref& ref) {
    auto database = std::make_shared<AppDatabase>(openAppDatabase());
    ref.onDispose([database] { database->close(); });
    return database;
});

const Provider<SessionExpiredSignal> sessionExpiredProvider("sessionExpired",
                                                            [](Ref&) { return std::make_shared<SessionExpiredSignal>(); });

const Provider<SettingsStore> settingsStoreProvider("settingsStore", [](Ref& ref) {
    auto database = ref.watch(databaseProvider);
    // The store refers to the database; it keeps it alive for as long as it lives.
    return std::shared_ptr<SettingsStore>(new SettingsStore(*database),
                                          [database](SettingsStore* store) { delete store; });
});

}  // namespace borvik
