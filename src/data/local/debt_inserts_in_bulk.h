#pragma once

// Many new debts in one transaction (an import). Each new debt otherwise
// runs the insert triggers of the tables kept from the rows (the customer's
// totals, the day totals, the allocation marks): a small program per row and
// table, together several times the cost of writing the row itself. While
// this lives those triggers are set aside, so an insert is a plain write of
// the row and its indices; finish() then makes the touched keys of each
// table again from the rows, exactly as the triggers would have left them,
// and puts the triggers back.
//
// Told how many debts are coming (setIndicesAsideFor), it also sets aside the
// table's non-unique indices when the new debts are at least as many as the
// stored ones: finish() builds each again by one sort of all its entries,
// where the inserts would each have put an entry at a random spot of it.
// Against a larger table the rebuild would sort more entries than the
// inserts add, so then the indices stay.
//
// Made and finished inside the caller's transaction, under a savepoint of
// its own, so that a failure in between (the object going without finish())
// undoes the inserts and the set-aside triggers and indices together.
// Meanwhile only plain inserts of new debts may be made (no REPLACE, no
// update or removal of a debt), and finish() must be told every key they
// touched.

#include "data/local/connection.h"

#include <QString>
#include <QStringList>
#include <utility>

namespace borvik {

class DebtInsertsInBulk {
public:
    explicit DebtInsertsInBulk(Connection& c);
    DebtInsertsInBulk(const DebtInsertsInBulk&) = delete;
    DebtInsertsInBulk& operator=(const DebtInsertsInBulk&) = delete;

    // Before the first insert, with how many debts will be inserted. Until
    // finish(), no statement may read debts by a secondary index: without
    // it, a look-up by customer or day reads the whole table.
    void setIndicesAsideFor(qsizetype newDebts);

    // What the new debts touched: the shop they belong to, every customer
    // with a new debt, and the new debts' days and due days.
    struct Touched {
        QString shopId;
        QStringList customerIds;
        QStringList debtDays;
        QStringList dueDays;
    };
    void finish(const Touched& touched);

private:
    Connection& m_c;
    Transaction m_savepoint;
    // The set-aside triggers and indices: name and statement as the file
    // kept them, in the file's order.
    QList<std::pair<QString, QString>> m_setAside;
    QList<std::pair<QString, QString>> m_indicesAside;
};

}  // namespace borvik
