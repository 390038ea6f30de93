#include "data/repositories/local_report_repository.h"

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "data/local/day_totals.h"
#include "data/local/ledger_sql.h"
#include "data/repositories/customer_balances.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QPair>

#include <algorithm>

namespace borvik {

namespace {

// The listed debtors' rows, for the ids in the JSON array ?1 in one pass:
// each customer, the oldest due day of its open and partly paid debts and
// its last payment day, each found through the customer's own indexed rows.
const QString kDebtorDetailSql = QStringLiteral(R"(
SELECT c.*,
       (SELECT MIN(x.due_date) FROM debts x
        WHERE x.customer_id = c.id AND %1) AS oldest_due,
       (SELECT y.payment_date FROM payments y
        WHERE y.customer_id = c.id AND y.deleted_at IS NULL
        ORDER BY y.payment_date DESC LIMIT 1) AS last_payment_day
FROM customers c WHERE c.id IN (SELECT value FROM json_each(?1)))")
                                      .arg(ledgerSql::owedDebt(QStringLiteral("x.")));

// Debts already past due by days late, and those falling due today, summed
// from the debts themselves (the day totals answer unless a day's total may
// be clamped); the first bucket is the day itself, which the reports screen
// shows first.
// Days late are counted by comparing day keys with the bucket edges (?3 is
// the day seven days back, ?4 thirty days back): each bucket is one range
// of the shop's open-debt index, summed without computing a date per debt.
const QString kOverdueSql = QStringLiteral(R"(
SELECT 'today' AS bucket, COUNT(*) AS count, COALESCE(%1, 0) AS total FROM debts
WHERE shop_id = ?1 AND %2 AND due_date = ?2
UNION ALL
SELECT '1-7', COUNT(*), COALESCE(%1, 0) FROM debts
WHERE shop_id = ?1 AND %2 AND due_date >= ?3 AND due_date < ?2
UNION ALL
SELECT '8-30', COUNT(*), COALESCE(%1, 0) FROM debts
WHERE shop_id = ?1 AND %2 AND due_date >= ?4 AND due_date < ?3
UNION ALL
SELECT '30+', COUNT(*), COALESCE(%1, 0) FROM debts
WHERE shop_id = ?1 AND %2 AND due_date < ?4)")
                                  .arg(ledgerSql::sum(QStringLiteral("remaining")), ledgerSql::owedDebt());

// Selected by customer id alone: the customer was found in the shop first.
const QString kOpeningSql = QStringLiteral(R"(
SELECT (SELECT COALESCE(%1, 0) FROM debts WHERE customer_id = ?1 AND %2 AND debt_date < ?2) AS given,
       (SELECT COALESCE(%1, 0) FROM payments WHERE customer_id = ?1 AND %3 AND payment_date < ?2) AS taken)")
                                  .arg(ledgerSql::sum(QStringLiteral("amount")), ledgerSql::countedDebt(),
                                       ledgerSql::countedPayment());

const QString kStatementRowsSql = QStringLiteral(R"(
SELECT debt_date AS day, created_at, id, amount AS debit, 0 AS credit,
       description AS note, number AS debt_number, kind AS debt_kind
FROM debts
WHERE customer_id = ?1 AND %1 AND debt_date BETWEEN ?2 AND ?3
UNION ALL
SELECT payment_date AS day, created_at, id, 0 AS debit, amount AS credit,
       note, NULL AS debt_number, NULL AS debt_kind
FROM payments
WHERE customer_id = ?1 AND %2 AND payment_date BETWEEN ?2 AND ?3
ORDER BY day, created_at, id)")
                                        .arg(ledgerSql::countedDebt(), ledgerSql::countedPayment());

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
SELECT d.*, c.full_name AS customer_name, c.phone AS customer_phone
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
                                                const QDate& today, Owing* totals) {
    // Balances first, for every live customer of the shop (archived ones
    // included); only the customers that make the list are read in full.
    // Every debtor's id is kept as its bytes in one buffer: only the listed
    // ones become strings.
    struct Owed {
        qint64 balance;
        qsizetype from, size;
    };
    std::vector<Owed> owed;
    QByteArray idBytes;
    SaturatingSum sum;
    forEachDebtor(c, shopId, [&](const RowView& row, qint64 balance) {
        const QUtf8StringView id = row.utf8(0);
        owed.push_back({balance, idBytes.size(), id.size()});
        idBytes.append(reinterpret_cast<const char*>(id.data()), id.size());
        sum.add(balance);
    });
    if (totals) {
        totals->count = qint64(owed.size());
        totals->total = sum.value();
    }
    std::stable_sort(owed.begin(), owed.end(), [](const Owed& a, const Owed& b) { return a.balance > b.balance; });
    if (limit >= 0 && owed.size() > size_t(limit)) {
        owed.resize(size_t(limit));
    }
    QList<QPair<qint64, QString>> owing;
    owing.reserve(qsizetype(owed.size()));
    for (const Owed& o : owed) {
        owing.append({o.balance, QString::fromUtf8(idBytes.constData() + o.from, o.size)});
    }

    // Read in one statement, put back in the order of the balances.
    QJsonArray ids;
    QHash<QString, qsizetype> place;
    place.reserve(owing.size());
    for (const auto& [balance, id] : owing) {
        place.insert(id, ids.size());
        ids.append(id);
    }
    std::vector<std::optional<DebtorRow>> found(size_t(owing.size()));
    c.forEachRow(kDebtorDetailSql, {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))},
                 [&](const RowView& row) {
                     DebtorRow d;
                     d.customer = LedgerRows::customerFrom(row);
                     const qsizetype at = place.value(d.customer.id);
                     d.balance = owing[at].first;
                     d.overdueDays =
                         overdueDays(LedgerRows::dayOrNull(row.optText(QStringLiteral("oldest_due"))), today);
                     d.lastPaymentDay = LedgerRows::dayOrNull(row.optText(QStringLiteral("last_payment_day")));
                     found[size_t(at)] = std::move(d);
                 });
    QList<DebtorRow> rows;
    rows.reserve(owing.size());
    for (std::optional<DebtorRow>& d : found) {
        if (d) rows.append(std::move(*d));
    }
    return rows;
}

