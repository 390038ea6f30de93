/*
 * Publishes the notes of lost edits, as a page and for a single record, and carries out the user's
 * choice to reapply or dismiss one. The watches and the actions take their scope from `readerOf`,
 * so both work for the shop, user and role of the session. The watches are rebuilt when the
 * session changes, while the controller reads the session anew at each call.
 */
#include "features/ledger/lost_edit_providers.h"

#include "features/auth/session_providers.h"
#include "features/ledger/watch_follow.h"
#include "features/root/root_providers.h"

namespace borvik {

namespace {

// The signed-in user's notes: a seller's session never shows the owner's.
NoteReader readerOf(const Session& session) {
    return NoteReader{session.shop.id, session.user.id, session.user.role == UserRole::owner};
}

}  // namespace

const Provider<ValueController<bool>> lostEditsShowAllProvider("lostEditsShowAll", [](Ref& ref) {
    // Each session starts with the newest notes.
    ref.watch(currentSessionProvider);
    return std::make_shared<ValueController<bool>>(false);
});

const StreamProvider<LostEditPage> lostEditsProvider(
    "lostEdits", [](Ref& ref, AsyncController<LostEditPage>& controller) {
        const auto session = ref.watch(currentSessionProvider);
        if (!session->has_value()) {
            controller.setValue({});
            return;
        }
        // Watched, so switching the flag restarts the watch with the other limit: `kBellNotes` at
        // first, and -1 to ask for all notes.
        const int limit = ref.watch(lostEditsShowAllProvider)->state() ? -1 : kBellNotes;
        auto database = ref.watch(databaseProvider);
        follow(ref, controller, LostEdits(*database).watchPage(readerOf(**session), limit));
    });

const ProviderFamily<QString, AsyncController<QList<LostEdit>>> recordLostEditsProvider(
    "recordLostEdits", [](Ref& ref, const QString& entityId) {
        // A family member returns its own holder, so the controller is made here, where the stream
        // provider above is handed one.
        auto controller = std::make_shared<AsyncController<QList<LostEdit>>>();
        const auto session = ref.watch(currentSessionProvider);
        if (!session->has_value()) {
            controller->setValue({});
            return controller;
        }
        auto database = ref.watch(databaseProvider);
        follow(ref, *controller, LostEdits(*database).watchRecord(readerOf(**session), entityId));
        return controller;
    });

QFuture<void> LostEditsController::reapply(const QString& id) {
    const auto session = m_container.read(currentSessionProvider);
    // Signed out, nothing is written and the caller gets a default `QFuture`, which Qt treats as
    // cancelled, so waiting on it does not hang.
    if (!session->has_value()) return {};
    const NoteReader reader = readerOf(**session);
    return LostEdits(*m_container.read(databaseProvider)).reapply(id, reader.shopId, reader.userId, reader.owner);
}

QFuture<void> LostEditsController::reapply(const LostEdit& shown) {
    const auto session = m_container.read(currentSessionProvider);
    if (!session->has_value()) return {};
    const NoteReader reader = readerOf(**session);
    // Differs from the overload above by also passing on `shown.values`, the values the caller had
    // in front of it, and not just the note's id.
    return LostEdits(*m_container.read(databaseProvider))
        .reapply(shown.id, reader.shopId, reader.userId, reader.owner, shown.values);
}

QFuture<void> LostEditsController::dismiss(const QString& id) {
    const auto session = m_container.read(currentSessionProvider);
    if (!session->has_value()) return {};
    return LostEdits(*m_container.read(databaseProvider)).dismiss(id, readerOf(**session));
}

const Provider<LostEditsController> lostEditsControllerProvider(
    "lostEditsController", [](Ref& ref) -> std::shared_ptr<LostEditsController> {
        // Null signed out. The methods still check the session themselves, because a caller may
        // hold on to a controller past the sign-out.
        if (!ref.watch(currentSessionProvider)->has_value()) return nullptr;
        return std::make_shared<LostEditsController>(ref.container());
    });

}  // namespace borvik
