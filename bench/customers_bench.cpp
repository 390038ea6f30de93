// The customers list (all customers, by balance) on a generated ledger,
// against the plain reads that give the same rows.

#include "ledger_bench_support.h"

#include <cstring>

using namespace borvik;
using namespace borvik::bench;

namespace {

// Reads the list on the worker and waits for it. The DAO handle and the filter are copied into the
// job. The order is fixed to balance, the one order the baseline reproduces.
QList<CustomerListItem> appCustomerList(AppSide& app, CustomerFilter filter) {
    return app.db
        ->read([dao = app.dao, filter](Connection& c) {
            return dao->customerList(c, filter, QString(), CustomerSort::balance);
        })
        .result();
}

void BM_CustomersList(benchmark::State& state) {
    AppSide app(sharedLedger());
    // The benchmark's argument is the filter's enum value as an int, cast back here.
    const auto filter = CustomerFilter(state.range(0));
    for (auto _ : state) {
        auto rows = appCustomerList(app, filter);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_CustomersList)->Arg(int(CustomerFilter::all))->Arg(int(CustomerFilter::debtors))
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

// One listed customer: its whole row with its totals, and the figures the
// list shows.
struct RawListRow {
    RawRow row;
    std::string_view id, name, lastDebtDay, lastPaymentDay;  // in `row`
    qint64 balance = 0;
    qint64 lastAt = 0;
};

// The reads of readCustomerList (customer_list_query.cpp) with the C API:
// every customer's maintained totals in one pass, the shop's unarchived
// live customers' ids, names and creation instants matched against them in
// memory, the first 500 by balance (then name, then id, as bytes) kept, and
// only those read in full by the app's own statement. The statements stay
// prepared, as in the app's statement cache.
class RawCustomerList {
public:
    explicit RawCustomerList(sqlite3* db)
        : m_totals(db, "SELECT customer_id, debt_total, paid_total, debt_last_at, paid_last_at FROM customer_totals"),
          m_customers(db, "SELECT c.id, c.full_name, c.created_at FROM customers c "
                          "WHERE c.shop_id = ?1 AND c.deleted_at IS NULL AND c.is_archived = 0"),
          m_rows(db, "SELECT c.*, t.debt_total, t.paid_total, t.debt_last_at, t.paid_last_at, t.last_debt_day, "
                     "t.last_payment_day FROM customers c LEFT JOIN customer_totals t ON t.customer_id = c.id "
                     "WHERE c.id IN (SELECT value FROM json_each(?1))") {
        // Positions are looked up by name because c.* takes as many columns as the table has,
        // which shifts the totals after it when a column is added.
        m_at.id = m_rows.columnIndex("id");
        m_at.name = m_rows.columnIndex("full_name");
        m_at.created = m_rows.columnIndex("created_at");
        m_at.debts = m_rows.columnIndex("debt_total");
        m_at.paid = m_rows.columnIndex("paid_total");
        m_at.debtLastAt = m_rows.columnIndex("debt_last_at");
        m_at.paidLastAt = m_rows.columnIndex("paid_last_at");
        m_at.lastDebtDay = m_rows.columnIndex("last_debt_day");
        m_at.lastPaymentDay = m_rows.columnIndex("last_payment_day");
    }

    std::vector<RawListRow> run(const std::string& shop, bool debtorsOnly) {
        struct Totals {
            qint64 debts = 0, paid = 0;
            std::optional<qint64> debtLastAt, paidLastAt;
        };
        // Filled, sealed, and then searched. The totals statement has no shop condition; totals of
        // other shops are left out because lookups come from this shop's customers.
        IdIndex<Totals> totals;
        while (m_totals.step()) {
            totals.add(m_totals.colView(0), {m_totals.col(1), m_totals.col(2), m_totals.colOpt(3), m_totals.colOpt(4)});
        }
        m_totals.reset();
        totals.seal();

        // Each candidate's id and name as bytes in one buffer.
        struct Candidate {
            // Offsets and not views, because `bytes` moves in memory as it grows. For a first
            // customer with an id of 36 bytes and a name of 10, the id is at 0, the name at 36,
            // and the next id at 46.
            qint64 balance, lastAt;
            size_t id, idSize, name, nameSize;
        };
        std::vector<Candidate> candidates;
        std::string bytes;
        m_customers.text(1, shop);
        while (m_customers.step()) {
            const std::string_view id = m_customers.colView(0);
            const Totals* t = totals.find(id);
            // A customer without a totals row owes 0 and so is no debtor. saturatingSub stops at
            // the limits of the type where a plain subtraction would overflow.
            const qint64 balance = t ? saturatingSub(t->debts, t->paid) : 0;
            if (debtorsOnly && balance <= 0) continue;
            const qint64 created = m_customers.col(2);
            const std::string_view name = m_customers.colView(1);
            // The offsets come from the buffer's size before this customer is added, so this push
            // has to stay ahead of the two appends.
            candidates.push_back({balance, lastAt(created, t ? t->debtLastAt : std::nullopt, t ? t->paidLastAt : std::nullopt),
                                  bytes.size(), id.size(), bytes.size() + id.size(), name.size()});
            bytes.append(id);
            bytes.append(name);
        }
        m_customers.reset();

        const auto view = [&](size_t from, size_t size) { return std::string_view(bytes).substr(from, size); };
        // Pointers and views are taken from here on, when neither `candidates` nor `bytes` grows
        // any more. Sorting pointers also avoids moving whole records.
        std::vector<const Candidate*> order;
        order.reserve(candidates.size());
        for (const Candidate& c : candidates) order.push_back(&c);
        const size_t n = std::min<size_t>(500, order.size());
        // Puts the first n in order and leaves the rest unordered, which is cheaper than a full
        // sort of a long list. The id as last key settles ties, so the cut at 500 falls at the
        // same customer each time. Balances 900, 900 and 400 named B, A and C come out as A, B, C.
        std::partial_sort(order.begin(), order.begin() + ptrdiff_t(n), order.end(),
                          [&](const Candidate* a, const Candidate* b) {
                              if (a->balance != b->balance) return a->balance > b->balance;
                              const int byName = view(a->name, a->nameSize).compare(view(b->name, b->nameSize));
                              if (byName != 0) return byName < 0;
                              return view(a->id, a->idSize) < view(b->id, b->idSize);
                          });

        std::vector<std::string_view> ids;
        // The IN query promises no order, so each id keeps its rank here and its row is written
        // straight to that slot.
        IdIndex<size_t> place;
        for (size_t i = 0; i < n; ++i) {
            ids.push_back(view(order[i]->id, order[i]->idSize));
            place.add(ids.back(), i);
        }
        place.seal();
        std::vector<RawListRow> out(n);
        // With no candidates the third statement is not run at all.
        if (n == 0) return out;
        m_rows.text(1, rawJsonArray(ids));
        while (m_rows.step()) {
            const size_t* at = place.find(m_rows.colView(m_at.id));
            if (!at) continue;
            RawListRow& r = out[*at];
            // Copied before the views below are set: they must refer to the kept row, as SQLite's
            // own column buffers are lost on the next step.
            r.row.copy(m_rows);
            r.id = r.row.texts[size_t(m_at.id)];
            r.name = r.row.texts[size_t(m_at.name)];
            r.lastDebtDay = r.row.texts[size_t(m_at.lastDebtDay)];
            r.lastPaymentDay = r.row.texts[size_t(m_at.lastPaymentDay)];
            r.balance = saturatingSub(m_rows.col(m_at.debts), m_rows.col(m_at.paid));
            r.lastAt = lastAt(m_rows.col(m_at.created), m_rows.colOpt(m_at.debtLastAt), m_rows.colOpt(m_at.paidLastAt));
        }
        m_rows.reset();
        return out;
    }

private:
    // The latest of creation, last debt and last payment. A missing instant falls back to the
    // creation time and so cannot win: created 100, debt 250 and no payment give 250.
    static qint64 lastAt(qint64 created, std::optional<qint64> debtLastAt, std::optional<qint64> paidLastAt) {
        return std::max({created, debtLastAt.value_or(created), paidLastAt.value_or(created)});
    }

    RawStatement m_totals;
    RawStatement m_customers;
    RawStatement m_rows;
    // Column positions in m_rows, filled in the constructor's body once that statement is
    // prepared.
    struct {
        int id, name, created, debts, paid, debtLastAt, paidLastAt, lastDebtDay, lastPaymentDay;
    } m_at{};
};

// A missing day becomes an empty string, so it can be compared with the text of the raw row.
std::string dayText(const std::optional<QDate>& day) { return day ? dayKey(*day).toStdString() : std::string(); }

// Whether the baseline lists the rows the app lists, in its order, with its figures.
std::string customerListDifference(CustomerFilter filter) {
    AppSide app(sharedLedger());
    const QList<CustomerListItem> listed = appCustomerList(app, filter);
    // Declared before the twin, so the twin's statements are gone by the time the connection is.
    RawSide raw(sharedLedger());
    RawCustomerList twin(raw.db);
    const std::vector<RawListRow> rows = twin.run(sharedLedger().shopId, filter == CustomerFilter::debtors);
    // Settled first, so that the loop can index both lists with one counter.
    if (size_t(listed.size()) != rows.size()) return firstDifference({{"the number of rows", false}});
    for (size_t i = 0; i < rows.size(); ++i) {
        const CustomerListItem& a = listed[qsizetype(i)];
        const RawListRow& b = rows[i];
        // Stops at the first row that differs and names the figure; rows are paired by position,
        // so a different order shows as a wrong id.
        const std::string difference = firstDifference({
            {"a row's id", a.customer.id.toStdString() == b.id},
            {"a row's name", a.customer.fullName.toStdString() == b.name},
            {"a row's balance", a.balance == b.balance},
            {"a row's last activity", a.lastActivity.toSecsSinceEpoch() == b.lastAt},
            {"a row's last debt day", dayText(a.lastDebtDay) == b.lastDebtDay},
            {"a row's last payment day", dayText(a.lastPaymentDay) == b.lastPaymentDay},
        });
        if (!difference.empty()) return difference;
    }
    return {};
}

void BM_CustomersList_RawBaseline(benchmark::State& state) {
    const auto filter = CustomerFilter(state.range(0));
    // Each filter is compared with the app once per process, however often the library calls this
    // function. The map also keeps the message in place for the skip below.
    static std::map<int, std::string> checked;
    if (!checked.count(int(filter))) checked[int(filter)] = customerListDifference(filter);
    if (!checked[int(filter)].empty()) {
        state.SkipWithError(checked[int(filter)].c_str());
        return;
    }
    RawSide raw(sharedLedger());
    // The three statements are prepared here, outside the loop; a pass pays for the reads, the
    // matching, the sort and the copies.
    RawCustomerList twin(raw.db);
    const bool debtorsOnly = filter == CustomerFilter::debtors;
    for (auto _ : state) {
        auto rows = twin.run(sharedLedger().shopId, debtorsOnly);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_CustomersList_RawBaseline)->Arg(int(CustomerFilter::all))->Arg(int(CustomerFilter::debtors))
    ->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return runBenchmarks(argc, argv); }
