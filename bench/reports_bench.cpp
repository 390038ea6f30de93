// A year's period report and a customer's whole-history statement on a
// generated ledger, against the plain reads that give the same figures.

#include "data/local/day_totals.h"
#include "data/local/ledger_sql.h"
#include "data/repositories/local_report_repository.h"
#include "ledger_bench_support.h"

using namespace borvik;
using namespace borvik::bench;

namespace {

// Opening the database and building the repository happen before the loop, so only load() is
// timed, up to the moment its future has a result.
void BM_YearReport(benchmark::State& state) {
    AppSide app(sharedLedger());
    LocalReportRepository repo(app.dao);
    for (auto _ : state) {
        LedgerReport r = repo.load(ReportPeriod::year).result();
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_YearReport)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// Days from 1970-01-01 to the day key "YYYY-MM-DD" (proleptic Gregorian).
qint64 rawDayNumber(std::string_view key) {
    // Reads digits from a fixed position and stops at the end of the key, so a short or empty key
    // gives 0 for the missing fields instead of reading past it. Characters are not checked to be
    // digits.
    const auto field = [&](size_t from, size_t size) {
        qint64 v = 0;
        for (size_t i = from; i < from + size && i < key.size(); ++i) v = v * 10 + (key[i] - '0');
        return v;
    };
    qint64 y = field(0, 4);
    const qint64 m = field(5, 2), d = field(8, 2);
    // January and February are counted as the end of the previous year, which puts the leap day
    // last and lets one formula serve every month.
    y -= m <= 2;
    // Integer division rounds towards zero, so negative years are shifted first to get the floor.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    // Days since 1 March. For 2025-03-01 this is 0, with era 5 and yoe 25, so doe is 25 * 365 + 6
    // - 0 + 0 = 9131 and the result 5 * 146097 + 9131 - 719468 = 20148.
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct RawDebtor {
    RawRow row;
    // These point into this object's own row, so a copied RawDebtor would still refer to the
    // original's texts. run() sizes the vector before filling it so that no element moves
    // afterwards.
    std::string_view id, lastPaymentDay;  // in `row`
    qint64 balance = 0;
    qint64 overdueDays = 0;
};

struct RawYearReport {
    std::vector<RawDebtor> debtors;
    qint64 debtorCount = 0, owedTotal = 0;
    // In order: due today, 1 to 7 days ago, 8 to 30 days ago, and earlier than that.
    RawDaySum::Sum overdue[4];
    // The map keeps months in ascending order, which yearReportDifference() relies on when it
    // walks them beside the app's cash flow.
    std::map<std::string, std::pair<qint64, qint64>> months;  // "YYYY-MM": given, taken
    std::vector<std::pair<std::string, qint64>> methods;
};

// The reads of LocalReportRepository::load with the C API: the debtors from
// the customers' maintained totals matched in memory against the shop's
// customers, the 200 largest read in full by the app's own statement (with
// each one's oldest owed due day and last payment day through its indexed
// rows); the owed debts' day totals in the four overdue ranges; and the
// range's per-day totals of debts and of payments by method, added up into
// months and methods. The statements stay prepared, as in the app's
// statement cache.
class RawYearReportReads {
public:
    explicit RawYearReportReads(sqlite3* db)
        : m_debtors(db),
          m_detail(db, detailSql().c_str()),
          m_today(db, "owed", "day = ?2"),
          m_week(db, "owed", "day >= ?2 AND day < ?3"),
          m_month(db, "owed", "day >= ?2 AND day < ?3"),
          m_older(db, "owed", "day < ?2"),
          m_given(db, dayTotals::perDaySql(dayTotals::Kind::given).toUtf8().constData()),
          m_taken(db, dayTotals::perDaySql(dayTotals::Kind::taken).toUtf8().constData()) {
        // The statement selects c.*, so the positions depend on the columns of the customers table
        // and are looked up by name once, not on each row.
        m_at.id = m_detail.columnIndex("id");
        m_at.oldestDue = m_detail.columnIndex("oldest_due");
        m_at.lastPaymentDay = m_detail.columnIndex("last_payment_day");
    }

    // Can be called again and again on the same object: each statement is reset after its rows are
    // read, which SQLite requires before new values can be bound.
    RawYearReport run(const std::string& shop, const QDate& today, const QDate& from) {
        RawYearReport r;
        // Holds an offset and a size instead of a view, because idBytes may reallocate while ids
        // are still being appended.
        struct Owed {
            qint64 balance;
            size_t from, size;
        };
        std::vector<Owed> owed;
        std::string idBytes;
        SaturatingSum sum;
        // The text of a column is only good until the statement steps on, so each id is copied
        // into idBytes right away.
        m_debtors.run(shop, [&](const RawStatement& row, qint64 balance) {
            const std::string_view id = row.colView(0);
            owed.push_back({balance, idBytes.size(), id.size()});
            idBytes.append(id);
            sum.add(balance);
        });
        // The count and the total are taken before the list is cut, so they cover all debtors and
        // not just the largest ones.
        r.debtorCount = qint64(owed.size());
        r.owedTotal = sum.value();
        // Stable, so customers with equal balances stay in the order they were scanned; that order
        // also decides who makes the cut at kDebtors.
        std::stable_sort(owed.begin(), owed.end(), [](const Owed& a, const Owed& b) { return a.balance > b.balance; });
        owed.resize(std::min<size_t>(owed.size(), kDebtors));
        std::vector<std::string_view> ids;
        IdIndex<size_t> place;
        for (const Owed& o : owed) {
            // Views into idBytes are fine from here on, since nothing is appended to it any more.
            // The index maps each id to its rank in the sorted list.
            ids.push_back(std::string_view(idBytes).substr(o.from, o.size));
            place.add(ids.back(), ids.size() - 1);
        }
        place.seal();
        const std::string todayKey = dayKey(today).toStdString();
        const qint64 todayNumber = rawDayNumber(todayKey);
        // One slot per rank, made up front: an IN query promises no order, so each row is put in
        // its place through the index. With no debtors the query is skipped.
        r.debtors.resize(owed.size());
        if (!owed.empty()) {
            m_detail.text(1, rawJsonArray(ids));
            while (m_detail.step()) {
                const size_t* at = place.find(m_detail.colView(m_at.id));
                if (!at) continue;
                RawDebtor& d = r.debtors[*at];
                d.row.copy(m_detail);
                // The views have to be taken from the copied row, after copy(), because the
                // statement's own text is gone at the next step.
                d.id = d.row.texts[size_t(m_at.id)];
                d.lastPaymentDay = d.row.texts[size_t(m_at.lastPaymentDay)];
                d.balance = owed[*at].balance;
                if (!m_detail.colNull(m_at.oldestDue)) {
                    // A debt due on 2025-03-01 is 10 days overdue on 2025-03-11, while a due day
                    // still ahead gives 0 and not a negative number. With no owed due day at all
                    // the column is NULL and the field keeps its 0.
                    d.overdueDays = std::max<qint64>(0, todayNumber - rawDayNumber(m_detail.colView(m_at.oldestDue)));
                }
            }
            m_detail.reset();
        }

        // The ranges share their borders, lower end included and upper end left out, so no day is
        // counted twice or missed: 7 days ago falls in the week, 8 days ago in the month, 30 days
        // ago still in the month and 31 in the older range.
        const std::string week = dayKey(today.addDays(-7)).toStdString();
        const std::string month = dayKey(today.addDays(-30)).toStdString();
        r.overdue[0] = m_today.run(shop, todayKey);
        r.overdue[1] = m_week.run(shop, week, todayKey);
        r.overdue[2] = m_month.run(shop, month, week);
        r.overdue[3] = m_older.run(shop, month);

        const std::string fromKey = dayKey(from).toStdString();
        m_given.text(1, shop).text(2, fromKey).text(3, todayKey);
        while (m_given.step()) {
            // The first seven characters of the day key name the month, "2025-03-14" giving
            // "2025-03". A month seen for the first time starts at zero for both sums, so one with
            // payments but no debts shows 0 given.
            auto& m = r.months[std::string(m_given.colView(0).substr(0, 7))];
            m.first = saturatingAdd(m.first, m_given.col(2));
        }
        m_given.reset();
        m_taken.text(1, shop).text(2, fromKey).text(3, todayKey);
        while (m_taken.step()) {
            const qint64 taken = m_taken.col(2);
            auto& m = r.months[std::string(m_taken.colView(0).substr(0, 7))];
            m.second = saturatingAdd(m.second, taken);
            const std::string_view method = m_taken.colView(1);
            // Methods are gathered in the order they first appear; a linear search is enough for a
            // handful of them.
            const auto it = std::find_if(r.methods.begin(), r.methods.end(),
                                         [&](const auto& x) { return x.first == method; });
            if (it == r.methods.end()) r.methods.emplace_back(method, taken);
            else it->second = saturatingAdd(it->second, taken);
        }
        m_taken.reset();
        // Largest total first, with ties left in the order the methods first appeared.
        std::stable_sort(r.methods.begin(), r.methods.end(),
                         [](const auto& a, const auto& b) { return a.second > b.second; });
        return r;
    }

private:
    // Taken from the repository, so both sides cut their lists at the same length.
    static constexpr size_t kDebtors = size_t(LocalReportRepository::reportDebtors);

    // The app's statement of the listed debtors' rows.
    static std::string detailSql() {
        // The ids arrive as one JSON array in a single parameter, so the SQL text is the same for
        // any number of debtors and the statement can stay prepared. The condition for an owed
        // debt comes from ledgerSql, with the x. prefix to match the subquery's alias.
        return QStringLiteral(R"(
SELECT c.*,
       (SELECT MIN(x.due_date) FROM debts x
        WHERE x.customer_id = c.id AND %1) AS oldest_due,
       (SELECT y.payment_date FROM payments y
        WHERE y.customer_id = c.id AND y.deleted_at IS NULL
        ORDER BY y.payment_date DESC LIMIT 1) AS last_payment_day
FROM customers c WHERE c.id IN (SELECT value FROM json_each(?1)))")
            .arg(ledgerSql::owedDebt(QStringLiteral("x.")))
            .toStdString();
    }

    RawDebtorScan m_debtors;
    RawStatement m_detail;
    RawDaySum m_today, m_week, m_month, m_older;
    RawStatement m_given, m_taken;
    struct {
        int id, oldestDue, lastPaymentDay;
    } m_at{};
};

// Whether the baseline's report is the app's.
std::string yearReportDifference() {
    AppSide app(sharedLedger());
    const LedgerReport a = LocalReportRepository(app.dao).load(ReportPeriod::year).result();
    RawSide raw(sharedLedger());
    RawYearReportReads twin(raw.db);
    // Uses the range that the app's report states for itself, so both sides add up the same days.
    const RawYearReport b = twin.run(sharedLedger().shopId, a.range.to, a.range.from);
    // Sizes are compared first, here and for the other lists, so the loops never index past the
    // shorter one. Order counts too: the same debtors ranked differently are reported as a
    // difference.
    bool debtorsSame = size_t(a.debtors.size()) == b.debtors.size();
    for (size_t i = 0; debtorsSame && i < b.debtors.size(); ++i) {
        const DebtorRow& x = a.debtors[qsizetype(i)];
        const RawDebtor& y = b.debtors[i];
        debtorsSame = x.customer.id.toStdString() == y.id && x.balance == y.balance &&
                      x.overdueDays == y.overdueDays &&
                      (x.lastPaymentDay ? dayKey(*x.lastPaymentDay).toStdString() : std::string()) == y.lastPaymentDay;
    }
    bool overdueSame = a.overdue.size() == 4;
    for (int i = 0; overdueSame && i < 4; ++i) {
        // A raw sum that hit its limit is taken as a mismatch even if the totals agree, as a
        // clamped figure proves nothing.
        overdueSame = a.overdue[i].count == b.overdue[i].count && a.overdue[i].total == b.overdue[i].total &&
                      !b.overdue[i].clamped;
    }
    bool flowSame = size_t(a.cashflow.size()) == b.months.size();
    // Moves in step with the app's points; the equal sizes checked above keep it from running past
    // the end.
    auto month = b.months.begin();
    for (qsizetype i = 0; flowSame && i < a.cashflow.size(); ++i, ++month) {
        const CashflowPoint& p = a.cashflow[i];
        flowSame = dayKey(p.day).left(7).toStdString() == month->first && p.given == month->second.first &&
                   p.taken == month->second.second;
    }
    bool methodsSame = size_t(a.methods.size()) == b.methods.size();
    for (size_t i = 0; methodsSame && i < b.methods.size(); ++i) {
        methodsSame = a.methods[qsizetype(i)].method == parsePaymentMethod(QString::fromStdString(b.methods[i].first)) &&
                      a.methods[qsizetype(i)].total == b.methods[i].second;
    }
    // Names a part that differs; the baseline below takes an empty text to mean that both reports
    // agree.
    return firstDifference({{"the debtors' count and total", a.debtorCount == b.debtorCount && a.owedTotal == b.owedTotal},
                            {"the listed debtors", debtorsSame},
                            {"the overdue ranges", overdueSame},
                            {"the cash flow", flowSame},
                            {"the payment methods", methodsSame}});
}

void BM_YearReport_RawBaseline(benchmark::State& state) {
    // The library may call this function several times while it settles on an iteration count; the
    // static makes the comparison run once per process, outside the timed loop. On a difference
    // the baseline is skipped with the reason, since its time would then measure other work.
    static const std::string difference = yearReportDifference();
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    RawSide raw(sharedLedger());
    RawYearReportReads twin(raw.db);
    const QDate today = sharedLedger().today;
    // Both ends included, this spans 365 days.
    const QDate from = today.addDays(-364);
    for (auto _ : state) {
        RawYearReport r = twin.run(sharedLedger().shopId, today, from);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_YearReport_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_Statement(benchmark::State& state) {
    AppSide app(sharedLedger());
    LocalReportRepository repo(app.dao);
    const QString customer = QString::fromStdString(sharedLedger().statementCustomer);
    for (auto _ : state) {
        // The early first day is meant to take in the whole history, so the cost lies in listing
        // rows more than in summing up an opening balance.
        auto s = repo.statement(customer, QDate(2000, 1, 1), sharedLedger().today).result();
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Statement)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// A debit raises the balance and a credit lowers it; balance is the running figure after this
// line.
struct RawStatementLine {
    std::string day, note;
    qint64 debit = 0, credit = 0, balance = 0;
    // Empty for payments, which have no debt number.
    std::optional<qint64> debtNumber;
    // Keeps a missing note apart from an empty one, which look the same in the text alone.
    bool noted = false;
};

struct RawStatementData {
    RawRow customer;
    qint64 opening = 0;
    std::vector<RawStatementLine> lines;
};

// The reads of LocalReportRepository::statement with the C API: the
// customer's row, the sums of its counted debts and payments before the
// first day (summed as they are read), and the span's debts and payments in
// day order by the app's own statement, with the running balance. The
// statements stay prepared, as in the app's statement cache.
class RawStatementReads {
public:
    // The two sums stop strictly before the first day while BETWEEN includes both ends, so a debt
    // made on the first day appears as a line and is not also in the opening balance. UNION ALL
    // keeps every row, and ordering by day, creation time and id gives entries of the same day a
    // fixed order, which the running balance depends on.
    explicit RawStatementReads(sqlite3* db)
        : m_customer(db, "SELECT * FROM customers WHERE id = ?1 AND shop_id = ?2 AND deleted_at IS NULL"),
          m_debtsBefore(db, ("SELECT amount FROM debts WHERE customer_id = ?1 AND " +
                             ledgerSql::countedDebt().toStdString() + " AND debt_date < ?2")
                                .c_str()),
          m_paymentsBefore(db, ("SELECT amount FROM payments WHERE customer_id = ?1 AND " +
                                ledgerSql::countedPayment().toStdString() + " AND payment_date < ?2")
                                   .c_str()),
          m_rows(db, QStringLiteral(R"(
SELECT debt_date AS day, created_at, id, amount AS debit, 0 AS credit,
       description AS note, number AS debt_number
FROM debts
WHERE customer_id = ?1 AND %1 AND debt_date BETWEEN ?2 AND ?3
UNION ALL
SELECT payment_date AS day, created_at, id, 0 AS debit, amount AS credit,
       note, NULL AS debt_number
FROM payments
WHERE customer_id = ?1 AND %2 AND payment_date BETWEEN ?2 AND ?3
ORDER BY day, created_at, id)")
                         .arg(ledgerSql::countedDebt(), ledgerSql::countedPayment())
                         .toUtf8()
                         .constData()) {}

    // Gives nullopt, without reading any debts or payments, when the customer is missing, deleted
    // or of another shop.
    std::optional<RawStatementData> run(const std::string& shop, const std::string& customer, const std::string& from,
                                        const std::string& to) {
        m_customer.text(1, customer).text(2, shop);
        const bool found = m_customer.step();
        RawStatementData s;
        // Has to come before the reset, after which the row can no longer be read.
        if (found) s.customer.copy(m_customer);
        m_customer.reset();
        if (!found) return std::nullopt;
        SaturatingSum given, taken;
        m_debtsBefore.text(1, customer).text(2, from);
        while (m_debtsBefore.step()) given.add(m_debtsBefore.col(0));
        m_debtsBefore.reset();
        m_paymentsBefore.text(1, customer).text(2, from);
        while (m_paymentsBefore.step()) taken.add(m_paymentsBefore.col(0));
        m_paymentsBefore.reset();
        // Debts of 300 and payments of 100 before the first day open the statement at 200; a debit
        // of 50 then gives 250 and a credit of 80 gives 170. The sums saturate instead of
        // overflowing.
        s.opening = saturatingSub(given.value(), taken.value());
        qint64 running = s.opening;
        m_rows.text(1, customer).text(2, from).text(3, to);
        while (m_rows.step()) {
            // The reference is only used within this pass, as the next emplace_back may move the
            // lines.
            RawStatementLine& line = s.lines.emplace_back();
            line.day = m_rows.colView(0);
            line.debit = m_rows.col(3);
            line.credit = m_rows.col(4);
            running = saturatingSub(saturatingAdd(running, line.debit), line.credit);
            line.balance = running;
            line.noted = !m_rows.colNull(5);
            line.note = m_rows.colView(5);
            line.debtNumber = m_rows.colOpt(6);
        }
        m_rows.reset();
        return s;
    }

private:
    RawStatement m_customer;
    RawStatement m_debtsBefore;
    RawStatement m_paymentsBefore;
    RawStatement m_rows;
};

// Whether the baseline's statement is the app's.
std::string statementDifference() {
    AppSide app(sharedLedger());
    const QString customer = QString::fromStdString(sharedLedger().statementCustomer);
    const std::optional<CustomerStatement> a =
        LocalReportRepository(app.dao).statement(customer, QDate(2000, 1, 1), sharedLedger().today).result();
    RawSide raw(sharedLedger());
    // The temporary reader is gone after this statement, which is fine because the lines returned
    // hold their own strings.
    const std::optional<RawStatementData> b =
        RawStatementReads(raw.db).run(sharedLedger().shopId, sharedLedger().statementCustomer,
                                      dayKey(QDate(2000, 1, 1)).toStdString(),
                                      dayKey(sharedLedger().today).toStdString());
    // Reached when at least one side found no customer: it counts as a difference only if the
    // other side did find one.
    if (!a || !b) return firstDifference({{"whether the customer is found", a.has_value() == b.has_value()}});
    bool rowsSame = size_t(a->rows.size()) == b->lines.size();
    for (size_t i = 0; rowsSame && i < b->lines.size(); ++i) {
        const StatementRow& x = a->rows[qsizetype(i)];
        const RawStatementLine& y = b->lines[i];
        // The note is compared both for being there and for its text, so NULL on one side and an
        // empty note on the other don't pass as equal.
        rowsSame = dayKey(x.day).toStdString() == y.day && x.debit == y.debit && x.credit == y.credit &&
                   x.balance == y.balance && x.note.has_value() == y.noted &&
                   x.note.value_or(QString()).toStdString() == y.note && x.debtNumber == y.debtNumber;
    }
    return firstDifference({{"the opening balance", a->opening == b->opening}, {"the rows", rowsSame}});
}

void BM_Statement_RawBaseline(benchmark::State& state) {
    // As with the year report, compared once per process and before any timing.
    static const std::string difference = statementDifference();
    if (!difference.empty()) {
        state.SkipWithError(difference.c_str());
        return;
    }
    RawSide raw(sharedLedger());
    RawStatementReads twin(raw.db);
    // The day keys are made once, outside the loop, so turning dates into text is not part of the
    // baseline's time.
    const std::string from = dayKey(QDate(2000, 1, 1)).toStdString();
    const std::string to = dayKey(sharedLedger().today).toStdString();
    for (auto _ : state) {
        auto s = twin.run(sharedLedger().shopId, sharedLedger().statementCustomer, from, to);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_Statement_RawBaseline)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// The ledger export's data (all customers, 20 000 debts, 20 000 payments and
// the debtors): a one-off action, measured for reference without a baseline.
void BM_ExportBundle(benchmark::State& state) {
    AppSide app(sharedLedger());
    LocalReportRepository repo(app.dao);
    for (auto _ : state) {
        ExportBundle b = repo.exportBundle().result();
        benchmark::DoNotOptimize(b);
    }
}
// Three fixed iterations keep this heavy export from being repeated until a minimum time is
// reached.
BENCHMARK(BM_ExportBundle)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
