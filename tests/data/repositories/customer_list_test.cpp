/*
 * Checks the customers list of the ledger DAO against a reference query written out in full. SetUp
 * fills the tables with generated rows that have many ties, `expected` reads the list with one
 * plain statement, and the first test compares both row by row for a range of filters, searches
 * and sorts. The comparison by position works only because the generated names are unique, which
 * leaves one correct order. The other two tests empty the tables and use a few hand-made rows, for
 * literal search text and for the order of rows that tie in every sort key.
 */
#include "../ledger_test_support.h"

namespace borvik {
namespace {

// The customers list is built from grouped passes merged in memory (or, for a
// few listed customers, one look-up each). It must give exactly the rows of
// the single statement that defines the list, in the same order.
class CustomerListTest : public testing::LedgerFixture {
protected:
    // Every value is computed from the row number, so each run sees the same data. Names stay
    // unique because 7919 shares no factor with 1000, so i * 7919 modulo 1000 differs for every i
    // below 1000: row 1 is 'n919', row 2 is 'b838'. Customers are created at 900 to 1019, debts at
    // 1000 to 1049 and payments at 1000 to 1069, so the latest activity can come from any of the
    // three. Debts use 640 customer numbers for 620 customers, which leaves some without an owner.
    void SetUp() override {
        // 620 customers whose names are unique even ignoring case, starting
        // with 'Z', 'n' or 'b' so that code order and case-blind order differ;
        // some archived, some deleted, some of another shop, some without rows.
        exec(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 619)
INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, phone, is_archived, deleted_at)
SELECT printf('c%04d', i), CASE WHEN i % 29 = 0 THEN 'shop-2' ELSE 'shop-1' END, 900 + i % 120, 900,
       CASE i % 3 WHEN 0 THEN 'Z' WHEN 1 THEN 'n' ELSE 'b' END || printf('%03d', (i * 7919) % 1000),
       printf('+998%05d', i), CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END,
       CASE WHEN i % 23 = 0 THEN 5 END
FROM n)"));
        // Few distinct amounts and instants, so balances and activity tie
        // often; debts of every status, soft-deleted rows, rows of customers
        // that do not exist (c0620 and above).
        exec(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999)
INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, debt_date, status, deleted_at)
SELECT printf('d%04d', i), 'shop-1', 1000 + i % 50, 1000, printf('c%04d', (i * 37) % 640), (i % 5) * 100,
       (i % 5) * 100, date('2024-01-01', '+' || (i % 60) || ' days'),
       CASE i % 4 WHEN 0 THEN 'open' WHEN 1 THEN 'partial' WHEN 2 THEN 'closed' ELSE 'cancelled' END,
       CASE WHEN i % 13 = 0 THEN 7 END
FROM n)"));
        // 53 shares no factor with 640, so the 1500 payments reach each customer number two or
        // three times. Row 12 shows a payment without an owner: 12 * 53 = 636, and customers end
        // at c0619. Its amount is (12 % 7) * 50 = 250. Some amounts are 0, which moves the last
        // payment day without moving the balance.
        exec(QStringLiteral(R"(
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1499)
INSERT INTO payments (id, shop_id, created_at, updated_at, customer_id, amount, payment_date, deleted_at)
SELECT printf('p%04d', i), 'shop-1', 1000 + i % 70, 1000, printf('c%04d', (i * 53) % 640), (i % 7) * 50,
       date('2024-01-01', '+' || (i % 75) || ' days'), CASE WHEN i % 11 = 0 THEN 7 END
FROM n)"));
    }

    // The defining statement, read the plain way.
    QList<CustomerListItem> expected(CustomerFilter filter, const QString& search, CustomerSort sort) {
        // Parameters are numbered by position: ?1 is the shop, ?2 the search text if there is one,
        // and the limit comes last. Only the archived filter reads archived customers; debtors and
        // advance look among the others, as `all` does.
        SqlParams params{m_shop};
        QStringList inner{QStringLiteral("c.shop_id = ?1 AND c.deleted_at IS NULL"),
                          filter == CustomerFilter::archived ? QStringLiteral("c.is_archived = 1")
                                                             : QStringLiteral("c.is_archived = 0")};
        if (!search.trimmed().isEmpty()) {
            // The text as typed: its own "%", "_" and "!" are escaped.
            QString typed = search.trimmed();
            // The "!" must be doubled first. Done last, it would also double the marks just put
            // before "%" and "_": "5%!" has to become "5!%!!", where "!%" and "!!" each stand for
            // one plain character.
            typed.replace(QStringLiteral("!"), QStringLiteral("!!"))
                .replace(QStringLiteral("%"), QStringLiteral("!%"))
                .replace(QStringLiteral("_"), QStringLiteral("!_"));
            params.emplace_back(QStringLiteral("%") + typed + QStringLiteral("%"));
            inner << QStringLiteral("(c.full_name LIKE ?2 ESCAPE '!' OR c.phone LIKE ?2 ESCAPE '!')");
        }
        // Pushed after the optional search text, so its number is the size of the list: 2 without
        // a search, 3 with one. The statement below builds its LIMIT placeholder from that size.
        params.emplace_back(qint64(500));
        // Balance is a computed column, so its filter is applied around the inner select. A
        // customer whose balance is exactly 0 is neither a debtor nor in advance.
        const QString outer = filter == CustomerFilter::debtors   ? QStringLiteral(" WHERE balance > 0")
                              : filter == CustomerFilter::advance ? QStringLiteral(" WHERE balance < 0")
                                                                  : QString();
        // Balance and activity tie often in this data, and the name settles those ties in code
        // order. Only the sort by name ignores case.
        const QString order = sort == CustomerSort::balance ? QStringLiteral("balance DESC, full_name ASC")
                              : sort == CustomerSort::name  ? QStringLiteral("full_name COLLATE NOCASE ASC")
                                                            : QStringLiteral("last_activity DESC, full_name ASC");
        // The joins keep customers without debts or payments, whose missing sums count as 0.
        // SQLite's MAX with several arguments gives NULL if one of them is NULL, so missing times
        // fall back to created_at. Cancelled debts add nothing to the balance, yet still count for
        // the last activity and the last debt day; deleted rows count for neither. The .arg()
        // applies to the LIMIT piece alone, because a member call binds tighter than "+".
        const QString sql =
            QStringLiteral(
                "SELECT * FROM (SELECT c.*, COALESCE(d.total, 0) - COALESCE(p.total, 0) AS balance, "
                "MAX(c.created_at, COALESCE(d.last_at, c.created_at), COALESCE(p.last_at, c.created_at)) "
                "AS last_activity, d.last_day AS last_debt_day, p.last_day AS last_payment_day FROM customers c "
                "LEFT JOIN (SELECT customer_id, SUM(CASE WHEN status <> 'cancelled' THEN amount ELSE 0 END) AS total, "
                "MAX(created_at) AS last_at, MAX(debt_date) AS last_day FROM debts WHERE deleted_at IS NULL "
                "GROUP BY customer_id) d ON d.customer_id = c.id "
                "LEFT JOIN (SELECT customer_id, SUM(amount) AS total, MAX(created_at) AS last_at, "
                "MAX(payment_date) AS last_day FROM payments WHERE deleted_at IS NULL GROUP BY customer_id) p "
                "ON p.customer_id = c.id WHERE ") +
            inner.join(QStringLiteral(" AND ")) + QStringLiteral(")") + outer + QStringLiteral(" ORDER BY ") + order +
            QStringLiteral(" LIMIT ?%1").arg(params.size());
        return run([sql, params](Connection& c) {
            QList<CustomerListItem> out;
            c.forEachRow(sql, params, [&](const RowView& row) {
                CustomerListItem item;
                item.customer = LedgerRows::customerFrom(row);
                item.balance = row.integer("balance");
                item.lastActivity = QDateTime::fromSecsSinceEpoch(row.integer("last_activity"), Qt::UTC);
                // Without any debt the joined column is NULL and the day stays unset, unlike
                // last_activity, which has a value for every customer.
                item.lastDebtDay = LedgerRows::dayOrNull(row.optText(QStringLiteral("last_debt_day")));
                item.lastPaymentDay = LedgerRows::dayOrNull(row.optText(QStringLiteral("last_payment_day")));
                out.append(item);
            });
            return out;
        });
    }
};

