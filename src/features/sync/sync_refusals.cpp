/*
 * Turns a refused queue entry into three texts for the user: which record it is, what is wrong and
 * what to do. The entry's payload supplies the record's name or amount, and also the kind or
 * direction that decides between form labels. The code before the first colon of the stored error
 * picks the problem and action; for INVALID_DATA the remaining parts are matched against a table
 * of form fields. Missing or unreadable input leads to more general texts, not to a failure.
 */
#include "features/sync/sync_refusals.h"

#include "core/utils/money.h"
#include "data/sync/sync_queue_dao.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/sync_texts.h"
#include "shared/widgets/record_kind.h"

#include <nlohmann/json.hpp>

namespace borvik {

namespace {

// The entry's data, or an empty object when the payload is unreadable.
nlohmann::json entryData(const QString& payload) {
    // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
    // ends as {}. A payload of {"data":{"amount":500}} gives {"amount":500}; one without an object
    // under "data" gives {}.
    const nlohmann::json entry = nlohmann::json::parse(payload.toStdString(), nullptr, false);
    if (!entry.is_object()) return nlohmann::json::object();
    const auto data = entry.find("data");
    return data != entry.end() && data->is_object() ? *data : nlohmann::json::object();
}

// What the owner knows the record by: its name or title, else its amount.
QString recordDetail(const nlohmann::json& data) {
    // The first key holding a non-empty string wins, so {"name":"","title":"Roof"} gives "Roof".
    // Null and other non-string values are passed over, as get<std::string>() would throw on them.
    for (const char* key : {"full_name", "name", "title"}) {
        const auto found = data.find(key);
        if (found != data.end() && found->is_string() && !found->get<std::string>().empty()) {
            // A refused name may be far longer than a line can show.
            return QString::fromStdString(found->get<std::string>()).left(60);
        }
    }
    // Only a JSON integer is formatted; a fraction or a string yields no detail, and the record is
    // then named by its kind alone.
    const auto amount = data.find("amount");
    if (amount != data.end() && amount->is_number_integer()) return Money::format(amount->get<qint64>());
    return {};
}

// A field as the service names it (the row's column, "qty" for a goods
// line's quantity) and the label the form that enters it shows. Where the
// form's label follows the record's kind or direction, `whenKey` and
// `whenValue` pick the row; the first row that fits is taken.
struct FieldLabel {
    const char* table;
    const char* field;
    // A pointer to the text, which is called only when a refusal is worded, so the table itself
    // stores no finished string.
    const L10nText* label;
    // Set both or neither: once whenKey is set, whenValue is compared with a std::string and must
    // not be null.
    const char* whenKey = nullptr;
    const char* whenValue = nullptr;
};

// Order matters: for the same table and field, rows with a condition must stand before the plain
// one, or they are never reached. A "debts" amount of kind "qarz" takes amountGiven, and any other
// kind falls through to amountLabel. A field left out here is reported without its name.
const FieldLabel kFieldLabels[] = {
    {"customers", "full_name", &texts::ledger::fullName},
    {"customers", "phone", &texts::ledger::phone},
    {"customers", "address", &texts::ledger::address},
    {"customers", "note", &texts::ledger::note},
    {"debts", "amount", &texts::ledger::amountGiven, "kind", "qarz"},
    {"debts", "amount", &texts::shared::amountLabel},
    {"debts", "description", &texts::ledger::description},
    {"debts", "debt_date", &texts::ledger::date},
    {"debts", "due_date", &texts::ledger::dueDate},
    {"debt_items", "name", &texts::ledger::itemName},
    {"debt_items", "qty", &texts::ledger::quantity},
    {"debt_items", "unit", &texts::ledger::unit},
    {"debt_items", "price", &texts::ledger::price},
    {"debt_installments", "amount", &texts::shared::amountLabel},
    {"debt_installments", "due_date", &texts::ledger::dueDate},
    {"payments", "amount", &texts::shared::amountLabel},
    {"payments", "payment_date", &texts::ledger::date},
    {"payments", "method", &texts::ledger::paymentMethod},
    {"payments", "note", &texts::ledger::note},
    {"cash_accounts", "name", &texts::cash::name},
    {"cash_categories", "name", &texts::cash::name},
    {"cash_entries", "amount", &texts::shared::amountLabel},
    {"cash_entries", "occurred_at", &texts::cash::date},
    {"cash_entries", "counterparty", &texts::cash::fromWhom, "direction", "in"},
    {"cash_entries", "counterparty", &texts::cash::toWhom},
    {"cash_entries", "note", &texts::cash::noteIncome, "direction", "in"},
    {"cash_entries", "note", &texts::cash::noteExpense},
    {"cash_orders", "title", &texts::cash::orderName},
    {"cash_orders", "counterparty", &texts::cash::fromWhom},
    {"cash_orders", "agreed_amount", &texts::cash::agreedAmount},
    {"cash_orders", "started_at", &texts::cash::started},
    {"cash_orders", "due_date", &texts::cash::dueDate},
    {"cash_orders", "note", &texts::cash::note},
    {"cash_scheduled", "title", &texts::cash::name},
    {"cash_scheduled", "amount", &texts::shared::amountLabel},
    {"cash_scheduled", "due_date", &texts::cash::dueDate},
    {"cash_scheduled", "due_time", &texts::cash::time},
    {"borrowings", "lender_name", &texts::personal::borrowedFrom},
    {"borrowings", "lender_phone", &texts::personal::phone},
    {"borrowings", "amount", &texts::shared::amountLabel},
    {"borrowings", "borrowed_date", &texts::personal::borrowed},
    {"borrowings", "due_date", &texts::personal::repayBy},
    {"borrowings", "note", &texts::personal::note},
    {"borrowing_repayments", "amount", &texts::personal::howMuchRepaid},
    {"borrowing_repayments", "paid_date", &texts::personal::date},
    {"personal_items", "title", &texts::personal::fieldBook, "kind", "book"},
    {"personal_items", "title", &texts::personal::fieldAchievement, "kind", "achievement"},
    {"personal_items", "title", &texts::personal::fieldEvent, "kind", "event"},
    {"personal_items", "title", &texts::personal::fieldPlan},
    {"personal_items", "subtitle", &texts::personal::author},
    {"personal_items", "item_date", &texts::personal::dateDue, "kind", "plan"},
    {"personal_items", "item_date", &texts::personal::dateFinished, "kind", "book"},
    {"personal_items", "item_date", &texts::personal::date},
    {"personal_items", "amount", &texts::personal::price},
    {"personal_items", "note", &texts::personal::note},
};

const L10nText* labelOf(const QString& table, const QString& field, const nlohmann::json& data) {
    for (const FieldLabel& row : kFieldLabels) {
        if (table != QLatin1String(row.table) || field != QLatin1String(row.field)) continue;
        if (row.whenKey) {
            const auto value = data.find(row.whenKey);
            // An absent or non-string key fails the condition instead of throwing. With an
            // unreadable payload data is {}, so the conditional rows are skipped and the plain
            // row, where there is one, gives the label.
            if (value == data.end() || !value->is_string() || value->get<std::string>() != row.whenValue) continue;
        }
        return row.label;
    }
    return nullptr;
}

// The field a refusal of the record's value names. The service says
// "INVALID_DATA: <field>: <what>", and its last check of the row "INVALID_DATA:
// <what>: <field>"; whichever part names a field the forms show is it.
const L10nText* refusedField(const QString& table, const QString& reason, const nlohmann::json& data) {
    const QStringList parts = reason.split(QLatin1Char(':'));
    // Part 0 is the code, so the search starts at 1. For "payments", "INVALID_DATA: amount: too
    // large" matches at part 1 and "INVALID_DATA: too large: amount" at part 2. Trimming is needed
    // because the split leaves the space after each colon.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (const L10nText* label = labelOf(table, parts[i].trimmed(), data)) return label;
    }
    return nullptr;
}

}  // namespace

