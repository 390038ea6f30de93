/*
 * Forwards preference reads and writes unchanged to the settings store, handing back the store's
 * own futures.
 */
#include "features/root/preference_storage.h"

#include "features/root/root_providers.h"

namespace borvik {

namespace {

class SettingsStoreStorage : public PreferenceStorage {
public:
    explicit SettingsStoreStorage(std::shared_ptr<SettingsStore> store) : m_store(std::move(store)) {}
    QFuture<std::optional<QString>> read(const QString& key) override { return m_store->read(key); }
    QFuture<void> write(const QString& key, const QString& value) override { return m_store->write(key, value); }

private:
    // Shared, so the store, and the database its deleter holds, outlive this adapter.
    std::shared_ptr<SettingsStore> m_store;
};

}  // namespace

const Provider<PreferenceStorage> preferenceStorageProvider("preferenceStorage", [](Ref& ref) {
    // Watched rather than read: a replaced store rebuilds the adapter, which would otherwise keep
    // using the old database.
    return std::make_shared<SettingsStoreStorage>(ref.watch(settingsStoreProvider));
});

}  // namespace borvik
