#include "features/auth/session_providers.h"

#include "features/root/root_providers.h"

namespace borvik {

// No stored session exists until the accounts feature can make one. The
// answer still waits for the database's first statement, as a real restore
// does in practice: the onboarding flag is known by then, so a first run goes
// from the splash straight to the introduction.
const Provider<AsyncController<std::optional<Session>>> authControllerProvider("authController", [](Ref& ref) {
    auto controller = std::make_shared<AsyncController<std::optional<Session>>>();
    QFuture<std::optional<Session>> restored;
    try {
        restored = ref.read(databaseProvider)
                       ->customSelect(QStringLiteral("SELECT 1"))
                       .then([](QFuture<QueryResult>) { return std::optional<Session>(); })
                       .onFailed([] { return std::optional<Session>(); });
    } catch (...) {
        restored = QtFuture::makeReadyFuture(std::optional<Session>());
    }
    controller->load(ref, restored);
    return controller;
});

const Provider<std::optional<Session>> currentSessionProvider("currentSession", [](Ref& ref) {
    const auto& state = ref.watch(authControllerProvider)->state();
    return std::make_shared<std::optional<Session>>(state.value().value_or(std::nullopt));
});

const Provider<bool> isOwnerProvider("isOwner", [](Ref& ref) {
    const auto session = ref.watch(currentSessionProvider);
    return std::make_shared<bool>(session->has_value() && (*session)->user.role == UserRole::owner);
});

AuthGate authGateOf(const SessionState& state) {
    if (!state.hasValue()) {
        return state.isLoading() ? AuthGate::restoring : AuthGate::signedOut;
    }
    const std::optional<Session>& session = *state.value();
    if (!session) {
        return AuthGate::signedOut;
    }
    return session->user.role == UserRole::owner ? AuthGate::owner : AuthGate::seller;
}

}  // namespace borvik
