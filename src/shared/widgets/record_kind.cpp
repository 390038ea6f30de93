#include "shared/widgets/record_kind.h"

#include "l10n/texts/sync_texts.h"

#include <utility>

namespace borvik {

QString syncedRecordKind(const QString& table) {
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

}  // namespace borvik
