#include "shared/widgets/record_kind.h"

#include "l10n/texts/cash_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/sync_texts.h"

#include <utility>

namespace borvik {

namespace {

namespace ts = texts::sync;

// Each synced table's kind: as the sync's lists name it, and as the owner's
// screens do.
struct RecordKindWords {
    const char* table;
    const L10nText* listed;
    const L10nText* own;
};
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

const RecordKindWords* recordKindOf(const QString& table) {
    for (const RecordKindWords& words : kRecordKinds) {
        if (table == QLatin1String(words.table)) return &words;
    }
    return nullptr;
}

// The columns whose values are names, each value with its form's words.
struct ValueWord {
    const char* table;
    const char* field;
    const char* value;
    const L10nText* text;
};
const ValueWord kValueWords[] = {
    {"debts", "status", "open", &texts::ledger::filterOpen},
    {"debts", "status", "partial", &texts::ledger::filterPartial},
    {"debts", "status", "closed", &texts::ledger::filterClosed},
    {"debts", "status", "cancelled", &texts::ledger::filterCancelled},
    {"cash_orders", "status", "open", &texts::cash::statusOpen},
    {"cash_orders", "status", "done", &texts::cash::statusDone},
    {"cash_orders", "status", "cancelled", &texts::cash::statusCancelled},
    {"cash_entries", "direction", "in", &texts::cash::income},
    {"cash_entries", "direction", "out", &texts::cash::expense},
    {"cash_categories", "direction", "in", &texts::cash::income},
    {"cash_categories", "direction", "out", &texts::cash::expense},
    {"cash_scheduled", "repeat_rule", "monthly", &ts::monthly},
    {"cash_scheduled", "repeat_rule", "none", &ts::no},
};

}  // namespace

QString syncedRecordKind(const QString& table) {
    const RecordKindWords* words = recordKindOf(table);
    return words ? (*words->listed)() : ts::recordOther();
}

QString recordKindWord(const QString& table, L10nKind kind, bool income) {
    if (table == QLatin1String("cash_entries") && income) return ts::kindIncome.in(kind);
    const RecordKindWords* words = recordKindOf(table);
    return words ? words->own->in(kind) : ts::recordOther.in(kind);
}

std::optional<QString> recordValueWord(const QString& table, const QString& field, const QString& value,
                                       L10nKind kind) {
    if (table == QLatin1String("personal_items") && field == QLatin1String("status")) {
        return personalStatusName(value, kind);
    }
    for (const ValueWord& word : kValueWords) {
        if (table == QLatin1String(word.table) && field == QLatin1String(word.field) &&
            value == QLatin1String(word.value)) {
            return word.text->in(kind);
        }
    }
    return std::nullopt;
}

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
