#include "../ledger_test_support.h"

namespace borvik {
namespace {

using testing::await;
using testing::waitUntil;

class SyncOutbox : public testing::LedgerFixture {
protected:
    SyncQueueDao m_queue{m_db};

    Customer rename(Customer c, const QString& name) {
        c.fullName = name;
        tick();
        return await(m_customers.update(c));
    }
    qint64 isSynced(const QString& id) {
        return scalar(QStringLiteral("SELECT is_synced FROM customers WHERE id = ?1"), {id});
    }
};

TEST_F(SyncOutbox, laterWritesReplaceTheEntryAndClearItsFailures) {
    const Customer c = addCustomer();
    const QList<PendingChange> first = outbox();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first[0].op, QStringLiteral("insert"));
    const qint64 createdAt = scalar(QStringLiteral("SELECT created_at FROM sync_queue"));
    for (int i = 0; i < 3; ++i) {
        const PendingChange current = outbox().first();
        await(m_queue.recordFailure(current, QStringLiteral("500")));
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT attempts FROM sync_queue")), 3);
    EXPECT_EQ(await(m_queue.failures()).size(), 1u);

    rename(c, QStringLiteral("Alisher"));
    const QList<PendingChange> after = outbox();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].queueId, first[0].queueId);
    EXPECT_EQ(after[0].op, QStringLiteral("update"));
    EXPECT_EQ(after[0].data["full_name"], "Alisher");
    EXPECT_EQ(after[0].attempts, 0);
    EXPECT_EQ(after[0].version, 2);
    EXPECT_EQ(after[0].updatedAt, Clock::nowUtc());
    EXPECT_EQ(scalar(QStringLiteral("SELECT created_at FROM sync_queue")), createdAt);
    EXPECT_EQ(text(QStringLiteral("SELECT last_error FROM sync_queue")), QString());
    EXPECT_TRUE(await(m_queue.failures()).empty());
}

TEST_F(SyncOutbox, aChangeMadeWhileItsOlderSnapshotIsPushedIsNeverLost) {
    const Customer c = addCustomer();
    const QList<PendingChange> pushed = outbox();

    // Accepted after the row changed again: the newer entry stays.
    rename(c, QStringLiteral("Alisher"));
    await(m_queue.markAccepted(pushed));
    QList<PendingChange> left = outbox();
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].data["full_name"], "Alisher");
    EXPECT_EQ(isSynced(c.id), 0);

    // Refused after the row changed again: the newer entry keeps 0 attempts.
    rename(c, QStringLiteral("Alijon"));
    await(m_queue.recordFailure(left[0], QStringLiteral("role")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT attempts FROM sync_queue")), 0);

    // The current snapshot, once accepted, leaves and marks the row synced.
    await(m_queue.markAccepted(outbox()));
    EXPECT_TRUE(outbox().isEmpty());
    EXPECT_EQ(isSynced(c.id), 1);
    EXPECT_EQ(await(m_queue.pendingCount()), 0);
}

TEST_F(SyncOutbox, acceptingAnEntryThatIsGoneStillMarksTheRow) {
    const Customer c = addCustomer();
    const QList<PendingChange> pushed = outbox();
    exec(QStringLiteral("DELETE FROM sync_queue"));
    await(m_queue.markAccepted(pushed));
    EXPECT_EQ(isSynced(c.id), 1);
}

TEST_F(SyncOutbox, pendingTakesTheOldestThenSortsByPushOrder) {
    const Customer c = addCustomer();
    const PaymentResult p = pay(c.id, 10, QDate(2024, 3, 1));
    const Debt d = addDebt(c.id, 10, QDate(2024, 3, 1));
    // Make the payment the oldest entry.
    exec(QStringLiteral("UPDATE sync_queue SET created_at = 0 WHERE entity_id = '%1'").arg(p.payment.id));
    const QList<PendingChange> one = await(m_queue.pending(1));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].id, p.payment.id);
    const QList<PendingChange> all = await(m_queue.pending(10));
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].table, QStringLiteral("customers"));
    EXPECT_EQ(all[1].id, d.id);
    EXPECT_EQ(all[2].table, QStringLiteral("payments"));
}

