#include "data/local/debt_inserts_in_bulk.h"

#include "data/local/allocation_marks.h"
#include "data/local/day_totals.h"
#include "data/local/ledger_totals.h"

namespace borvik {

DebtInsertsInBulk::DebtInsertsInBulk(Connection& c) : m_c(c), m_savepoint(c) {
    const QStringList names = QStringList{ledgerTotals::debtInsertTrigger(), allocationMarks::debtInsertTrigger()} +
                              dayTotals::debtInsertTriggers();
    // Put back from the file's own text: the file was brought to the current
    // definitions when it opened, and a trigger is put back as it was.
    for (const QString& name : names) {
        m_c.forEachRow(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?1"), {name},
                       [&](const RowView& row) { m_setAside.append({name, row.text(0)}); });
    }
    for (const auto& [name, definition] : m_setAside) m_c.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(name));
}

void DebtInsertsInBulk::finish(const Touched& touched) {
    ledgerTotals::refreshCustomers(m_c, touched.customerIds);
    dayTotals::refreshDebtDays(m_c, touched.shopId, touched.debtDays, touched.dueDays);
    for (const QString& customerId : touched.customerIds) allocationMarks::unmark(m_c, customerId);
    for (const auto& [name, definition] : m_setAside) m_c.exec(definition);
    m_savepoint.commit();
}

}  // namespace borvik
