#include "data/repositories/local_report_repository.h"

#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "data/repositories/customer_balances.h"

#include <QMap>
#include <QPair>

#include <algorithm>

namespace borvik {

namespace {

const char* const kLiveCustomerIdsSql =
    "SELECT id FROM customers WHERE shop_id = ?1 AND deleted_at IS NULL";

// One debtor's row: the customer, the oldest due day of its open and partly
// paid debts and its last payment day, each found through the customer's
// own indexed rows.
const char* const kDebtorDetailSql = R"(
SELECT c.*,
       (SELECT MIN(x.due_date) FROM debts x
        WHERE x.customer_id = c.id AND x.deleted_at IS NULL
          AND x.status IN ('open', 'partial')) AS oldest_due,
       (SELECT y.payment_date FROM payments y
        WHERE y.customer_id = c.id AND y.deleted_at IS NULL
        ORDER BY y.payment_date DESC LIMIT 1) AS last_payment_day
FROM customers c WHERE c.id = ?1)";

// Debts already past due by days late, and those falling due today; the
// first bucket is the day itself, which the reports screen shows first.
// Days late are counted by comparing day keys with the bucket edges (?3 is
// the day seven days back, ?4 thirty days back): each bucket is one range
// of the shop's open-debt index, summed without computing a date per debt.
const char* const kOverdueSql = R"(
SELECT 'today' AS bucket, COUNT(*) AS count, COALESCE(SUM(remaining), 0) AS total FROM debts
WHERE shop_id = ?1 AND status IN ('open', 'partial') AND due_date = ?2 AND deleted_at IS NULL
UNION ALL
SELECT '1-7', COUNT(*), COALESCE(SUM(remaining), 0) FROM debts
WHERE shop_id = ?1 AND status IN ('open', 'partial') AND due_date >= ?3 AND due_date < ?2 AND deleted_at IS NULL
UNION ALL
SELECT '8-30', COUNT(*), COALESCE(SUM(remaining), 0) FROM debts
WHERE shop_id = ?1 AND status IN ('open', 'partial') AND due_date >= ?4 AND due_date < ?3 AND deleted_at IS NULL
UNION ALL
SELECT '30+', COUNT(*), COALESCE(SUM(remaining), 0) FROM debts
WHERE shop_id = ?1 AND status IN ('open', 'partial') AND due_date < ?4 AND deleted_at IS NULL)";

// The period's money given and taken back: debts per day, payments per day
// and stored method text. Each reads its shop-and-day index in order, and one
// pass over the payments serves both the cash flow and the method totals.
const char* const kGivenPerDaySql = R"(
SELECT debt_date AS day, SUM(amount) AS given FROM debts
WHERE shop_id = ?1 AND deleted_at IS NULL AND status <> 'cancelled'
  AND debt_date BETWEEN ?2 AND ?3
GROUP BY debt_date)";

const char* const kTakenPerDaySql = R"(
SELECT payment_date AS day, method, SUM(amount) AS taken FROM payments
WHERE shop_id = ?1 AND deleted_at IS NULL AND payment_date BETWEEN ?2 AND ?3
GROUP BY payment_date, method)";

// Selected by customer id alone: the customer was found in the shop first.
const char* const kOpeningSql = R"(
SELECT COALESCE((SELECT SUM(amount) FROM debts
                 WHERE customer_id = ?1 AND deleted_at IS NULL AND status <> 'cancelled'
                   AND debt_date < ?2), 0)
     - COALESCE((SELECT SUM(amount) FROM payments
                 WHERE customer_id = ?1 AND deleted_at IS NULL AND payment_date < ?2), 0))";

const char* const kStatementRowsSql = R"(
SELECT debt_date AS day, created_at, id, amount AS debit, 0 AS credit,
       description AS note, number AS debt_number
FROM debts
WHERE customer_id = ?1 AND deleted_at IS NULL AND status <> 'cancelled'
  AND debt_date BETWEEN ?2 AND ?3