TEST_F(SyncOutbox, enqueueRowIgnoresOtherTablesAndMissingRows) {
    const Customer c = addCustomer();
    const QString before = dump();
    await(m_queue.enqueueRow(c.id, QStringLiteral("update"), QStringLiteral("audit_logs")));
    await(m_queue.enqueueRow(QStringLiteral("nope"), QStringLiteral("update"), QStringLiteral("customers")));
    await(m_queue.enqueueRow(c.id, QStringLiteral("update"), QStringLiteral("customers; DROP TABLE debts")));
    EXPECT_EQ(dump(), before);
    // A soft-deleted row is still snapshotted.
    exec(QStringLiteral("UPDATE customers SET deleted_at = 5"));
    await(m_queue.enqueueRow(c.id, QStringLiteral("delete"), QStringLiteral("customers")));
    EXPECT_EQ(outbox().first().op, QStringLiteral("delete"));
}

TEST_F(SyncOutbox, metaValuesAndCursor) {
    EXPECT_FALSE(await(m_queue.readMeta(QStringLiteral("sync_cursor"))).has_value());
    await(m_queue.writeMeta(QStringLiteral("sync_cursor"), QStringLiteral("c-42")));
    EXPECT_EQ(await(m_queue.readMeta(QStringLiteral("sync_cursor"))), QStringLiteral("c-42"));
    await(m_queue.resetCursor());
    EXPECT_FALSE(await(m_queue.readMeta(QStringLiteral("sync_cursor"))).has_value());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_meta WHERE key = 'sync_cursor' AND value IS NULL")), 1);
}

TEST_F(SyncOutbox, countIsWatchedAndEmptyAcceptanceDoesNothing) {
    auto count = m_queue.watchPendingCount();
    ASSERT_TRUE(waitUntil([&] { return count->hasValue(); }));
    EXPECT_EQ(count->value(), 0);
    addCustomer();
    ASSERT_TRUE(waitUntil([&] { return count->value() == 1; }));
    await(m_queue.markAccepted({}));
    await(m_queue.markAccepted(outbox()));
    ASSERT_TRUE(waitUntil([&] { return count->value() == 0; }));
}

// The shop's count takes every pushed table's entries whose row is the
// shop's (soft-deleted too), and neither another shop's rows nor an entry
// whose row is gone.
TEST_F(SyncOutbox, shopCountTakesOnlyEntriesOfTheShopsOwnRows) {
    const Customer c = addCustomer();
    const Debt d = addDebt(c.id, 50000, QDate(2026, 3, 1));
    pay(c.id, 20000, QDate(2026, 3, 2));
    const qint64 ours = scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue"));
    ASSERT_GE(ours, 3);
    await(m_db.transaction([&](Connection& conn) {
        const QDateTime now = Clock::nowUtc();
        const QString other = QStringLiteral("00000000-0000-4000-8000-000000000001");
        m_db.customers().insert(conn, CustomersCompanion::insert(other, QStringLiteral("shop-2"), now, now,
                                                                 QStringLiteral("Vali")));
        m_queue.enqueueRow(conn, other, QStringLiteral("insert"), QStringLiteral("customers"));
        conn.execute(QStringLiteral("UPDATE debts SET deleted_at = 1 WHERE id = ?1"), {d.id});
        conn.execute(QStringLiteral("INSERT INTO sync_queue (table_name, op, entity_id, payload, created_at) "
                                    "VALUES ('payments', 'insert', 'gone', '{}', 1)"));
        conn.execute(QStringLiteral("INSERT INTO sync_queue (table_name, op, entity_id, payload, created_at) "
                                    "VALUES ('elsewhere', 'insert', ?1, '{}', 1)"),
                     {c.id});
    }));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue")), ours + 3);
    EXPECT_EQ(run([&](Connection& conn) { return m_queue.pendingCount(conn, m_shop); }), ours);
    EXPECT_EQ(run([&](Connection& conn) { return m_queue.pendingCount(conn, QStringLiteral("shop-2")); }), 1);
}

