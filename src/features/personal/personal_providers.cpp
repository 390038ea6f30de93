/*
 * Supplies the personal DAO of the signed-in shop and the live lists read through it. The DAO
 * holder depends on the session and the database, and the data holders depend on the DAO, so
 * signing in, signing out or a new database rebuilds the whole chain. Signed out, the DAO is null
 * and each data holder has an empty value at once instead of loading without end.
 */
#include "features/personal/personal_providers.h"

#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"
#include "features/root/watched_holder.h"

namespace borvik {

namespace {

// A stream holder over the session's DAO: `empty` signed out, else the watch
// that `open` starts.
template <class T, class Open>
void followPersonalDao(Ref& ref, AsyncController<T>& controller, T empty, Open open) {
    const std::shared_ptr<PersonalDao> dao = ref.watch(personalDaoProvider);
    if (!dao) return controller.setValue(std::move(empty));
    followWatch(ref, controller, open(*dao), dao);
}

// The state is set to loading before the DAO is followed, because the signed-out path sets its
// value immediately and a later loading state would cover it. A rebuilt member keeps its previous
// value inside the loading state. The snapshot is untyped and cast to T, so T must be the type
// this member held before.
template <class T, class Open>
std::shared_ptr<AsyncController<T>> personalFamilyMember(Ref& ref, T empty, Open open) {
    auto controller = std::make_shared<AsyncController<T>>();
    std::optional<T> previous;
    if (auto snap = ref.previousSnapshot()) previous = *std::static_pointer_cast<T>(snap);
    controller->setState(AsyncValue<T>::loading(previous));
    followPersonalDao(ref, *controller, std::move(empty), std::move(open));
    return controller;
}

}  // namespace

const Provider<PersonalDao> personalDaoProvider("personalDao", [](Ref& ref) -> std::shared_ptr<PersonalDao> {
    const auto session = ref.watch(currentSessionProvider);
    if (!session->has_value()) return nullptr;
    // Watched only after the session check, so while nobody is signed in this holder does not
    // depend on the database.
    auto database = ref.watch(databaseProvider);
    // The DAO refers to the database; it keeps it alive for as long as it lives.
    return std::shared_ptr<PersonalDao>(new PersonalDao(*database, (*session)->shop.id),
                                        [database](PersonalDao* dao) { delete dao; });
});

const ProviderFamily<PersonalKind, AsyncController<QList<PersonalItem>>> personalItemsProvider(
    "personalItems", [](Ref& ref, const PersonalKind& kind) {
        return personalFamilyMember(ref, QList<PersonalItem>{},
                                    [kind](const PersonalDao& dao) { return dao.watchItems(kind); });
    });

const StreamProvider<QList<PersonalItem>> personalDatedItemsProvider(
    "personalDatedItems", [](Ref& ref, AsyncController<QList<PersonalItem>>& controller) {
        followPersonalDao(ref, controller, QList<PersonalItem>{},
                          [](const PersonalDao& dao) { return dao.watchDatedItems(); });
    });

const StreamProvider<QList<Borrowing>> personalBorrowingsProvider(
    "personalBorrowings", [](Ref& ref, AsyncController<QList<Borrowing>>& controller) {
        followPersonalDao(ref, controller, QList<Borrowing>{},
                          [](const PersonalDao& dao) { return dao.watchBorrowings(); });
    });

const ProviderFamily<QString, AsyncController<std::optional<Borrowing>>> borrowingProvider(
    "borrowing", [](Ref& ref, const QString& id) {
        // The id is captured by value, and each id has a member and a watch of its own. Signed
        // out, the value is an empty optional.
        return personalFamilyMember(ref, std::optional<Borrowing>{},
                                    [id](const PersonalDao& dao) { return dao.watchBorrowing(id); });
    });

const ProviderFamily<QString, AsyncController<QList<BorrowingRepayment>>> repaymentsProvider(
    "repayments", [](Ref& ref, const QString& id) {
        return personalFamilyMember(ref, QList<BorrowingRepayment>{},
                                    [id](const PersonalDao& dao) { return dao.watchRepayments(id); });
    });

}  // namespace borvik
