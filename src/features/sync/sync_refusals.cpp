#include "features/sync/sync_refusals.h"

#include "core/utils/money.h"
#include "l10n/texts/sync_texts.h"

#include <nlohmann/json.hpp>

namespace borvik {

namespace {

QString recordKind(const QString& table) {
    namespace t = texts::sync;
    static const std::pair<const char*, const L10nText*> kinds[] = {
        {"customers", &t::recordCustomer},         {"debts", &t::recordDebt},
        {"debt_items", &t::recordDebtItem},        {"debt_installments", &t::recordInstallment},
        {"payments", &t::recordPayment},           {"cash_accounts", &t::recordCashAccount},
        {"cash_categories", &t::recordCashCategory}, {"cash_orders", &t::recordCashOrder},
        {"cash_entries", &t::recordCashEntry},     {"cash_scheduled", &t::recordCashScheduled},
        {"borrowings", &t::recordBorrowing},       {"borrowing_repayments", &t::recordRepayment},
        {"personal_items", &t::recordPersonal},
    };
    for (const auto& [name, text] : kinds) {
        if (table == QLatin1String(name)) return (*text)();
    }
    return t::recordOther();
}

// What the owner knows the record by: its name or title, else its amount.
QString recordDetail(const QString& payload) {
    const nlohmann::json entry = nlohmann::json::parse(payload.toStdString(), nullptr, false);
    if (!entry.is_object()) return {};
    const auto data = entry.find("data");
    if (data == entry.end() || !data->is_object()) return {};
    for (const char* key : {"full_name", "name", "title"}) {
        const auto found = data->find(key);
        if (found != data->end() && found->is_string() && !found->get<std::string>().empty()) {
            // A refused name may be far longer than a line can show.
            return QString::fromStdString(found->get<std::string>()).left(60);
        }
    }
    const auto amount = data->find("amount");
    if (amount != data->end() && amount->is_number_integer()) return Money::format(amount->get<qint64>());
    return {};
}

}  // namespace

RefusalText refusalText(const SyncQueueRow& entry) {
    namespace t = texts::sync;
    RefusalText out;
    const QString detail = recordDetail(entry.payload);
    out.record = recordKind(entry.tableName_);
    if (!detail.isEmpty()) out.record += QStringLiteral(" · ") + detail;

    const QString reason = entry.lastError.value_or(QString());
    const QString code = reason.section(QLatin1Char(':'), 0, 0).trimmed();
    if (code == QLatin1String("INVALID_DATA")) {
        // "INVALID_DATA: <field>: <what>"
        const QString field = reason.section(QLatin1Char(':'), 1, 1).trimmed();
        out.problem = t::refusedValue().arg(field);
        out.action = t::fixValue();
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
        out.problem = t::refusedOther();
        out.action = t::fixOther();
    }
    return out;
}

}  // namespace borvik
