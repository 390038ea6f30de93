// What the outbox keeps beside a change: the row the change was made from,
// only until the change's entry is written, and the change's author, whose
// session alone sends it.

#include "../ledger_test_support.h"

#include "data/backup/shop_rows.h"
#include "data/local/schema.h"

#include <sqlite3.h>

namespace borvik::testing {
namespace {

class SyncOutboxRows : public LedgerFixture {
protected:
    SyncQueueDao m_queue{m_db};

    // Everything as the service holds it: no entry left, every row synced.
    void settleAll() {
        run([](Connection& c) {
            c.exec(QStringLiteral("DELETE FROM sync_queue"));
            for (const char* table : {"customers", "debts", "debt_installments", "payments"}) {
                c.exec(QStringLiteral("UPDATE \"%1\" SET is_synced = 1").arg(QLatin1String(table)));
            }
        });
    }
    qint64 keptBaseRows() { return scalar(QStringLiteral("SELECT COUNT(*) FROM sync_base_rows")); }
    void signIn(const QString& user, UserRole role) {
        await(m_db.transaction([queue = m_queue, user, role](Connection& c) { queue.setAuthor(c, user, role); }));
    }
    QString authorOf(const QString& id) {
        return text(QStringLiteral("SELECT ifnull(author_id, '-') || ' ' || ifnull(author_role, '-') FROM sync_queue "
                                   "WHERE entity_id = ?1"),
                    {id});
    }
};

// A payment spreads over a synced debt without queuing it: nothing of the
// debt is kept. An edit of the debt after it keeps the debt as it stood, and
// its entry takes that row as its base, so nothing stays kept.
TEST_F(SyncOutboxRows, aBaseRowLivesOnlyUntilItsEntryIsWritten) {
    const Customer customer = addCustomer();
    const Debt debt = addDebt(customer.id, 100000, QDate(2024, 3, 1));
    settleAll();

    pay(customer.id, 40000, QDate(2024, 3, 10));
    EXPECT_EQ(debtRow(debt.id).status, QStringLiteral("partial"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE entity_id = ?1"), {debt.id}), 0);
    EXPECT_EQ(keptBaseRows(), 0);

    tick();
    DebtRepository::DebtChanges changes;
    changes.description = QStringLiteral("rice");
    await(m_debts.update(debt.id, changes));
    EXPECT_EQ(keptBaseRows(), 0);
    const std::optional<PendingChange> entry =
        run([this, id = debt.id](Connection& c) { return m_queue.queuedEntry(c, QStringLiteral("debts"), id); });
    ASSERT_TRUE(entry && entry->baseRow);
    EXPECT_TRUE((*entry->baseRow)["description"].is_null());
    // The spread's own values are no change of the user's.
    EXPECT_EQ((*entry->baseRow)["status"], "partial");
}

// A row kept by an older version past its transaction goes with its shop
// and never into another shop's keeping.
TEST_F(SyncOutboxRows, aKeptRowBelongsToItsShop) {
    exec(QStringLiteral("INSERT INTO sync_base_rows (table_name, entity_id, shop_id, row) VALUES "
                        "('customers', 'a', 'shop-1', '{}'), ('customers', 'b', 'shop-2', '{}')"));
    run([](Connection& c) { backup::removeShop(c, QStringLiteral("shop-1")); });
    EXPECT_EQ(text(QStringLiteral("SELECT group_concat(entity_id) FROM sync_base_rows")), QStringLiteral("b"));
}

// The entry is written under whoever is signed in; a seller's rewrite of the
// owner's entry leaves it the owner's (it may hold what only the owner may
// do), an owner's rewrite of a seller's makes it the owner's; a session
// sends only its own, and a child waits behind another user's parent.
TEST_F(SyncOutboxRows, anEntryIsItsAuthorsAndOnlyItsAuthorSendsIt) {
    signIn(QStringLiteral("owner"), UserRole::owner);
    Customer ali = addCustomer(QStringLiteral("Ali"));
    signIn(QStringLiteral("seller"), UserRole::seller);
    Customer vali = addCustomer(QStringLiteral("Vali"));
    const Debt debt = addDebt(ali.id, 50000, QDate(2024, 3, 1));
    EXPECT_EQ(authorOf(ali.id), QStringLiteral("owner owner"));
    EXPECT_EQ(authorOf(vali.id), QStringLiteral("seller seller"));

    ali.address = QStringLiteral("Chorsu");
    tick();
    await(m_customers.update(ali));
    EXPECT_EQ(authorOf(ali.id), QStringLiteral("owner owner"));
    signIn(QStringLiteral("owner"), UserRole::owner);
    vali.address = QStringLiteral("Chorsu");
    tick();
    await(m_customers.update(vali));
    EXPECT_EQ(authorOf(vali.id), QStringLiteral("owner owner"));

    const auto window = [this](const QString& user) {
        return run([this, user](Connection& c) {
            QStringList ids;
            for (const PendingChange& change : m_queue.pushWindow(c, m_shop, 400, 10, {}, true, user)) ids << change.id;
            ids.sort();
            return ids;
        });
    };
    QStringList owners{ali.id, vali.id};
    owners.sort();
    EXPECT_EQ(window(QStringLiteral("owner")), owners);
    // The seller's debt is of the owner's unsent customer: it waits for it.
    EXPECT_EQ(window(QStringLiteral("seller")), QStringList());
    EXPECT_EQ(run([this](Connection& c) { return m_queue.othersCount(c, m_shop, QStringLiteral("seller")); }), 2);
    EXPECT_EQ(run([this](Connection& c) { return m_queue.pendingCount(c, m_shop, true, QStringLiteral("seller")); }), 1);
    EXPECT_EQ(authorOf(debt.id), QStringLiteral("seller seller"));
}

// Entries queued before entries had an author are the work of whoever the
// activity log names for their row; the rest go to the first session that
// syncs, but a seller's never takes the owner's books.
TEST_F(SyncOutboxRows, olderEntriesFindTheirAuthor) {
    const Customer logged = addCustomer(QStringLiteral("Ali"));
    exec(QStringLiteral("UPDATE audit_logs SET user_id = 'owner'"));
    run([](Connection& c) {
        c.exec(QStringLiteral("DROP INDEX ix_sync_queue_unclaimed"));
        c.exec(QStringLiteral("ALTER TABLE sync_queue DROP COLUMN author_role"));
        c.exec(QStringLiteral("ALTER TABLE sync_queue DROP COLUMN author_id"));
        c.exec(QStringLiteral("INSERT INTO sync_queue (table_name, op, entity_id, payload, created_at) VALUES "
                              "('customers', 'update', 'unlogged', '{}', 1), "
                              "('cash_accounts', 'update', 'wallet', '{}', 1)"));
        c.exec(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, full_name) VALUES "
                              "('unlogged', 'shop-1', 1, 1, 'Vali')"));
        c.exec(QStringLiteral("INSERT INTO cash_accounts (id, shop_id, created_at, updated_at, name) VALUES "
                              "('wallet', 'shop-1', 1, 1, 'Cash')"));
        openSchema(c);
    });
    EXPECT_EQ(authorOf(logged.id), QStringLiteral("owner -"));
    EXPECT_EQ(authorOf(QStringLiteral("unlogged")), QStringLiteral("- -"));
    run([this](Connection& c) { m_queue.claimUnattributed(c, m_shop, QStringLiteral("seller"), UserRole::seller); });
    EXPECT_EQ(authorOf(QStringLiteral("unlogged")), QStringLiteral("seller seller"));
    EXPECT_EQ(authorOf(QStringLiteral("wallet")), QStringLiteral("- -"));
    run([this](Connection& c) { m_queue.claimUnattributed(c, m_shop, QStringLiteral("owner"), UserRole::owner); });
    EXPECT_EQ(authorOf(logged.id), QStringLiteral("owner owner"));
    EXPECT_EQ(authorOf(QStringLiteral("wallet")), QStringLiteral("owner owner"));
}

// Every sync claims the unattributed entries first: with the outbox full of
// attributed ones, the claim finds what it needs without reading them all.
TEST_F(SyncOutboxRows, theClaimReadsNoWholeOutbox) {
    const Customer unclaimed = addCustomer(QStringLiteral("Vali"));
    signIn(QStringLiteral("owner"), UserRole::owner);
    for (int i = 0; i < 40; ++i) addCustomer(QStringLiteral("Mijoz %1").arg(i));
    const auto claimScans = [this](const QString& user, UserRole role) {
        return run([&](Connection& c) {
            m_queue.claimUnattributed(c, m_shop, user, role);
            int steps = 0;
            for (sqlite3_stmt* s = sqlite3_next_stmt(c.handle(), nullptr); s; s = sqlite3_next_stmt(c.handle(), s)) {
                if (QString::fromUtf8(sqlite3_sql(s)).startsWith(QLatin1String("UPDATE sync_queue"))) {
                    steps += sqlite3_stmt_status(s, SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
                }
            }
            return steps;
        });
    };
    EXPECT_EQ(claimScans(QStringLiteral("seller"), UserRole::seller), 0);
    EXPECT_EQ(authorOf(unclaimed.id), QStringLiteral("seller seller"));
    EXPECT_EQ(claimScans(QStringLiteral("owner"), UserRole::owner), 0);
}

// Entries past their attempts wait for the user to retry them: a push pass
// passes over them on its index, without reading each one's row.
TEST_F(SyncOutboxRows, aPushPassesOverEntriesPastTheirAttempts) {
    signIn(QStringLiteral("owner"), UserRole::owner);
    for (int i = 0; i < 300; ++i) addCustomer(QStringLiteral("Mijoz %1").arg(i));
    exec(QStringLiteral("UPDATE sync_queue SET attempts = 10, last_error = 'timeout'"));
    const auto [taken, pagesRead] = run([this](Connection& c) {
        int current = 0;
        int highest = 0;
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_HIT, &current, &highest, 1);
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_MISS, &current, &highest, 1);
        const qsizetype window = m_queue.pushWindow(c, m_shop, 400, 10, {}, true, QStringLiteral("owner")).size();
        int hits = 0;
        int misses = 0;
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_HIT, &hits, &highest, 0);
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
        return std::pair{window, hits + misses};
    });
    EXPECT_EQ(taken, 0);
    // The entries' rows fill some thirty pages, the index's entries a few.
    EXPECT_LT(pagesRead, 12);
}

}  // namespace
}  // namespace borvik::testing
