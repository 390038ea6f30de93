#pragma once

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
    void notify() { Q_EMIT changed(); }
};
extern const Provider<SessionExpiredSignal> sessionExpiredProvider;

// The settings store of the current database; a new database gives a new store.
extern const Provider<SettingsStore> settingsStoreProvider;

}  // namespace borvik