// A change held back behind a parent no push takes has no error of its own,
// yet it never goes: the failures list shows it (and counts it), saying it
// waits for its parent, down to a debt's goods line behind the debt's
// customer. A parent that may still go holds nothing back for good.
TEST_F(SyncOutbox, changesHeldBehindAStuckParentAreListedAsWaitingForIt) {
    struct Case {
        const char* name;
        qint64 attempts;
        const char* lastError;
        bool held;
    };
    const Case cases[] = {
        {"parent refused for good", 1, "INVALID_DATA: full_name: longer than 200", true},
        {"parent parked", SyncQueueDao::kAttemptLimit, "rejected", true},
        {"parent refused for now", 2, "MISSING_PARENT: x", false},
        {"parent failed once", 1, "rejected", false},
    };
    const QString waits = SyncQueueDao::kWaitsForParent;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        exec(QStringLiteral("DELETE FROM sync_queue"));
        const Customer parent = addCustomer(QStringLiteral("Parent"));
        const Debt debt =
            addDebt(parent.id, 300000, QDate(2024, 3, 10), {}, {DebtItemDraft{QStringLiteral("Flour"), 1000, 300000}});
        const PaymentResult paid = pay(parent.id, 1000, QDate(2024, 3, 11));
        // A synced customer's debt with an error of its own keeps it.
        const Customer synced = addCustomer(QStringLiteral("Synced"));
        const Debt own = addDebt(synced.id, 5000, QDate(2024, 3, 12));
        exec(QStringLiteral("DELETE FROM sync_queue WHERE entity_id = '%1'").arg(synced.id));
        exec(QStringLiteral("UPDATE sync_queue SET attempts = 3, last_error = 'rejected' WHERE entity_id = '%1'")
                 .arg(own.id));
        exec(QStringLiteral("UPDATE sync_queue SET attempts = %1, last_error = '%2' WHERE entity_id = '%3'")
                 .arg(k.attempts)
                 .arg(QLatin1String(k.lastError))
                 .arg(parent.id));

        const std::vector<SyncQueueRow> listed = run([&](Connection& c) { return m_queue.failures(c, m_shop); });
        QMap<QString, QString> reasons;
        for (const SyncQueueRow& row : listed) reasons.insert(row.entityId, row.lastError.value_or(QString()));
        EXPECT_EQ(reasons.value(parent.id), QString::fromLatin1(k.lastError));
        EXPECT_EQ(reasons.value(own.id), QStringLiteral("rejected"));
        const QString goodsLine = text(QStringLiteral("SELECT id FROM debt_items WHERE debt_id = ?1"), {debt.id});
        ASSERT_FALSE(goodsLine.isEmpty());
        for (const QString& child : {debt.id, paid.payment.id, goodsLine}) {
            EXPECT_EQ(reasons.value(child), k.held ? waits : QString()) << child.toStdString();
        }
        const qint64 expected = k.held ? 5 : 2;
        EXPECT_EQ(qint64(listed.size()), expected);
        EXPECT_EQ(run([&](Connection& c) { return m_queue.failureCount(c, m_shop); }), expected);
        EXPECT_EQ(run([&](Connection& c) { return m_queue.failureCount(c, QStringLiteral("shop-2")); }), 0);
        // Entries with errors of their own come first, most tried first.
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.front().attempts, std::max<qint64>(k.attempts, 3));
    }
}

TEST(OutboxDecode, refusesMalformedPayloads) {
    SyncQueueRow row;
    row.id = 1;
    row.tableName_ = QStringLiteral("customers");
    row.op = QStringLiteral("update");
    row.entityId = QStringLiteral("x");
    for (const char* bad : {"[]", "not json", "{\"op\":\"insert\"}", "{\"updated_at\":\"yesterday\"}",
                            "{\"updated_at\":\"2025-03-01T09:30:00.000Z\",\"data\":[1]}"}) {
        row.payload = QString::fromLatin1(bad);
        EXPECT_THROW(SyncQueueDao::decode(row), OutboxPayloadError) << bad;
    }
    row.payload = QStringLiteral("{\"version\":3.9,\"updated_at\":\"2025-03-01T09:30:00.000Z\"}");
    const PendingChange change = SyncQueueDao::decode(row);
    EXPECT_EQ(change.op, QStringLiteral("update"));
    EXPECT_EQ(change.version, 3);
    EXPECT_TRUE(change.data.empty());
    EXPECT_EQ(change.updatedAt, QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC));
}

