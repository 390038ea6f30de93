#include "data/local/customer_list_query.h"

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "data/local/ledger_rows.h"
#include "data/local/ledger_sql.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <vector>

namespace borvik {

namespace {

// One customer's row of the list while it is built: what the order needs.
struct ListCandidate {
    QByteArray id;
    QByteArray name;  // as stored (UTF-8), compared the way SQLite compares text
    qint64 balance = 0;
    qint64 lastAt = 0;  // the latest creation instant of the customer and its live rows
    CustomerListItem item;  // filled by readListItem
};

constexpr qsizetype kCustomerListLimit = 500;

// The sort keys of every customer, each from one grouped pass over a
// customer index that covers it; only the keys the order and filter need
// are read. Cancelled debts count for the activity, not for the balance.
const QString kListDebtSums = ledgerSql::debtTotalsByCustomer();
const QString kListPaymentSums = ledgerSql::paymentTotalsByCustomer();
const QString kListDebtLastAt = QStringLiteral(
    "SELECT customer_id, MAX(created_at) FROM debts WHERE deleted_at IS NULL GROUP BY customer_id");
const QString kListPaymentLastAt = QStringLiteral(
    "SELECT customer_id, MAX(created_at) FROM payments WHERE deleted_at IS NULL GROUP BY customer_id");
// One listed customer in full (?1): its row with the sum, latest creation
// and latest day of its live debts and payments.
const QString kListRowOfOne =
    QStringLiteral(
        "SELECT c.*, d.total AS debt_total, d.last_at AS debt_last_at, d.last_day AS last_debt_day, "
        "p.total AS paid_total, p.last_at AS paid_last_at, p.last_day AS last_payment_day FROM customers c, "
        "(SELECT %1 AS total, MAX(created_at) AS last_at, MAX(debt_date) AS last_day FROM debts "
        "WHERE customer_id = ?1 AND deleted_at IS NULL) d, "
        "(SELECT %2 AS total, MAX(created_at) AS last_at, MAX(payment_date) AS last_day FROM payments "
        "WHERE customer_id = ?1 AND %3) p WHERE c.id = ?1")
        .arg(ledgerSql::sum(QStringLiteral("CASE WHEN %1 THEN amount ELSE 0 END").arg(ledgerSql::countedDebt())),
             ledgerSql::sum(QStringLiteral("amount")), ledgerSql::countedPayment());
// Up to this many candidates (as while a search is typed) each is read in
// full at once instead of the grouped passes.
constexpr size_t kListLookupLimit = 200;

// Reads the candidate's row and figures in full; its sort keys follow.
void readListItem(Connection& c, ListCandidate& candidate) {
    c.forEachRow(kListRowOfOne, {QString::fromUtf8(candidate.id)}, [&](const RowView& row) {
        CustomerListItem& item = candidate.item;
        item.customer = LedgerRows::customerFrom(row);
        const auto nullableInteger = [&](const char* name) { return row.optInteger(QString::fromLatin1(name)); };
        item.balance = saturatingSub(nullableInteger("debt_total").value_or(0),
                                     nullableInteger("paid_total").value_or(0));
        const qint64 created = row.integer("created_at");
        candidate.lastAt = std::max({created, nullableInteger("debt_last_at").value_or(created),
                                     nullableInteger("paid_last_at").value_or(created)});
        item.lastActivity = instantFromSeconds(candidate.lastAt);
        item.lastDebtDay = LedgerRows::dayOrNull(row.optText(QStringLiteral("last_debt_day")));
        item.lastPaymentDay = LedgerRows::dayOrNull(row.optText(QStringLiteral("last_payment_day")));
        candidate.balance = item.balance;
    });
}

// SQLite's BINARY order of text: the UTF-8 bytes, unsigned.
int compareBinary(const QByteArray& a, const QByteArray& b) {
    const int n = int(std::min(a.size(), b.size()));
    const int r = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (r != 0) return r;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// SQLite's NOCASE order: the same with ASCII letters folded, nothing else.
int compareNoCase(const QByteArray& a, const QByteArray& b) {
    const auto fold = [](char ch) {
        const auto u = static_cast<unsigned char>(ch);
        return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : unsigned(u);
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = fold(a[i]);
        const unsigned y = fold(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// By balance (largest first) or last activity (latest first), each then by
// name in code order; or by name ignoring ASCII case. Rows equal in all of
// that come by id, so that they keep their places from one run to the next.
bool listsBefore(const ListCandidate& a, const ListCandidate& b, CustomerSort sort) {
    int r = 0;
    switch (sort) {
    case CustomerSort::balance:
        r = a.balance != b.balance ? (a.balance > b.balance ? -1 : 1) : compareBinary(a.name, b.name);
        break;
    case CustomerSort::name: r = compareNoCase(a.name, b.name); break;
    case CustomerSort::lastActivity:
        r = a.lastAt != b.lastAt ? (a.lastAt > b.lastAt ? -1 : 1) : compareBinary(a.name, b.name);
        break;
    }
    return r != 0 ? r < 0 : compareBinary(a.id, b.id) < 0;
}

}  // namespace

QList<CustomerListItem> readCustomerList(Connection& c, const QString& shopId, CustomerFilter filter,
                                         const QString& search, CustomerSort sort) {
    // The customers that the filter and search let through, light columns only.
    SqlParams params{shopId};
    QStringList where{QStringLiteral("shop_id = ?1 AND deleted_at IS NULL"),
                      filter == CustomerFilter::archived ? QStringLiteral("is_archived = 1")
                                                         : QStringLiteral("is_archived = 0")};
    const QString needle = search.trimmed();
    if (!needle.isEmpty()) {
        params.emplace_back(ledgerSql::containsPattern(needle));
        where << QStringLiteral("(full_name LIKE ?2 ESCAPE '\\' OR phone LIKE ?2 ESCAPE '\\')");
    }
    std::vector<ListCandidate> candidates;
    QHash<QByteArray, qsizetype> byId;
    c.forEachRow(QStringLiteral("SELECT id, full_name, created_at FROM customers WHERE ") +
                     where.join(QStringLiteral(" AND ")),
                 params, [&](const RowView& row) {
                     ListCandidate candidate;
                     candidate.id = QByteArray(row.utf8(0).data(), row.utf8(0).size());
                     candidate.name = QByteArray(row.utf8(1).data(), row.utf8(1).size());
                     candidate.lastAt = row.integer(2);
                     byId.insert(candidate.id, qsizetype(candidates.size()));
                     candidates.push_back(std::move(candidate));
                 });
    if (candidates.empty()) return {};

    // A few candidates are read in full at once; many get only the keys
    // that order and filter them, and the 500 listed are read in full after.
    const bool readEach = candidates.size() <= kListLookupLimit;
    if (readEach) {
        for (ListCandidate& candidate : candidates) readListItem(c, candidate);
    } else {
        const auto pass = [&](const QString& sql, auto&& apply) {
            c.forEachRow(sql, {}, [&](const RowView& row) {
                const QUtf8StringView id = row.utf8(0);
                const auto it = byId.constFind(QByteArray::fromRawData(id.data(), id.size()));
                if (it != byId.cend() && !row.isNull(1)) apply(candidates[size_t(*it)], row.integer(1));
            });
        };
        if (sort == CustomerSort::balance || filter == CustomerFilter::debtors || filter == CustomerFilter::advance) {
            pass(kListDebtSums, [](ListCandidate& candidate, qint64 sum) { candidate.balance = sum; });
            pass(kListPaymentSums, [](ListCandidate& candidate, qint64 sum) {
                candidate.balance = saturatingSub(candidate.balance, sum);
            });
        }
        if (sort == CustomerSort::lastActivity) {
            const auto latest = [](ListCandidate& candidate, qint64 at) {
                candidate.lastAt = std::max(candidate.lastAt, at);
            };
            pass(kListDebtLastAt, latest);
            pass(kListPaymentLastAt, latest);
        }
    }

    std::vector<ListCandidate*> rows;
    rows.reserve(candidates.size());
    for (ListCandidate& candidate : candidates) {
        if (filter == CustomerFilter::debtors && candidate.balance <= 0) continue;
        if (filter == CustomerFilter::advance && candidate.balance >= 0) continue;
        rows.push_back(&candidate);
    }
    const auto top = rows.begin() + std::min<qsizetype>(kCustomerListLimit, qsizetype(rows.size()));
    std::partial_sort(rows.begin(), top, rows.end(), [sort](const ListCandidate* a, const ListCandidate* b) {
        return listsBefore(*a, *b, sort);
    });

    QList<CustomerListItem> out;
    out.reserve(top - rows.begin());
    for (auto it = rows.begin(); it != top; ++it) {
        if (!readEach) readListItem(c, **it);
        out.append(std::move((*it)->item));
    }
    return out;
}

}  // namespace borvik
