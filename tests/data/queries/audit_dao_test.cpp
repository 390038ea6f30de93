/*
 * Exercises how audit log rows are filtered, ordered, capped and turned into entries. Tests insert
 * raw rows at chosen ages before a fixed moment, then read them through a watch on the DAO, and
 * one test checks the generated SQL and its parameters directly. The rest cover damaged payloads,
 * the customer name attached to an entry, and a live watch that has to rerun when the tables
 * behind it change.
 */
#include <gtest/gtest.h>

#include "core/utils/clock.h"
#include "data/local/audit_dao.h"
#include "sql_ledger.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

class AuditDaoTest : public ::testing::Test {
protected:
    // Declared before clock, which is built from it: members initialise in this order. Row ages
    // and the expected cutoffs are both measured from this moment.
    const QDateTime now = QDateTime(QDate(2024, 6, 15), QTime(9, 0), Qt::UTC);
    FixedClock clock{now};
    SqlLedger f;
    int n = 0;

    // Adds one row whose created_at and updated_at both lie secondsAgo before now; ?3 is bound
    // once and used for both. The counter n keeps the ids distinct within a test.
    void entry(const QString& type, const QString& action, qint64 secondsAgo,
               const SqlValue& oldData = {}, const SqlValue& newData = {},
               const QString& shopId = QStringLiteral("shop-1")) {
        f.exec(QStringLiteral("INSERT INTO audit_logs (id, shop_id, created_at, updated_at, user_id, entity_type, "
                              "entity_id, action, old_data, new_data) VALUES (?1, ?2, ?3, ?3, 'u', ?4, 'e', ?5, ?6, ?7)"),
               {SqlLedger::pad(QStringLiteral("a%1").arg(++n)), shopId, now.toSecsSinceEpoch() - secondsAgo,
                type, action, oldData, newData});
    }

    // Waits for the first value or an error. On an error it records a failure and returns an empty
    // list, so callers check the size before they index.
    QList<AuditEntry> read(const AuditFilter& filter) {
        auto w = AuditDao(*f.db, QStringLiteral("shop-1")).watch(filter);
        EXPECT_TRUE(waitUntil([&] { return w->hasValue() || w->error(); }));
        return w->hasValue() ? w->value() : QList<AuditEntry>{};
    }
};

TEST_F(AuditDaoTest, filtersByKindAliasesAndAgeWithinTheShop) {
    entry(QStringLiteral("debt"), QStringLiteral("update"), 60);
    entry(QStringLiteral("debt_items"), QStringLiteral("create"), 120);
    entry(QStringLiteral("debt_installments"), QStringLiteral("update"), 180,  // a sync note
          {}, QStringLiteral(R"({"sync":"role_forbidden_undone"})"));
    entry(QStringLiteral("payments"), QStringLiteral("delete"), 29 * 86400);
    // One hour past the 30-day cutoff, while the row above is a day inside it.
    entry(QStringLiteral("customer"), QStringLiteral("restore"), 30 * 86400 + 3600);
    entry(QStringLiteral("debt"), QStringLiteral("update"), 10, {}, {}, QStringLiteral("shop-2"));

    EXPECT_EQ(read(AuditFilter()).size(), 5);
    // The debt kind takes in both debt and debt_items, but not debt_installments, which leaves two
    // of the five rows.
    const auto debts = read(AuditFilter(AuditEntity::debt, std::nullopt));
    ASSERT_EQ(debts.size(), 2);
    EXPECT_EQ(debts[0].action, AuditAction::update);
    EXPECT_EQ(debts[1].action, AuditAction::create);
    // Asking for the kind other finds nothing, although the debt_installments row reads back as
    // other below.
    EXPECT_TRUE(read(AuditFilter(AuditEntity::other, std::nullopt)).isEmpty());
    const auto recent = read(AuditFilter(std::nullopt, 30));
    ASSERT_EQ(recent.size(), 4);  // 30 days and an hour ago is out, 29 days ago is in
    EXPECT_EQ(recent[3].action, AuditAction::remove);
    EXPECT_TRUE(recent[2].isSyncNote());
    EXPECT_EQ(recent[2].entity, AuditEntity::other);
    EXPECT_EQ(read(AuditFilter(std::nullopt, std::nullopt)).last().action, AuditAction::restore);
}

TEST_F(AuditDaoTest, statementNumbersItsParametersInOrder) {
    const auto q = AuditDao::queryFor(QStringLiteral("s"), AuditFilter(AuditEntity::payment, 30), now);
    // Numbering follows the clauses: the shop is ?1, the three stored names for payments ?2 to ?4,
    // the cutoff ?5 and the limit ?6. The values must be in that same order, which the two index
    // checks below pin down.
    EXPECT_EQ(q.sql, QStringLiteral("SELECT * FROM audit_logs WHERE shop_id = ?1 AND entity_type IN (?2, ?3, ?4) "
                                    "AND created_at >= ?5 ORDER BY created_at DESC, rowid DESC LIMIT ?6"));
    ASSERT_EQ(q.params.size(), 6u);
    EXPECT_EQ(q.params[4].toInteger(), now.toSecsSinceEpoch() - 30 * 86400);
    EXPECT_EQ(q.params[5].toInteger(), 100);
}

