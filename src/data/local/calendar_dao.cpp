#include "data/local/calendar_dao.h"

#include "core/utils/app_date.h"
#include "data/local/ledger_rows.h"

namespace borvik {

namespace {

// The day text sorts as the day: [first, next first) is the month. A debt
// on a schedule falls due on each of its instalments' days, whatever its own
// due day. The names are those the ledger's screens show beside a debt: an
// archived customer's debt still falls due and keeps its mark, without the
// name.
const QString kDebtsDue = QStringLiteral(
    "SELECT d.*, c.full_name AS calendar_customer_name FROM debts d "
    "LEFT JOIN customers c ON c.id = d.customer_id AND c.deleted_at IS NULL AND c.is_archived = 0 "
    "WHERE d.shop_id = ?1 AND d.deleted_at IS NULL AND d.status <> 'cancelled' AND d.remaining >= 1 "
    "AND ((d.due_date >= ?2 AND d.due_date < ?3) OR EXISTS (SELECT 1 FROM debt_installments i "
    "WHERE i.debt_id = d.id AND i.deleted_at IS NULL AND i.due_date >= ?2 AND i.due_date < ?3)) "
    "ORDER BY d.due_date ASC, d.created_at ASC");

// Every live instalment of those debts, not only the month's: what the
// debt's payments cover is counted from its first one.
const QString kInstallmentsOfDebtsDue = QStringLiteral(
    "SELECT i.* FROM debt_installments i JOIN debts d ON d.id = i.debt_id "
    "WHERE d.shop_id = ?1 AND d.deleted_at IS NULL AND d.status <> 'cancelled' AND d.remaining >= 1 "
    "AND i.deleted_at IS NULL AND EXISTS (SELECT 1 FROM debt_installments m "
    "WHERE m.debt_id = d.id AND m.deleted_at IS NULL AND m.due_date >= ?2 AND m.due_date < ?3) "
    "ORDER BY i.debt_id, i.due_date ASC, i.created_at ASC");

}  // namespace

CalendarDao::CalendarDao(AppDatabase& db, QString shopId) : m_db(&db), m_shopId(std::move(shopId)) {}

CalendarDebts CalendarDao::debtsDue(Connection& c, const QDate& month) const {
    const QDate first(month.year(), month.month(), 1);
    const SqlParams params{m_shopId, dayKey(first), dayKey(first.addMonths(1))};
    QHash<QString, QList<Installment>> schedules;
    c.forEachRow(kInstallmentsOfDebtsDue, params, [&](const RowView& row) {
        Installment part = LedgerRows::installmentFrom(row);
        schedules[part.debtId].append(std::move(part));
    });
    CalendarDebts out;
    c.forEachRow(kDebtsDue, params, [&](const RowView& row) {
        Debt debt = LedgerRows::debtFrom(row);
        if (const std::optional<QString> name = row.optText("calendar_customer_name")) {
            out.names.insert(debt.customerId, *name);
        }
        debt.installments = schedules.value(debt.id);
        out.debts.append(std::move(debt));
    });
    return out;
}

WatchPtr<CalendarDebts> CalendarDao::watchDebtsDue(const QDate& month) const {
    return m_db->watch({QStringLiteral("debts"), QStringLiteral("debt_installments"), QStringLiteral("customers")},
                       [dao = *this, month](Connection& c) { return dao.debtsDue(c, month); });
}

}  // namespace borvik
