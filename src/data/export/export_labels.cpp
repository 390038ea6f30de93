/*
 * Resolves the texts of an export once, for the language the given AppL10n reports at the time of
 * the call, and hands them back as one plain struct. Fixed texts are filled in as strings; texts
 * that depend on an enum value become functions that look the text up at each call. Those
 * functions hold the language kind by value and not the AppL10n, so a later change of language
 * does not reach labels already made.
 */
#include "data/export/export_labels.h"

#include "l10n/texts/reports_texts.h"

namespace borvik {

namespace t = texts::reports;

ExportLabels exportLabels(const AppL10n& l10n) {
    const L10nKind kind = l10n.kind();
    const auto in = [kind](const L10nText& text) { return text.in(kind); };
    ExportLabels l;
    l.customersSheet = in(t::sheetCustomers);
    l.debtsSheet = in(t::sheetDebts);
    l.paymentsSheet = in(t::sheetPayments);
    l.debtorsSheet = in(t::sheetDebtors);
    l.name = in(t::colName);
    l.phone = in(t::colPhone);
    l.address = in(t::colAddress);
    l.balance = in(t::colBalance);
    l.lastCredit = in(t::colLastCredit);
    l.lastPayment = in(t::colLastPayment);
    l.tags = in(t::colTags);
    l.archived = in(t::colArchived);
    l.note = in(t::colNote);
    l.number = in(t::colNumber);
    l.date = in(t::colDate);
    l.customer = in(t::colCustomer);
    l.amount = in(t::colAmount);
    l.remaining = in(t::colRemaining);
    l.status = in(t::colStatus);
    l.type = in(t::colType);
    l.dueDate = in(t::colDueDate);
    l.description = in(t::colDescription);
    l.method = in(t::colMethod);
    l.debt = in(t::colDebt);
    l.daysOverdue = in(t::colDaysOverdue);
    l.yes = in(t::yes);
    l.no = in(t::no);
    // The default branch serves open and whatever value has no case of its own, so a new status
    // would read as open until it is added here.
    l.statusLabel = [kind](DebtStatus s) {
        switch (s) {
        case DebtStatus::partial: return t::statusPartial.in(kind);
        case DebtStatus::closed: return t::statusClosed.in(kind);
        case DebtStatus::cancelled: return t::statusCancelled.in(kind);
        default: return t::statusOpen.in(kind);
        }
    };
    // As with the statuses, a method without a case reads as cash.
    l.methodLabel = [kind](PaymentMethod m) {
        switch (m) {
        case PaymentMethod::card: return t::methodCard.in(kind);
        case PaymentMethod::transfer: return t::methodTransfer.in(kind);
        case PaymentMethod::other: return t::methodOther.in(kind);
        default: return t::methodCash.in(kind);
        }
    };
    // Only qemdo is tested for; every other kind gets the qarz text.
    l.kindLabel = [kind](DebtKind k) { return (k == DebtKind::qemdo ? t::kindQemdo : t::kindQarz).in(kind); };
    return l;
}

}  // namespace borvik
