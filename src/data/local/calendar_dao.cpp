#include "data/local/calendar_dao.h"

#include "core/utils/app_date.h"
#include "data/local/ledger_rows.h"

namespace borvik {

namespace {

// The day text sorts as the day: [first, next first) is the month.
const QString kDebtsDue = QStringLiteral(
    "SELECT d.*, c.full_name AS calendar_customer_name FROM debts d "
    "LEFT JOIN customers c ON c.id = d.customer_id AND c.deleted_at IS NULL "
    "WHERE d.shop_id = ?1 AND d.deleted_at IS NULL AND d.due_date >= ?2 AND d.due_date < ?3 "
    "AND d.status <> 'cancelled' AND d.remaining >= 1 ORDER BY d.due_date ASC, d.created_at ASC");

}  // namespace

CalendarDao::CalendarDao(AppDatabase& db, QString shopId) : m_db(&db), m_shopId(std::move(shopId)) {}

CalendarDebts CalendarDao::debtsDue(Connection& c, const QDate& month) const {
    const QDate first(month.year(), month.month(), 1);
    CalendarDebts out;
    c.forEachRow(kDebtsDue, {m_shopId, dayKey(first), dayKey(first.addMonths(1))}, [&](const RowView& row) {
        Debt debt = LedgerRows::debtFrom(row);
        if (const std::optional<QString> name = row.optText("calendar_customer_name")) {
            out.names.insert(debt.customerId, *name);
        }
        out.debts.append(std::move(debt));
    });
    return out;
}

WatchPtr<CalendarDebts> CalendarDao::watchDebtsDue(const QDate& month) const {
    return m_db->watch({QStringLiteral("debts"), QStringLiteral("customers")},
                       [dao = *this, month](Connection& c) { return dao.debtsDue(c, month); });
}

}  // namespace borvik