TEST_F(AuditDaoTest, sameSecondEntriesComeLatestInsertFirstAndTheLimitIsHundred) {
    for (int i = 0; i < 105; ++i) {
        // All 105 rows share one second, so created_at cannot order them. Only the last insert is
        // a create; finding it first shows that the rowid decides ties, and the limit then drops
        // the five earliest inserts.
        entry(QStringLiteral("customer"), i == 104 ? QStringLiteral("create") : QStringLiteral("update"), 5);
    }
    const auto all = read(AuditFilter());
    ASSERT_EQ(all.size(), 100);
    EXPECT_EQ(all[0].action, AuditAction::create);
}

TEST_F(AuditDaoTest, payloadsThatAreNotObjectsReadAsEmptyMaps) {
    entry(QStringLiteral("customer"), QStringLiteral("update"), 1, QStringLiteral("[1,2]"), QStringLiteral(""));
    // Neither broken JSON nor valid JSON that is an array or a bare string may fail the read; such
    // a payload becomes an empty map.
    entry(QStringLiteral("customer"), QStringLiteral("update"), 2, QStringLiteral("{not json"), SqlValue());
    entry(QStringLiteral("customer"), QStringLiteral("update"), 3, QStringLiteral("\"text\""),
          QStringLiteral(R"({"phone":"+998","note":null})"));
    const auto all = read(AuditFilter());
    ASSERT_EQ(all.size(), 3);
    EXPECT_TRUE(all[0].before.empty());
    EXPECT_TRUE(all[0].after.empty());
    EXPECT_TRUE(all[1].before.empty());
    EXPECT_TRUE(all[1].changedKeys().isEmpty());
    // With nothing before, both keys of the new data count as changed, the null note included.
    // They come back sorted, not in payload order.
    EXPECT_EQ(all[2].changedKeys(), (QStringList{"note", "phone"}));
    EXPECT_EQ(all[2].userId, QStringLiteral("u"));
}

TEST_F(AuditDaoTest, entriesNameTheirCustomerAsTheLedgerNamesThemNow) {
    const QString ali = SqlLedger::pad(QStringLiteral("ali"));
    f.customer({QStringLiteral("ali"), QStringLiteral("Ali Valiyev")});
    // Braced initialisers are evaluated left to right, so ++n has run before n is added to the
    // time. Later calls therefore get later seconds and a fixed order.
    const auto logged = [&](const QString& type, const QString& entityId, const QString& newData) {
        f.exec(QStringLiteral("INSERT INTO audit_logs (id, shop_id, created_at, updated_at, user_id, entity_type, "
                              "entity_id, action, new_data) VALUES (?1, 'shop-1', ?2, ?2, 'u', ?3, ?4, 'create', ?5)"),
               {SqlLedger::pad(QStringLiteral("a%1").arg(++n)), now.toSecsSinceEpoch() - 100 + n, type, entityId,
                newData});
    };
    logged(QStringLiteral("customer"), ali, QStringLiteral(R"({"full_name":"Ali"})"));
    logged(QStringLiteral("debt"), QStringLiteral("d1"), QStringLiteral(R"({"customer_id":"%1"})").arg(ali));
    logged(QStringLiteral("payments"), QStringLiteral("p1"), QStringLiteral(R"({"customer_id":"%1"})").arg(ali));
    // No customer row has this id, so the name falls back to the full_name in the payload.
    logged(QStringLiteral("customer"), QStringLiteral("gone"), QStringLiteral(R"({"full_name":"Soli"})"));
    logged(QStringLiteral("cash_orders"), QStringLiteral("o1"), QStringLiteral(R"({"customer_id":"%1"})").arg(ali));
    logged(QStringLiteral("debt"), QStringLiteral("d2"), QStringLiteral(R"({"customer_id":7})"));

    auto w = AuditDao(*f.db, QStringLiteral("shop-1")).watch(AuditFilter());
    ASSERT_TRUE(waitUntil([&] { return w->hasValue(); }));
    const auto names = [&] {
        QStringList out;  // oldest first
        for (const AuditEntry& e : w->value()) out.prepend(e.customerName.value_or(QStringLiteral("-")));
        return out;
    };
    // The first entry shows the ledger's Ali Valiyev and not the logged Ali. Debts and payments
    // find him through customer_id in their payload; a cash order does not, nor does a customer_id
    // that is a number.
    EXPECT_EQ(names(), (QStringList{"Ali Valiyev", "Ali Valiyev", "Ali Valiyev", "Soli", "-", "-"}));
    // Only customers is written here, so the watch has to follow that table as well as audit_logs.
    f.exec(QStringLiteral("UPDATE customers SET full_name = 'Ali Karimov' WHERE id = ?1"), {ali});
    EXPECT_TRUE(waitUntil([&] { return names().first() == QLatin1String("Ali Karimov"); })) << "a rename shows";
}

TEST_F(AuditDaoTest, watchRerunsAfterAnAuditWriteWithTheSameCutoff) {
    auto w = AuditDao(*f.db, QStringLiteral("shop-1")).watch(AuditFilter(std::nullopt, 1));
    ASSERT_TRUE(waitUntil([&] { return w->hasValue(); }));
    EXPECT_TRUE(w->value().isEmpty());
    // Zero seconds old, so well inside the one-day cutoff the watch began with.
    entry(QStringLiteral("debt"), QStringLiteral("create"), 0);
    ASSERT_TRUE(waitUntil([&] { return w->hasValue() && w->value().size() == 1; }));
}

}  // namespace
