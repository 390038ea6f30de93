#pragma once

#include <QString>

#include <optional>

#include "core/state/engine_context_provider.h"
#include "core/state/provider.h"
#include "data/local/app_database.h"
#include "data/local/settings_store.h"

namespace borvik {

// The one database, over a connection that opens on first use on its worker.
// Invalidated only by a backup restore; disposing it closes the database.
extern const Provider<AppDatabase> databaseProvider;

// Carries no state: the API client's session-expired callback notifies it, and
// the auth controller listens and signs out.
class SessionExpiredSignal : public StateNotifier {
    Q_OBJECT
public:
    // `reason`: the service's code for why the session ended, or none.
    void notify(std::optional<QString> reason = std::nullopt) {
        m_reason = std::move(reason);
        Q_EMIT changed();
    }
    const std::optional<QString>& reason() const { return m_reason; }

private:
    std::optional<QString> m_reason;
};
extern const Provider<SessionExpiredSignal> sessionExpiredProvider;

// The settings store of the current database; a new database gives a new store.
extern const Provider<SettingsStore> settingsStoreProvider;

}  // namespace borvik