RefusalText refusalText(const SyncQueueRow& entry) {
    namespace t = texts::sync;
    RefusalText out;
    const nlohmann::json data = entryData(entry.payload);
    const QString detail = recordDetail(data);
    out.record = syncedRecordKind(entry.tableName_);
    if (!detail.isEmpty()) out.record += QStringLiteral(" · ") + detail;

    const QString reason = entry.lastError.value_or(QString());
    // Without a colon the whole reason is the code. An entry with no stored error gives an empty
    // code, which matches no branch and ends in the general texts.
    const QString code = reason.section(QLatin1Char(':'), 0, 0).trimmed();
    if (code == QLatin1String("INVALID_DATA")) {
        const L10nText* field = refusedField(entry.tableName_, reason, data);
        // A null label means no part named a field in the table, so the text speaks of some value
        // instead.
        out.problem = field ? t::refusedValue().arg((*field)()) : t::refusedSomeValue();
        out.action = t::fixValue();
    } else if (code == SyncQueueDao::kWaitsForParent) {
        out.problem = t::waitsForParent();
        out.action = t::fixWaitingParent();
    } else if (code == QLatin1String("MISSING_PARENT")) {
        out.problem = t::refusedParent();
        out.action = t::fixParent();
    } else if (code == QLatin1String("ID_TAKEN")) {
        out.problem = t::refusedId();
        out.action = t::fixId();
    } else if (code == QLatin1String("INVALID_CHANGE") || code == QLatin1String("UNKNOWN_TABLE") ||
               code == QLatin1String("READ_ONLY_TABLE")) {
        out.problem = t::refusedKind();
        out.action = t::fixKind();
    } else {
        // Codes not listed above land here, so a new one from the service still gets both a
        // problem and an action. Give it a branch of its own when it needs more exact advice.
        out.problem = t::refusedOther();
        out.action = t::fixOther();
    }
    return out;
}

}  // namespace borvik
