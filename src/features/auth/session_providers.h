#pragma once

#include "core/router/route_guard.h"
#include "core/state/provider.h"
#include "domain/entities/session.h"

#include <optional>

namespace borvik {

// The session as the router, the shell and the screens follow it: loading
// until restored, then the signed-in session or none.
using SessionState = AsyncValue<std::optional<Session>>;

// The holder of the auth controller: an AsyncController of the optional
// session. Signing in, registering and the stored-session restore belong to
// the accounts feature, which gives this holder its real build; until then no
// session is stored, so the restore ends at once with none.
extern const Provider<AsyncController<std::optional<Session>>> authControllerProvider;

// The current session's value (kept while it reloads), or none.
extern const Provider<std::optional<Session>> currentSessionProvider;
// True when a session exists and its user is the owner.
extern const Provider<bool> isOwnerProvider;

// What the router's guard needs of a session state: restoring only while
// loading without a value; an error without a value counts as signed out.
AuthGate authGateOf(const SessionState& state);

}  // namespace borvik
