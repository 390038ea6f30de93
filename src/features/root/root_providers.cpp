#include "features/root/root_providers.h"

namespace borvik {

const Provider<AppDatabase> databaseProvider("database", [](Ref& ref) {
    auto database = std::make_shared<AppDatabase>(openAppDatabase());
    // The writes issued so far finish and the worker ends here, whoever
    // still holds the database: at the app's end nothing may still run on
    // it while the process exits.
    ref.onDispose([database] { database->shutdown(); });
    return database;
});

const Provider<SessionExpiredSignal> sessionExpiredProvider("sessionExpired", [](Ref&) {
    return std::make_shared<SessionExpiredSignal>();
});

const Provider<SettingsStore> settingsStoreProvider("settingsStore", [](Ref& ref) {
    auto database = ref.watch(databaseProvider);
    // The store refers to the database; it keeps it alive for as long as it lives.
    return std::shared_ptr<SettingsStore>(new SettingsStore(*database),
                                          [database](SettingsStore* store) { delete store; });
});

}  // namespace borvik

#include "moc_root_providers.cpp"
