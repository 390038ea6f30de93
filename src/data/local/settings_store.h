#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace borvik {

class AppDatabase;

/// Text settings by key, kept in table sync_meta. It holds no state of its
/// own and caches nothing: every call is one statement on the database, run
/// in the order the calls were made.
///
/// @code
/// SettingsStore settings(db);
/// settings.write("pref_locale", "uz");
/// thenOn(settings.read("pref_locale"), this, [](std::optional<QString> v) { ... });
/// @endcode
class SettingsStore {
public:
    explicit SettingsStore(AppDatabase& database) : m_database(database) {}

    /// The value under the key; nothing when there is no row or its value is NULL.
    QFuture<std::optional<QString>> read(const QString& key) const;
    /// Stores the value with updated_at = now (UTC); a new key is inserted, an
    /// existing one overwritten. A key over 50 characters fails validation.
    QFuture<void> write(const QString& key, const QString& value) const;
    /// Deletes the key; a key that is not there is no error.
    QFuture<void> remove(const QString& key) const;

private:
    AppDatabase& m_database;
};

} // namespace borvik
