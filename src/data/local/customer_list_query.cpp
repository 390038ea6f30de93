#include "data/local/customer_list_query.h"

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/clock.h"
#include "data/local/id_index.h"
#include "data/local/ledger_rows.h"
#include "data/local/ledger_sql.h"


#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>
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
};

constexpr qsizetype kCustomerListLimit = 500;

// The listed customers in full, for the ids in the JSON array ?1: each row
// with its maintained totals, in one statement.
const QString kListRowsOf = QStringLiteral(
    "SELECT c.*, t.debt_total, t.paid_total, t.debt_last_at, t.paid_last_at, t.last_debt_day, t.last_payment_day "
    "FROM customers c LEFT JOIN customer_totals t ON t.customer_id = c.id "
    "WHERE c.id IN (SELECT value FROM json_each(?1))");

// The latest creation instant of the customer and its live rows.
qint64 lastActivityOf(qint64 created, std::optional<qint64> debtLastAt, std::optional<qint64> paidLastAt) {
    return std::max({created, debtLastAt.value_or(created), paidLastAt.value_or(created)});
}

// A listed customer's row and figures in full.
CustomerListItem listItemFrom(const RowView& row) {
    CustomerListItem item;
    item.customer = LedgerRows::customerFrom(row);
    const auto nullableInteger = [&](const char* name) { return row.optInteger(QString::fromLatin1(name)); };
    item.balance =
        saturatingSub(nullableInteger("debt_total").value_or(0), nullableInteger("paid_total").value_or(0));
    item.lastActivity = instantFromSeconds(
        lastActivityOf(row.integer("created_at"), nullableInteger("debt_last_at"), nullableInteger("paid_last_at")));
    item.lastDebtDay = LedgerRows::dayOrNull(row.optText(QStringLiteral("last_debt_day")));
    item.lastPaymentDay = LedgerRows::dayOrNull(row.optText(QStringLiteral("last_payment_day")));
    return item;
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
    // The customers that the filter and search let through, with the keys
    // that order and filter them from their maintained totals.
    SqlParams params{shopId};
    QStringList where{QStringLiteral("c.shop_id = ?1 AND c.deleted_at IS NULL"),
                      filter == CustomerFilter::archived ? QStringLiteral("c.is_archived = 1")
                                                         : QStringLiteral("c.is_archived = 0")};
    const QString needle = search.trimmed();
    if (!needle.isEmpty()) {
        // LIKE already ignores the case of ASCII letters; only a search with
        // other letters ("али", "ўт") pays for folding every name.
        const bool ascii = std::all_of(needle.begin(), needle.end(), [](QChar ch) { return ch.unicode() < 0x80; });
        params.emplace_back(ledgerSql::containsPattern(ascii ? needle : needle.toCaseFolded()));
        where << (ascii ? QStringLiteral("(c.full_name LIKE ?2 ESCAPE '\\' OR c.phone LIKE ?2 ESCAPE '\\')")
                        : QStringLiteral("(ledger_fold(c.full_name) LIKE ?2 ESCAPE '\\' OR c.phone LIKE ?2 ESCAPE '\\')"));
    }
    // The totals first, every customer's in one pass; then the customers the
    // filter and search let through, matched against them in memory.
    struct Totals {
        qint64 debts = 0, paid = 0;
        std::optional<qint64> debtLastAt, paidLastAt;
    };
    IdIndex<Totals> totals;
    c.forEachRow(QStringLiteral("SELECT customer_id, debt_total, paid_total, debt_last_at, paid_last_at "
                                "FROM customer_totals"),
                 {}, [&](const RowView& row) {
                     const auto optional = [&](int i) {
                         return row.isNull(i) ? std::nullopt : std::optional<qint64>(row.integer(i));
                     };
                     totals.add(utf8At(row, 0), {row.integer(1), row.integer(2), optional(3), optional(4)});
                 });
    totals.seal();
    std::vector<ListCandidate> candidates;
    c.forEachRow(QStringLiteral("SELECT c.id, c.full_name, c.created_at FROM customers c WHERE ") +
                     where.join(QStringLiteral(" AND ")),
                 params, [&](const RowView& row) {
                     const std::string_view id = utf8At(row, 0);
                     const Totals* t = totals.find(id);
                     const qint64 balance = t ? saturatingSub(t->debts, t->paid) : 0;
                     if (filter == CustomerFilter::debtors && balance <= 0) return;
                     if (filter == CustomerFilter::advance && balance >= 0) return;
                     ListCandidate candidate;
                     candidate.id = QByteArray(id.data(), qsizetype(id.size()));
                     candidate.name = QByteArray(row.utf8(1).data(), row.utf8(1).size());
                     candidate.balance = balance;
                     candidate.lastAt = lastActivityOf(row.integer(2), t ? t->debtLastAt : std::nullopt,
                                                       t ? t->paidLastAt : std::nullopt);
                     candidates.push_back(std::move(candidate));
                 });
    if (candidates.empty()) return {};

    std::vector<ListCandidate*> rows;
    rows.reserve(candidates.size());
    for (ListCandidate& candidate : candidates) rows.push_back(&candidate);
    const auto top = rows.begin() + std::min<qsizetype>(kCustomerListLimit, qsizetype(rows.size()));
    std::partial_sort(rows.begin(), top, rows.end(), [sort](const ListCandidate* a, const ListCandidate* b) {
        return listsBefore(*a, *b, sort);
    });

    // The listed ones read in one statement, put back in the list's order.
    QJsonArray ids;
    QHash<QString, qsizetype> place;
    for (auto it = rows.begin(); it != top; ++it) {
        const QString id = QString::fromUtf8((*it)->id);
        place.insert(id, ids.size());
        ids.append(id);
    }
    std::vector<std::optional<CustomerListItem>> found(size_t(ids.size()));
    c.forEachRow(kListRowsOf, {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact))},
                 [&](const RowView& row) {
                     CustomerListItem item = listItemFrom(row);
                     const auto at = place.constFind(item.customer.id);
                     if (at != place.cend()) found[size_t(*at)] = std::move(item);
                 });
    QList<CustomerListItem> out;
    out.reserve(ids.size());
    for (std::optional<CustomerListItem>& item : found) {
        if (item) out.append(std::move(*item));
    }
    return out;
}

}  // namespace borvik
