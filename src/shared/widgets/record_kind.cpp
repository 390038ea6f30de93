/*
 * Turns the table, column and value names of synced records into words for the user. Two constant
 * tables drive it: one gives a table its two names, the other leads from a table and field to the
 * function that words that column's values. Most of those functions go through enumWord, which
 * compares the stored text with the domain's own names. Unknown input raises no error: a kind
 * falls back to the general record text, a value to none, a personal status to its stored text.
 */
#include "shared/widgets/record_kind.h"

#include "domain/entities/cash_entities.h"
#include "domain/entities/cash_order.h"
#include "domain/entities/ledger_enums.h"
#include "domain/entities/scheduled_payment.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/sync_texts.h"

#include <utility>

namespace borvik {

namespace {

namespace ts = texts::sync;

// Each synced table's kind: as the sync's lists name it, and as the owner's
// screens do.
struct RecordKindWords {
    const char* table;
    // Called without an L10nKind by syncedRecordKind, while `own` is asked for the kind that
    // recordKindWord's caller passes.
    const L10nText* listed;
    const L10nText* own;
};
// Rows hold addresses, so the text itself is picked at each lookup and not when the table is
// built. Each table has one row, so their order does not matter.
const RecordKindWords kRecordKinds[] = {
    {"customers", &ts::recordCustomer, &ts::recordCustomer},
    {"debts", &ts::recordDebt, &ts::recordDebt},
    {"debt_items", &ts::recordDebtItem, &ts::kindGoodsLine},
    {"debt_installments", &ts::recordInstallment, &ts::kindInstallment},
    {"payments", &ts::recordPayment, &ts::recordPayment},
    {"cash_accounts", &ts::recordCashAccount, &ts::fieldWallet},
    {"cash_categories", &ts::recordCashCategory, &ts::fieldCategory},
    {"cash_orders", &ts::recordCashOrder, &ts::fieldOrder},
    {"cash_entries", &ts::recordCashEntry, &ts::kindExpense},
    {"cash_scheduled", &ts::recordCashScheduled, &ts::kindBill},
    {"borrowings", &ts::recordBorrowing, &ts::kindBorrowing},
    {"borrowing_repayments", &ts::recordRepayment, &ts::kindRepayment},
    {"personal_items", &ts::recordPersonal, &ts::kindPersonal},
};

// The match is exact, case included. The pointer leads into the constant table, so it stays valid
// and the caller does not own it; null means no row.
const RecordKindWords* recordKindOf(const QString& table) {
    for (const RecordKindWords& words : kRecordKinds) {
        if (table == QLatin1String(words.table)) return &words;
    }
    return nullptr;
}

// A value of an enumeration in its form's words: the stored name of each
// value is the domain's own (toName), so no wire word is restated here.
template <class Enum, size_t N>
std::optional<QString> enumWord(const QString& value, L10nKind kind,
                                const std::pair<Enum, const L10nText*> (&words)[N]) {
    // The array's length is deduced, so each enumeration passes just its own rows. A value without
    // a row ends in none: one added to an enumeration needs a row in its function below.
    for (const auto& [item, text] : words) {
        if (toName(item) == value) return text->in(kind);
    }
    return std::nullopt;
}

std::optional<QString> debtStatusWord(const QString& value, L10nKind kind) {
    static const std::pair<DebtStatus, const L10nText*> words[] = {
        {DebtStatus::open, &texts::ledger::filterOpen},
        {DebtStatus::partial, &texts::ledger::filterPartial},
        {DebtStatus::closed, &texts::ledger::filterClosed},
        {DebtStatus::cancelled, &texts::ledger::filterCancelled},
    };
    return enumWord(value, kind, words);
}

// A stored value equal to toName(DebtKind::qarz) gives the kindLoan text, and one equal to
// toName(DebtKind::qemdo) gives kindCredit.
std::optional<QString> debtKindWord(const QString& value, L10nKind kind) {
    static const std::pair<DebtKind, const L10nText*> words[] = {
        {DebtKind::qarz, &texts::ledger::kindLoan},
        {DebtKind::qemdo, &texts::ledger::kindCredit},
    };
    return enumWord(value, kind, words);
}

std::optional<QString> paymentMethodWord(const QString& value, L10nKind kind) {
    static const std::pair<PaymentMethod, const L10nText*> words[] = {
        {PaymentMethod::cash, &texts::ledger::methodCash},
        {PaymentMethod::card, &texts::ledger::methodCard},
        {PaymentMethod::transfer, &texts::ledger::methodTransfer},
        {PaymentMethod::other, &texts::ledger::methodOther},
    };
    return enumWord(value, kind, words);
}

std::optional<QString> directionWord(const QString& value, L10nKind kind) {
    static const std::pair<CashDirection, const L10nText*> words[] = {
        {CashDirection::income, &texts::cash::income},
        {CashDirection::expense, &texts::cash::expense},
    };
    return enumWord(value, kind, words);
}

std::optional<QString> orderStatusWord(const QString& value, L10nKind kind) {
    static const std::pair<OrderStatus, const L10nText*> words[] = {
        {OrderStatus::open, &texts::cash::statusOpen},
        {OrderStatus::done, &texts::cash::statusDone},
        {OrderStatus::cancelled, &texts::cash::statusCancelled},
    };
    return enumWord(value, kind, words);
}

// No repeat is a value with a word of its own, so a stored "none" rule can be told from a value
// that is not known.
std::optional<QString> repeatWord(const QString& value, L10nKind kind) {
    static const std::pair<RepeatRule, const L10nText*> words[] = {
        {RepeatRule::monthly, &ts::monthly},
        {RepeatRule::none, &ts::no},
    };
    return enumWord(value, kind, words);
}

// Currencies are compared by currencyCode and not by toName, which is why this does not go through
// enumWord.
std::optional<QString> currencyWord(const QString& value, L10nKind kind) {
    for (const auto& [currency, text] : {std::pair{Currency::uzs, &texts::shared::currencySuffix},
                                         std::pair{Currency::usd, &ts::currencyDollar}}) {
        if (currencyCode(currency) == value) return text->in(kind);
    }
    return std::nullopt;
}

std::optional<QString> personalStatusWord(const QString& value, L10nKind kind) {
    const QString word = personalStatusName(value, kind);
    // personalStatusName hands back its input when it finds no row, so an unchanged string is read
    // as no word found.
    if (word == value) return std::nullopt;
    return word;
}

// Every synced column that holds one of a few named values, with the words
// its form shows them in. A wallet's kind and a personal entry's kind have no
// form that changes them, so no note can name them.
struct ColumnWords {
    const char* table;
    const char* field;
    // Gives none for a value it does not know, which recordValueWord passes on as it is.
    std::optional<QString> (*word)(const QString& value, L10nKind kind);
};
// Field names repeat across tables: "status" has different words for debts, orders and personal
// items, while "currency" shares one function in four tables.
const ColumnWords kColumnWords[] = {
    {"debts", "status", &debtStatusWord},
    {"debts", "kind", &debtKindWord},
    {"payments", "method", &paymentMethodWord},
    {"cash_accounts", "currency", &currencyWord},
    {"cash_categories", "direction", &directionWord},
    {"cash_orders", "status", &orderStatusWord},
    {"cash_orders", "currency", &currencyWord},
    {"cash_entries", "direction", &directionWord},
    {"cash_scheduled", "repeat_rule", &repeatWord},
    {"cash_scheduled", "currency", &currencyWord},
    {"borrowings", "currency", &currencyWord},
    {"personal_items", "status", &personalStatusWord},
};

}  // namespace

QString syncedRecordKind(const QString& table) {
    const RecordKindWords* words = recordKindOf(table);
    return words ? (*words->listed)() : ts::recordOther();
}

// `income` counts for cash entries alone. With it set they are named by kindIncome; without it
// they fall through to their row, which says kindExpense. A debt gets the same name either way.
QString recordKindWord(const QString& table, L10nKind kind, bool income) {
    if (table == QLatin1String("cash_entries") && income) return ts::kindIncome.in(kind);
    const RecordKindWords* words = recordKindOf(table);
    return words ? words->own->in(kind) : ts::recordOther.in(kind);
}

std::optional<QString> recordValueWord(const QString& table, const QString& field, const QString& value,
                                       L10nKind kind) {
    for (const ColumnWords& column : kColumnWords) {
        // Both names must match, and the first such row decides. For example, "debts" with
        // "status" goes to debtStatusWord, while "debts" with "currency" has no row and gives
        // none.
        if (table == QLatin1String(column.table) && field == QLatin1String(column.field)) return column.word(value, kind);
    }
    return std::nullopt;
}

// Also serves personalStatusWord above, which relies on an unknown status coming back unchanged.
// The item's own kind is not asked for, so each status has one text across all personal items.
QString personalStatusName(const QString& status, L10nKind kind) {
    namespace t = texts::personal;
    static const struct {
        const char* status;
        const L10nText* text;
    } names[] = {{"todo", &t::statusTodo},         {"done", &t::statusDone},         {"want", &t::statusWant},
                 {"reading", &t::statusReading},   {"read", &t::statusRead},         {"goal", &t::statusGoal},
                 {"achieved", &t::statusAchieved}, {"birthday", &t::statusBirthday}, {"important", &t::statusImportant}};
    for (const auto& name : names) {
        if (status == QLatin1String(name.status)) return name.text->in(kind);
    }
    return status;
}

}  // namespace borvik
