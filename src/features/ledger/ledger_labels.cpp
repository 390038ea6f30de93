/*
 * Turns ledger enum values into text from the ledger catalogue, in the language of the `AppL10n`
 * the caller passes in. Nothing is cached here, so a text kept by a caller stays in the old
 * language until it is asked for again. The switches have no default case and end in an empty
 * string for a value outside their enumerators.
 */
#include "features/ledger/ledger_labels.h"

#include "l10n/texts/ledger_texts.h"

namespace borvik {

namespace t = texts::ledger;

QString paymentMethodName(PaymentMethod method, const AppL10n& l10n) {
    switch (method) {
    case PaymentMethod::cash: return l10n(t::methodCash);
    case PaymentMethod::card: return l10n(t::methodCard);
    case PaymentMethod::transfer: return l10n(t::methodTransfer);
    case PaymentMethod::other: return l10n(t::methodOther);
    }
    // Reached only by a value that is none of the enumerators, such as a bad cast from a stored
    // number. With no default case, a compiler can warn here when the enum gains a member.
    return {};
}

QString debtStatusName(DebtStatus status, const AppL10n& l10n) {
    switch (status) {
    case DebtStatus::open: return l10n(t::filterOpen);
    case DebtStatus::partial: return l10n(t::filterPartial);
    case DebtStatus::closed: return l10n(t::filterClosed);
    case DebtStatus::cancelled: return l10n(t::filterCancelled);
    }
    return {};
}

QString debtKindName(DebtKind kind, const AppL10n& l10n) {
    // A kind other than `qemdo` takes the loan wording, so a third kind would need a change here
    // and in the two functions below.
    return l10n(kind == DebtKind::qemdo ? t::kindCredit : t::kindLoan);
}

QString debtSavedText(DebtKind kind, const AppL10n& l10n) {
    return l10n(kind == DebtKind::qemdo ? t::creditSaved : t::loanSaved);
}

QString debtCancelledText(DebtKind kind, const AppL10n& l10n) {
    return l10n(kind == DebtKind::qemdo ? t::creditCancelled : t::loanCancelled);
}

QString customerSortName(CustomerSort sort, const AppL10n& l10n) {
    switch (sort) {
    case CustomerSort::balance: return l10n(t::sortBalance);
    case CustomerSort::name: return l10n(t::sortName);
    case CustomerSort::lastActivity: return l10n(t::sortActivity);
    }
    return {};
}

QString debtFilterName(DebtFilter filter, const AppL10n& l10n) {
    switch (filter) {
    case DebtFilter::all: return l10n(t::filterAll);
    // A filter that stands for one status borrows that status's name, so a filter chip and a
    // debt's status read the same. `overdue` has no status behind it and brings its own text.
    case DebtFilter::open: return debtStatusName(DebtStatus::open, l10n);
    case DebtFilter::partial: return debtStatusName(DebtStatus::partial, l10n);
    case DebtFilter::closed: return debtStatusName(DebtStatus::closed, l10n);
    case DebtFilter::cancelled: return debtStatusName(DebtStatus::cancelled, l10n);
    case DebtFilter::overdue: return l10n(t::filterOverdue);
    }
    return {};
}

QString customerFilterName(CustomerFilter filter, const AppL10n& l10n) {
    switch (filter) {
    case CustomerFilter::all: return l10n(t::filterAll);
    case CustomerFilter::debtors: return l10n(t::filterDebtors);
    case CustomerFilter::advance: return l10n(t::filterAdvance);
    case CustomerFilter::archived: return l10n(t::filterArchived);
    }
    return {};
}

QString countLabel(qint64 count, const AppL10n& l10n) {
    return l10n(t::countOf, count);
}

}  // namespace borvik