// The entry keeps the row its change was made from, as the service gave it:
// taken at the first local write since the row was synced, kept through later
// writes, and, once the service applied a snapshot while the row was written
// again, that snapshot. A row made here has none: every value is its own.
TEST_F(SyncOutbox, theEntryKeepsTheRowItsChangeWasMadeFrom) {
    const Customer made = addCustomer(QStringLiteral("Ali"));
    EXPECT_EQ(outbox().first().baseRow, std::nullopt);
    await(m_queue.markAccepted(outbox()));
    ASSERT_EQ(isSynced(made.id), 1);

    Customer renamed = rename(made, QStringLiteral("Alisher"));
    ASSERT_TRUE(outbox().first().baseRow.has_value());
    EXPECT_EQ((*outbox().first().baseRow)["full_name"], "Ali");
    renamed.phone = QStringLiteral("+998901234567");
    tick();
    await(m_customers.update(renamed));
    const PendingChange second = outbox().first();
    EXPECT_EQ(second.data["full_name"], "Alisher");
    EXPECT_EQ((*second.baseRow)["full_name"], "Ali");
    EXPECT_EQ((*second.baseRow)["phone"], nullptr);

    // Applied while written once more: the newer change is made from the
    // snapshot the service now holds.
    rename(renamed, QStringLiteral("Alisher aka"));
    run([&](Connection& c) { m_queue.settleApplied(c, second, 3); });
    const PendingChange third = outbox().first();
    EXPECT_EQ(third.data["full_name"], "Alisher aka");
    EXPECT_EQ((*third.baseRow)["full_name"], "Alisher");
    EXPECT_EQ((*third.baseRow)["phone"], "+998901234567");
}

// A snapshot out with the push reads its base row when its change meets a
// conflict, and the row may have been written again meanwhile: the base row
// is still the one the change was made from, whatever the newer write put
// back as it was.
TEST_F(SyncOutbox, aPushedSnapshotReadsItsBaseRowAfterTheRowWasWrittenAgain) {
    const Customer made = addCustomer(QStringLiteral("Ali"));
    await(m_queue.markAccepted(outbox()));
    Customer renamed = rename(made, QStringLiteral("Alisher"));
    PendingChange snapshot = outbox().first();
    snapshot.baseRow.reset();
    snapshot.baseRowUnread = true;  // as the push's window reads it

    renamed.fullName = QStringLiteral("Ali");
    renamed.phone = QStringLiteral("+998901234567");
    tick();
    await(m_customers.update(renamed));
    const StoredChange stored = run([&](Connection& c) { return SyncQueueDao::stored(c, snapshot); });
    EXPECT_EQ(stored.baseValue("full_name"), std::optional<std::string_view>("\"Ali\""));
    EXPECT_EQ(stored.baseValue("phone"), std::optional<std::string_view>("null"));
    EXPECT_EQ(stored.data.find("full_name"), std::optional<std::string_view>("\"Alisher\""));
}

// Entries written before kept their base row whole: it is read as it is,
// and a later write of the row keeps it.
TEST_F(SyncOutbox, anEntryWithItsWholeBaseRowKeepsAndReadsIt) {
    const Customer made = addCustomer(QStringLiteral("Ali"));
    await(m_queue.markAccepted(outbox()));
    Customer renamed = rename(made, QStringLiteral("Alisher"));
    const QString whole = QString::fromStdString(outbox().first().baseRow->dump());
    ASSERT_TRUE(whole.contains(QStringLiteral("\"address\"")));
    run([&](Connection& c) { c.execute(QStringLiteral("UPDATE sync_queue SET base_row = ?1"), {whole}); });

    renamed.phone = QStringLiteral("+998901234567");
    tick();
    await(m_customers.update(renamed));
    EXPECT_EQ(text(QStringLiteral("SELECT base_row FROM sync_queue")), whole);
    const PendingChange entry = outbox().first();
    EXPECT_EQ((*entry.baseRow)["full_name"], "Ali");
    EXPECT_EQ((*entry.baseRow)["phone"], nullptr);
    const std::optional<StoredChange> stored =
        run([&](Connection& c) { return m_queue.storedEntry(c, QStringLiteral("customers"), made.id); });
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->baseValue("full_name"), std::optional<std::string_view>("\"Ali\""));
    EXPECT_EQ(stored->baseValue("phone"), std::optional<std::string_view>("null"));
}

}  // namespace
}  // namespace borvik