TEST_F(CustomerListTest, givesTheRowsOfTheDefiningStatementInItsOrder) {
    struct Case {
        CustomerFilter filter;
        const char* search;
    };
    // Without a search every customer is a candidate (grouped passes); a
    // search leaves few (one look-up each) or many.
    const Case cases[] = {
        {CustomerFilter::all, ""},       {CustomerFilter::debtors, ""},    {CustomerFilter::advance, ""},
        {CustomerFilter::archived, ""},  {CustomerFilter::all, "  z1 "},   {CustomerFilter::debtors, "n"},
        {CustomerFilter::advance, "b"},  {CustomerFilter::all, "%"},       {CustomerFilter::all, "+99800"},
        {CustomerFilter::archived, "Z"}, {CustomerFilter::all, "nobody"},
    };
    // Sums the rows compared over all cases, so that the test cannot pass by comparing empty
    // lists.
    int compared = 0;
    for (const Case& test : cases) {
        for (const CustomerSort sort : {CustomerSort::balance, CustomerSort::name, CustomerSort::lastActivity}) {
            // The search goes to both sides as typed, with its outer spaces, so the list has to
            // trim "  z1 " itself. That search also needs a lower-case letter to find names
            // starting with 'Z'.
            const QString search = QString::fromUtf8(test.search);
            SCOPED_TRACE(::testing::Message() << "filter " << int(test.filter) << ", search '" << test.search
                                              << "', sort " << int(sort));
            const QList<CustomerListItem> want = expected(test.filter, search, sort);
            const QList<CustomerListItem> got =
                run([dao = m_dao, test, search, sort](Connection& c) { return dao->customerList(c, test.filter, search, sort); });
            // Must stop the test on a difference, since the loop indexes both lists by the size of
            // one.
            ASSERT_EQ(got.size(), want.size());
            for (qsizetype i = 0; i < got.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(got[i].customer.id, want[i].customer.id);
                EXPECT_EQ(got[i].customer.fullName, want[i].customer.fullName);
                EXPECT_EQ(got[i].customer.phone, want[i].customer.phone);
                EXPECT_EQ(got[i].customer.isArchived, want[i].customer.isArchived);
                EXPECT_EQ(got[i].customer.createdAt, want[i].customer.createdAt);
                EXPECT_EQ(got[i].balance, want[i].balance);
                EXPECT_EQ(got[i].lastActivity, want[i].lastActivity);
                EXPECT_EQ(got[i].lastDebtDay, want[i].lastDebtDay);
                EXPECT_EQ(got[i].lastPaymentDay, want[i].lastPaymentDay);
            }
            compared += int(got.size());
        }
    }
    // The data really exercises the list: full pages, and both kinds of balance.
    EXPECT_EQ(expected(CustomerFilter::all, {}, CustomerSort::name).size(), 500);
    EXPECT_GT(expected(CustomerFilter::advance, {}, CustomerSort::name).size(), 10);
    // The unfiltered list and the search "+99800", which matches every phone, give 500 rows for
    // each of three sorts, together 3000. Passing that mark needs rows from the other cases too.
    EXPECT_GT(compared, 3000);
}

