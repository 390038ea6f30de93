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
// Made and finished inside the caller's transaction, under a savepoint of
// its own, so that a failure in between (the object going without finish())
// undoes the inserts and the set-aside triggers together. Meanwhile only
// plain inserts of new debts may be made (no REPLACE, no update or removal
// of a debt), and finish() must be told every key they touched.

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
    // The set-aside triggers: name and statement as the file kept them.
    QList<std::pair<QString, QString>> m_setAside;
};

}  // namespace borvik
