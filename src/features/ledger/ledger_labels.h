#pragma once

#include "domain/entities/ledger_enums.h"
#include "l10n/app_l10n.h"

#include <QString>

namespace borvik {

// The names of ledger values that several screens show, in the catalogue's language.
QString paymentMethodName(PaymentMethod method, const AppL10n& l10n);
QString debtStatusName(DebtStatus status, const AppL10n& l10n);
// "Qarz" or "Qemdo": the one word that says which kind an entry is, where a
// screen names an entry by its kind rather than by its number.
QString debtKindName(DebtKind kind, const AppL10n& l10n);
// The success message once an entry of that kind is saved, or cancelled.
QString debtSavedText(DebtKind kind, const AppL10n& l10n);
QString debtCancelledText(DebtKind kind, const AppL10n& l10n);
QString customerSortName(CustomerSort sort, const AppL10n& l10n);
QString debtFilterName(DebtFilter filter, const AppL10n& l10n);
QString customerFilterName(CustomerFilter filter, const AppL10n& l10n);

// "3" in English, "3 шт." in Russian, "3 ta" in Uzbek.
QString countLabel(qint64 count, const AppL10n& l10n);

}  // namespace borvik
