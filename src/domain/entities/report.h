#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "domain/entities/customer.h"
#include "domain/entities/debt.h"
#include "domain/entities/payment.h"

namespace borvik {

// A report's span of calendar days, both ends included.
struct ReportRange {
    QDate from;
    QDate to;
    bool operator==(const ReportRange&) const = default;
};

enum class ReportPeriod { week, month, quarter, year };
enum class ReportGranularity { day, week, month };

namespace ReportPeriods {
int days(ReportPeriod period);  // 7, 30, 90, 365
// The period's days ending on now's local date: a week is 7 calendar days
// ending today. Counted in calendar days, so a daylight-saving change inside
// the span moves nothing.
ReportRange rangeEndingAt(ReportPeriod period, const QDateTime& now);
// The bucket size of the period's cash-flow points.
ReportGranularity granularity(ReportPeriod period);
}  // namespace ReportPeriods

struct DebtorRow {
    Customer customer;
    qint64 balance = 0;      // above 0
    qint64 overdueDays = 0;  // days since the oldest open due day; 0 when none is past
    std::optional<QDate> lastPaymentDay;
};

struct OverdueBucket {
    QString label;  // "today", "1-7", "8-30", "30+"
    qint64 count = 0;
    qint64 total = 0;  // remaining amounts
    bool operator==(const OverdueBucket&) const = default;
};

struct CashflowPoint {
    QDate day;  // for grouped points the first day of the bucket
    qint64 given = 0;
    qint64 taken = 0;
    bool operator==(const CashflowPoint&) const = default;
};

struct MethodShare {
    PaymentMethod method = PaymentMethod::cash;
    qint64 total = 0;
    bool operator==(const MethodShare&) const = default;
};

// Adds daily points up into weeks (keyed on their Monday) or calendar months
// (keyed on their first day), earliest first; day granularity returns them
// unchanged.
QList<CashflowPoint> groupCashflow(const QList<CashflowPoint>& points, ReportGranularity granularity);

struct LedgerReport {
    ReportRange range;
    QList<DebtorRow> debtors;  // the largest, cut to a screenful
    // Over every customer who owes, not only the rows kept above.
    qint64 debtorCount = 0;
    qint64 owedTotal = 0;
    QList<OverdueBucket> overdue;
    QList<CashflowPoint> cashflow;
    QList<MethodShare> methods;

    qint64 debtTotal() const { return owedTotal; }
    qint64 givenTotal() const;
    qint64 takenTotal() const;
    qint64 methodTotal() const;
    bool isEmpty() const { return debtors.isEmpty() && cashflow.isEmpty(); }
};

struct ExportCustomer {
    Customer customer;
    qint64 balance = 0;  // any sign
    std::optional<QDate> lastDebtDay;
    std::optional<QDate> lastPaymentDay;
};

struct ExportDebt {
    Debt debt;             // without goods lines and instalments
    QString customerName;  // "" when the customer row is missing
    // Tells apart two customers who share a name.
    std::optional<QString> customerPhone = std::nullopt;
};

struct ExportPayment {
    Payment payment;
    QString customerName;  // "" when the customer row is missing
};

struct ExportBundle {
    QList<ExportCustomer> customers;
    QList<ExportDebt> debts;
    QList<ExportPayment> payments;
    QList<DebtorRow> debtors;

    bool isEmpty() const { return customers.isEmpty() && debts.isEmpty() && payments.isEmpty(); }
};

struct StatementRow {
    QDate day;
    qint64 debit = 0;    // a debt's amount, else 0
    qint64 credit = 0;   // a payment's amount, else 0
    qint64 balance = 0;  // running balance after this row
    std::optional<QString> note;
    std::optional<qint64> debtNumber;  // debts only
    std::optional<DebtKind> debtKind;  // debts only: a credit or a loan
    bool operator==(const StatementRow&) const = default;
};

// A customer's reconciliation statement over a span of days.
struct CustomerStatement {
    Customer customer;
    QDate from;
    QDate to;
    qint64 opening = 0;  // balance before `from`
    QList<StatementRow> rows;
    QDateTime generatedAt;  // local time of the computation

    qint64 closing() const { return rows.isEmpty() ? opening : rows.last().balance; }
    qint64 totalDebit() const;
    qint64 totalCredit() const;
    bool isEmpty() const { return rows.isEmpty(); }
};

}  // namespace borvik
