#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// One of the customers who owe most.
struct TopDebtor {
    QString id;
    QString fullName;
    qint64 balance = 0;  // always above 0
};

// One of the latest debts and payments.
struct RecentEntry {
    QString customerName;  // "—" when the customer row is missing
    QDate day;
    qint64 amount = 0;  // a debt's full amount, not what remains
    bool isDebt = false;
    std::optional<QString> description;  // the debt's description or the payment's note
};

// The shop's totals, amounts in tiyin.
struct DashboardSummary {
    qint64 totalDebt = 0;      // sum of the positive customer balances
    qint64 debtorCount = 0;    // customers with a positive balance
    qint64 todayPaid = 0;      // payments dated today
    qint64 overdueCount = 0;   // open or partial debts due before today
    qint64 overdueTotal = 0;   // their remaining amounts
    qint64 monthGiven = 0;     // debts from the first of the month to today
    qint64 monthReturned = 0;  // payments in the same span

    bool operator==(const DashboardSummary&) const = default;
};

// The whole home dashboard. A default-made value is the empty dashboard.
struct DashboardData {
    QList<TopDebtor> topDebtors;  // at most 5, largest balance first
    DashboardSummary summary;
    QList<RecentEntry> recent;  // at most 10, newest first
    bool hasCustomers = false;  // any live customer, with or without a debt
};

}  // namespace borvik