QList<OverdueBucket> LocalReportRepository::overdue(Connection& c, const QString& shopId, const QDate& today) {
    QList<OverdueBucket> buckets = {{QStringLiteral("today"), 0, 0},
                                    {QStringLiteral("1-7"), 0, 0},
                                    {QStringLiteral("8-30"), 0, 0},
                                    {QStringLiteral("30+"), 0, 0}};
    const SqlParams params{shopId, dayKey(today), dayKey(today.addDays(-7)), dayKey(today.addDays(-30))};
    // Each bucket is a range of the owed debts' due days in the day totals.
    const QString from = QStringLiteral("day >= ?2 AND day < ?3");
    const struct {
        QString days;
        SqlParams params;
    } ranges[] = {{QStringLiteral("day = ?2"), {shopId, params[1]}},
                  {from, {shopId, params[2], params[1]}},
                  {from, {shopId, params[3], params[2]}},
                  {QStringLiteral("day < ?2"), {shopId, params[3]}}};
    bool kept = true;
    for (int i = 0; i < 4 && kept; ++i) {
        const std::optional<dayTotals::Sum> sum =
            dayTotals::rangeSum(c, dayTotals::Kind::owed, ranges[i].days, ranges[i].params);
        kept = sum.has_value();
        if (sum) {
            buckets[i].count = sum->count;
            buckets[i].total = sum->total;
        }
    }
    if (kept) {
        return buckets;
    }
    // A day's total at an end of the range may be clamped: the debts decide.
    c.forEachRow(kOverdueSql, params, [&](const RowView& row) {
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
    // The day totals hold exactly the rows of the debts and payments grouped
    // by day (and method), each summed as ledger_sum sums them.
    c.forEachRow(dayTotals::perDaySql(dayTotals::Kind::given), params, [&](const RowView& row) {
        CashflowPoint& day = days[row.text(0)];
        day.given = saturatingAdd(day.given, row.integer(2));
    });
    // Totals per stored method text: a text that is no method name reads as
    // cash but keeps a row of its own beside "cash".
    QList<QPair<QString, qint64>> methodTotals;
    c.forEachRow(dayTotals::perDaySql(dayTotals::Kind::taken), params, [&](const RowView& row) {
        const qint64 taken = row.integer(2);
        CashflowPoint& day = days[row.text(0)];
        day.taken = saturatingAdd(day.taken, taken);
        const QString method = row.text(1);
        auto it = std::find_if(methodTotals.begin(), methodTotals.end(),
                               [&](const auto& m) { return m.first == method; });
        if (it == methodTotals.end()) {
            methodTotals.append({method, taken});
        } else {
            it->second = saturatingAdd(it->second, taken);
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
    Owing owing;
    report.debtors = debtors(c, shopId, reportDebtors, today, &owing);
    report.debtorCount = owing.count;
    report.owedTotal = owing.total;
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
    c.forEachRow(kOpeningSql, {customerId, fromKey}, [&](const RowView& row) {
        s.opening = saturatingSub(row.integer("given"), row.integer("taken"));
    });
    qint64 running = s.opening;
    c.forEachRow(kStatementRowsSql, {customerId, fromKey, dayKey(to)}, [&](const RowView& row) {
        StatementRow r;
        r.day = parseDay(row.text(QStringLiteral("day")));
        r.debit = row.integer(QStringLiteral("debit"));
        r.credit = row.integer(QStringLiteral("credit"));
        running = saturatingSub(saturatingAdd(running, r.debit), r.credit);
        r.balance = running;
        r.note = row.optText(QStringLiteral("note"));
        r.debtNumber = row.optInteger(QStringLiteral("debt_number"));
        if (const auto kind = row.optText(QStringLiteral("debt_kind"))) r.debtKind = parseDebtKind(kind);
        s.rows.append(r);
    });
    return s;
}

QList<ExportCustomer> LocalReportRepository::exportCustomers(Connection& c, const QString& shopId) {
    QList<ExportCustomer> customers;
    const QHash<QString, qint64> balances = customerBalances(c);
    c.forEachRow(sql(kExportCustomersSql), {shopId}, [&](const RowView& row) {
        Customer customer = LedgerRows::customerFrom(row);
        const qint64 balance = balances.value(customer.id);
        customers.append({std::move(customer), balance,
                          LedgerRows::dayOrNull(row.optText(QStringLiteral("last_debt_day"))),
                          LedgerRows::dayOrNull(row.optText(QStringLiteral("last_payment_day")))});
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
        visit({LedgerRows::debtFrom(row), row.optText(QStringLiteral("customer_name")).value_or(QString()),
               row.optText(QStringLiteral("customer_phone"))});
    });
}

void LocalReportRepository::forEachExportPayment(Connection& c, const QString& shopId, int limit,
                                                 const std::function<void(const ExportPayment&)>& visit) {
    c.forEachRow(sql(kExportPaymentsSql), {shopId, limit}, [&](const RowView& row) {
        visit({LedgerRows::paymentFrom(row), row.optText(QStringLiteral("customer_name")).value_or(QString())});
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

WatchPtr<LedgerReport> LocalReportRepository::watchReport(ReportPeriod period) const {
    const QString shopId = dao().shopId();
    return db().watch({QStringLiteral("customers"), QStringLiteral("debts"), QStringLiteral("payments")},
                      [shopId, period](Connection& c) { return load(c, shopId, period, Clock::nowUtc()); });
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
