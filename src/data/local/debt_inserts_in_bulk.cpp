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

// The figures behind both set-asides, import_bench (50 000 rows): setting
// the day totals' and marks' insert triggers aside beside the customer
// totals' one, 3.72 -> 3.15-3.24 s an import (14 Dec 2026); building the
// six indices after the rows, 2.74-2.80 -> 1.89-1.98 s (15 Dec 2026). The
// line at "as many new as stored", BM_Import50kOnto with either way forced
// (15 Dec 2026): onto 40 000 debts 2153-2266 ms set aside, 2183-2279 kept;
// onto 60 000, 2214-2653 against 2258-2780. The same within the scatter, so
// the rule keeps the gain where it is large (a first import) and costs
// nothing near the line.
void DebtInsertsInBulk::setIndicesAsideFor(qsizetype newDebts) {
    if (newDebts <= 0 || !m_indicesAside.isEmpty()) return;
    const auto count = [this](const QString& sql, const SqlParams& params) {
        return m_c.scalar(sql, params).value_or(SqlValue()).toInteger();
    };
    // Counted no further than the new debts: the answer only has to say
    // which side of their number the table is.
    if (count(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM debts LIMIT ?1)"), {qint64(newDebts) + 1}) >
        newDebts) {
        return;
    }
    // Dropping an index also drops the planner's statistics of it, which
    // building it again does not make: a file that has them keeps its indices.
    if (count(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name LIKE 'sqlite\\_stat%' ESCAPE '\\'"), {}) >
        0) {
        return;
    }
    // The unique ones stay: each insert must be checked against them. The
    // statements are the file's own, put back in the file's order.
    m_c.forEachRow(QStringLiteral("SELECT m.name, m.sql FROM sqlite_master AS m "
                                  "JOIN pragma_index_list('debts') AS l ON l.name = m.name "
                                  "WHERE m.type = 'index' AND m.sql IS NOT NULL AND l.\"unique\" = 0 ORDER BY m.rowid"),
                   {}, [&](const RowView& row) { m_indicesAside.append({row.text(0), row.text(1)}); });
    for (const auto& [name, definition] : m_indicesAside) m_c.exec(QStringLiteral("DROP INDEX \"%1\"").arg(name));
}

void DebtInsertsInBulk::finish(const Touched& touched) {
    // First: the refreshes below read the debts by customer and by day.
    for (const auto& [name, definition] : m_indicesAside) m_c.exec(definition);
    ledgerTotals::refreshCustomers(m_c, touched.customerIds);
    dayTotals::refreshDebtDays(m_c, touched.shopId, touched.debtDays, touched.dueDays);
    for (const QString& customerId : touched.customerIds) allocationMarks::unmark(m_c, customerId);
    for (const auto& [name, definition] : m_setAside) m_c.exec(definition);
    m_savepoint.commit();
}

}  // namespace borvik