TEST_F(CustomerListTest, searchMatchesTheTextAsTypedWithoutWildcards) {
    // Removes the generated rows, so the ids found below can only be the ones inserted here.
    exec(QStringLiteral("DELETE FROM customers; DELETE FROM debts; DELETE FROM payments"));
    exec(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name, phone) VALUES "
                        "('percent', 'shop-1', 5, 5, '50% chegirma', NULL), ('plain', 'shop-1', 5, 5, '500 Bozor', NULL), "
                        "('under', 'shop-1', 5, 5, 'Ali_Vali', NULL), ('letter', 'shop-1', 5, 5, 'AlixVali', NULL), "
                        "('slash', 'shop-1', 5, 5, 'Back\\slash', '+99890%'), "
                        "('alisher', 'shop-1', 5, 5, 'Алишер Ўткиров', NULL), ('oktam', 'shop-1', 5, 5, 'Ўктам', NULL)"));
    // Each pattern character has a neighbour that it would match as a wildcard: "0%" must not find
    // '500 Bozor', and "i_V" must not find 'AlixVali'. The phone ending in "%" shows that phones
    // are searched as well. SQLite's own LIKE ignores case for ASCII letters only, so the Cyrillic
    // cases hold only if the list folds case beyond that.
    const struct {
        const char* name;
        const char* search;
        QStringList ids;
    } cases[] = {
        {"percentAlone", "%", {"percent", "slash"}},
        {"percentAfterADigit", "0%", {"percent", "slash"}},
        {"underscoreAlone", "_", {"under"}},
        {"underscoreInAName", "i_V", {"under"}},
        {"backslash", "\\", {"slash"}},
        {"plainText", "ali", {"letter", "under"}},
        {"cyrillicLowerFindsUpper", "али", {"alisher"}},
        {"uzbekCyrillicLowerFindsUpper", "ўт", {"alisher"}},
        {"cyrillicUpperFindsLower", "ТКИР", {"alisher"}},
        {"uzbekLetterAtTheStart", "ўк", {"oktam"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        QStringList ids;
        for (const CustomerListItem& item : run([dao = m_dao, search = QString::fromUtf8(test.search)](Connection& c) {
                 return dao->customerList(c, CustomerFilter::all, search, CustomerSort::name);
             })) {
            ids << item.customer.id;
        }
        // The order is not the subject here, so the ids are sorted and the cases list theirs
        // alphabetically.
        ids.sort();
        EXPECT_EQ(ids, test.ids);
    }
}

TEST_F(CustomerListTest, rowsEqualInEverySortKeyComeById) {
    // The defining statement leaves such rows in any order; the list fixes
    // one, so that they keep their places when the list is read again.
    exec(QStringLiteral("DELETE FROM customers; DELETE FROM debts; DELETE FROM payments"));
    // Inserted in the order x3, x2, x1, so a list that merely returned rows as stored would fail.
    // With equal times and no debts or payments, only name and id can tell the rows apart.
    exec(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) VALUES "
                        "('x3', 'shop-1', 5, 5, 'Ali'), ('x2', 'shop-1', 5, 5, 'ali'), ('x1', 'shop-1', 5, 5, 'Ali')"));
    // For balance and activity the name decides first: the two 'Ali' rows come by id, then 'ali'.
    // For the name sort all three are equal, so the id alone gives x1, x2, x3.
    const struct {
        CustomerSort sort;
        QStringList ids;
    } cases[] = {
        {CustomerSort::balance, {"x1", "x3", "x2"}},       // 'A' before 'a' in code order
        {CustomerSort::lastActivity, {"x1", "x3", "x2"}},
        {CustomerSort::name, {"x1", "x2", "x3"}},          // all three equal ignoring case
    };
    for (const auto& test : cases) {
        QStringList ids;
        for (const CustomerListItem& item : run(
                 [dao = m_dao, sort = test.sort](Connection& c) { return dao->customerList(c, CustomerFilter::all, {}, sort); })) {
            ids << item.customer.id;
        }
        EXPECT_EQ(ids, test.ids) << int(test.sort);
    }
}

}  // namespace
}  // namespace borvik
