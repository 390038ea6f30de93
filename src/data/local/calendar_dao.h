#pragma once

#include "data/local/app_database.h"
#include "domain/entities/debt.h"
#include "domain/repositories/watch_fwd.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

namespace borvik {

// The debts the calendar marks in one month, with their customers' names.
struct CalendarDebts {
    QList<Debt> debts;
    QHash<QString, QString> names;  // customer id -> full name; archived customers have none
};

/**
 * The calendar's read of the ledger for one shop: every live debt due in a
 * month, or with an instalment due in it, that is still owed on and not
 * cancelled, however many the shop holds (the debts list's pages stop at
 * 200), each with its customer's name and a scheduled one with all its
 * instalments.
 *
 * @code
 *   CalendarDao dao(db, shopId);
 *   auto march = dao.watchDebtsDue(QDate(2024, 3, 1));  // follows debts and customers
 * @endcode
 */
class CalendarDao {
public:
    CalendarDao(AppDatabase& db, QString shopId);

    // The debts due in the month holding `month`, by due day.
    WatchPtr<CalendarDebts> watchDebtsDue(const QDate& month) const;
    CalendarDebts debtsDue(Connection& c, const QDate& month) const;

private:
    AppDatabase* m_db;
    QString m_shopId;
};

}  // namespace borvik
