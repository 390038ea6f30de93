#pragma once

#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "data/local/personal_dao.h"

#include <optional>

namespace borvik {

// The personal data-access object of the signed-in session: a new one for a
// new session or database, none signed out.
extern const Provider<PersonalDao> personalDaoProvider;

// Signed out, each gives its empty value at once (an empty list, none).
extern const ProviderFamily<PersonalKind, AsyncController<QList<PersonalItem>>> personalItemsProvider;
// The shop's live items that carry a date; the reminders' holder of the same
// rows is bound to this one.
extern const StreamProvider<QList<PersonalItem>> personalDatedItemsProvider;
// The shop's live borrowings with what was repaid of each, open first; the
// reminders' holder of the same rows is bound to this one.
extern const StreamProvider<QList<Borrowing>> personalBorrowingsProvider;
// One live borrowing; none when it is missing or deleted.
extern const ProviderFamily<QString, AsyncController<std::optional<Borrowing>>> borrowingProvider;
// A borrowing's live repayments, latest paid first.
extern const ProviderFamily<QString, AsyncController<QList<BorrowingRepayment>>> repaymentsProvider;

}  // namespace borvik