UNION ALL
SELECT payment_date AS day, created_at, id, 0 AS debit, amount AS credit,
       note, NULL AS debt_number
FROM payments
WHERE customer_id = ?1 AND deleted_at IS NULL AND payment_date BETWEEN ?2 AND ?3
ORDER BY day, created_at, id)";

// Every live customer with its last debt day (any status, cancelled
// included) and last payment day: the newest live row of each through the
// customer's day index, one row read per customer in the usual case.
const char* const kExportCustomersSql = R"(
SELECT c.*,
       (SELECT x.debt_date FROM debts x
        WHERE x.customer_id = c.id AND x.deleted_at IS NULL
        ORDER BY x.debt_date DESC LIMIT 1) AS last_debt_day,
       (SELECT y.payment_date FROM payments y
        WHERE y.customer_id = c.id AND y.deleted_at IS NULL
        ORDER BY y.payment_date DESC LIMIT 1) AS last_payment_day
FROM customers c
WHERE c.shop_id = ?1 AND c.deleted_at IS NULL)";

const char* const kExportDebtsSql = R"(
SELECT d.*, c.full_name AS customer_name
FROM debts d LEFT OUTER JOIN customers c ON c.id = d.customer_id
WHERE d.shop_id = ?1 AND d.deleted_at IS NULL
ORDER BY d.debt_date DESC
LIMIT ?2)";

const char* const kExportPaymentsSql = R"(
SELECT p.*, c.full_name AS customer_name
FROM payments p LEFT OUTER JOIN customers c ON c.id = p.customer_id
WHERE p.shop_id = ?1 AND p.deleted_at IS NULL
ORDER BY p.payment_date DESC
LIMIT ?2)";

QString sql(const char* text) { return QString::fromUtf8(text); }

// Whole calendar days from the oldest open due day to today; 0 when none is
// past. Calendar days stay right across a daylight-saving change.
qint64 overdueDays(const std::optional<QDate>& oldestDue, const QDate& today) {
    if (!oldestDue) {
        return 0;
    }
    const qint64 days = oldestDue->daysTo(today);
    return days < 1 ? 0 : days;
}

}  // namespace

LocalReportRepository::LocalReportRepository(std::shared_ptr<const LedgerDao> dao) : LocalRepositoryBase(std::move(dao)) {}

