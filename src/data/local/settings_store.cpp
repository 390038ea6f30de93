/*
 * Keeps text settings as rows of sync_meta, turning each call into one job handed to the app
 * database.
 */
#include "data/local/settings_store.h"

#include "core/utils/clock.h"
#include "data/local/app_database.h"

namespace borvik {

QFuture<std::optional<QString>> SettingsStore::read(const QString& key) const {
    const SyncMetaTable& meta = m_database.syncMeta();
    // The key is captured by value, since the job can outlive the caller's string.
    return m_database.read([&meta, key](Connection& c) -> std::optional<QString> {
        const std::optional<SyncMetaRow> row = meta.selectOptional(c, meta.key.equals(key));
        return row ? row->value : std::nullopt;
    });
}

QFuture<void> SettingsStore::write(const QString& key, const QString& value) const {
    const SyncMetaTable& meta = m_database.syncMeta();
    // The insert form takes just the required columns, so the value is set afterwards; updated_at
    // is the time of the call.
    SyncMetaCompanion row = SyncMetaCompanion::insert(key, Clock::nowUtc());
    row.value = value;
    return m_database.read([&meta, row](Connection& c) { meta.upsert(c, row); });
}

QFuture<void> SettingsStore::remove(const QString& key) const {
    const SyncMetaTable& meta = m_database.syncMeta();
    return m_database.read([&meta, key](Connection& c) { meta.remove(c, meta.key.equals(key)); });
}

} // namespace borvik