QList<DebtorRow> LocalReportRepository::debtors(Connection& c, const QString& shopId, int limit,
                                                const QDate& today) {
    // Balances first, for every live customer of the shop (archived ones
    // included); only the customers that make the list are read in full.
    const QHash<QString, qint64> balances = customerBalances(c);
    QList<QPair<qint64, QString>> owing;
    c.forEachRow(sql(kLiveCustomerIdsSql), {shopId}, [&](const RowView& row) {
        const QString id = row.text(0);
        const qint64 balance = balances.value(id);
        if (balance > 0) {
            owing.append({balance, id});
        }
    });
    std::stable_sort(owing.begin(), owing.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    if (limit >= 0 && owing.size() > limit) {
        owing.resize(limit);
    }

    QList<DebtorRow> rows;
    rows.reserve(owing.size());
    for (const auto& [balance, id] : owing) {
        c.forEachRow(sql(kDebtorDetailSql), {id}, [&](const RowView& row) {
            DebtorRow d;
            d.customer = LedgerDao::customerFrom(row);
            d.balance = balance;
            d.overdueDays = overdueDays(LedgerDao::dayOrNull(row.optText(QStringLiteral("oldest_due"))), today);
            d.lastPaymentDay = LedgerDao::dayOrNull(row.optText(QStringLiteral("last_payment_day")));
            rows.append(d);
        });
    }
    return rows;
}

QList<OverdueBucket> LocalReportRepository::overdue(Connection& c, const QString& shopId, const QDate& today) {
    QList<OverdueBucket> buckets = {{QStringLiteral("today"), 0, 0},
                                    {QStringLiteral("1-7"), 0, 0},
                                    {QStringLiteral("8-30"), 0, 0},
                                    {QStringLiteral("30+"), 0, 0}};
    const SqlParams params{shopId, dayKey(today), dayKey(today.addDays(-7)), dayKey(today.addDays(-30))};
    c.forEachRow(sql(kOverdueSql), params, [&](const RowView& row) {
        const QString label = row.text(QStringLiteral("bucket"));
        for (OverdueBucket& b : buckets) {
            if (b.label == label) {
                b.count = row.integer(QStringLiteral("count"));
                b.total = row.integer(QStringLiteral("total"));
            }
        }
    });
    return buckets;
}

LocalReportRepository::Flows LocalReportRepository::flows(Connection& c, const QString& shopId,
                                                         const ReportRange& range) {
    const SqlParams params{shopId, dayKey(range.from), dayKey(range.to)};
    QMap<QString, CashflowPoint> days;  // day keys sort like their dates
    c.forEachRow(sql(kGivenPerDaySql), params, [&](const RowView& row) {
        days[row.text(0)].given += row.integer(1);
    });
    // Totals per stored method text: a text that is no method name reads as
    // cash but keeps a row of its own beside "cash".
    QList<QPair<QString, qint64>> methodTotals;
    c.forEachRow(sql(kTakenPerDaySql), params, [&](const RowView& row) {
        const qint64 taken = row.integer(2);
        days[row.text(0)].taken += taken;
        const QString method = row.text(1);
        auto it = std::find_if(methodTotals.begin(), methodTotals.end(),
                               [&](const auto& m) { return m.first == method; });
        if (it == methodTotals.end()) {
            methodTotals.append({method, taken});
        } else {
            it->second += taken;
        }
    });

    Flows out;
    for (auto it = days.begin(); it != days.end(); ++it) {
        out.cashflow.append({parseDay(it.key()), it->given, it->taken});
    }
    std::stable_sort(methodTotals.begin(), methodTotals.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [method, total] : methodTotals) {
        out.methods.append({parsePaymentMethod(method), total});
    }
    return out;
}

LedgerReport LocalReportRepository::load(Connection& c, const QString& shopId, ReportPeriod period,
                                         const QDateTime& now) {
    const QDate today = now.toLocalTime().date();
    LedgerReport report;
    report.range = ReportPeriods::rangeEndingAt(period, now);
    report.debtors = debtors(c, shopId, reportDebtors, today);
    report.overdue = overdue(c, shopId, today);
    Flows f = flows(c, shopId, report.range);
    report.cashflow = groupCashflow(f.cashflow, ReportPeriods::granularity(period));
    report.methods = std::move(f.methods);
    return report;
}

std::optional<CustomerStatement> LocalReportRepository::statement(Connection& c, const LedgerDao& dao,
                                                                  const QString& customerId, const QDate& from,
                                                                  const QDate& to, const QDateTime& now) {
    std::optional<Customer> customer = dao.findCustomer(c, customerId);
    if (!customer) {
        return std::nullopt;
    }
    CustomerStatement s;
    s.customer = *customer;
    s.from = from;
    s.to = to;
    s.generatedAt = now.toLocalTime();
    const QString fromKey = dayKey(from);
    s.opening = c.scalar(sql(kOpeningSql), {customerId, fromKey}).value_or(SqlValue(0)).toInteger();
    qint64 running = s.opening;
    c.forEachRow(sql(kStatementRowsSql), {customerId, fromKey, dayKey(to)}, [&](const RowView& row) {
        StatementRow r;
        r.day = parseDay(row.text(QStringLiteral("day")));
        r.debit = row.integer(QStringLiteral("debit"));
        r.credit = row.integer(QStringLiteral("credit"));
        running += r.debit - r.credit;
        r.balance = running;
        r.note = row.optText(QStringLiteral("note"));
        r.debtNumber = row.optInteger(QStringLiteral("debt_number"));
        s.rows.append(r);
    });
    return s;
}

QList<ExportCustomer> LocalReportRepository::exportCustomers(Connection& c, const QString& shopId) {
    QList<ExportCustomer> customers;
    const QHash<QString, qint64> balances = customerBalances(c);
    c.forEachRow(sql(kExportCustomersSql), {shopId}, [&](const RowView& row) {
        Customer customer = LedgerDao::customerFrom(row);
        const qint64 balance = balances.value(customer.id);
        customers.append({std::move(customer), balance,
                          LedgerDao::dayOrNull(row.optText(QStringLiteral("last_debt_day"))),
                          LedgerDao::dayOrNull(row.optText(QStringLiteral("last_payment_day")))});
    });
    // Largest balance first, then by name in code-unit order as SQL's binary
    // collation orders it.
    std::stable_sort(customers.begin(), customers.end(), [](const ExportCustomer& a, const ExportCustomer& b) {
        if (a.balance != b.balance) {
            return a.balance > b.balance;
        }
        return a.customer.fullName < b.customer.fullName;
    });
    return customers;
}

void LocalReportRepository::forEachExportDebt(Connection& c, const QString& shopId, int limit,
                                              const std::function<void(const ExportDebt&)>& visit) {
    c.forEachRow(sql(kExportDebtsSql), {shopId, limit}, [&](const RowView& row) {
        visit({LedgerDao::debtFrom(row), row.optText(QStringLiteral("customer_name")).value_or(QString())});
    });
}

void LocalReportRepository::forEachExportPayment(Connection& c, const QString& shopId, int limit,
                                                 const std::function<void(const ExportPayment&)>& visit) {
    c.forEachRow(sql(kExportPaymentsSql), {shopId, limit}, [&](const RowView& row) {
        visit({LedgerDao::paymentFrom(row), row.optText(QStringLiteral("customer_name")).value_or(QString())});
    });
}

ExportBundle LocalReportRepository::exportBundle(Connection& c, const QString& shopId, const QDate& today) {
    ExportBundle bundle;
    bundle.customers = exportCustomers(c, shopId);
    forEachExportDebt(c, shopId, exportLimit, [&](const ExportDebt& debt) { bundle.debts.append(debt); });
    forEachExportPayment(c, shopId, exportLimit, [&](const ExportPayment& payment) { bundle.payments.append(payment); });
    bundle.debtors = debtors(c, shopId, exportLimit, today);
    return bundle;
}

QFuture<LedgerReport> LocalReportRepository::load(ReportPeriod period) const {
    const QString shopId = dao().shopId();
    return db().read([shopId, period](Connection& c) { return load(c, shopId, period, Clock::nowUtc()); });
}

QFuture<QList<DebtorRow>> LocalReportRepository::debtors(int limit) const {
    const QString shopId = dao().shopId();
    return db().read([shopId, limit](Connection& c) { return debtors(c, shopId, limit, Clock::today()); });
}

QFuture<QList<OverdueBucket>> LocalReportRepository::overdue() const {
    const QString shopId = dao().shopId();
    return db().read([shopId](Connection& c) { return overdue(c, shopId, Clock::today()); });
}

QFuture<std::optional<CustomerStatement>> LocalReportRepository::statement(const QString& customerId,
                                                                           const QDate& from,
                                                                           const QDate& to) const {
    return db().read([dao = daoPtr(), customerId, from, to](Connection& c) {
        return statement(c, *dao, customerId, from, to, Clock::nowUtc());
    });
}

QFuture<ExportBundle> LocalReportRepository::exportBundle() const {
    const QString shopId = dao().shopId();
    return db().read([shopId](Connection& c) { return exportBundle(c, shopId, Clock::today()); });
}

}  // namespace borvik
