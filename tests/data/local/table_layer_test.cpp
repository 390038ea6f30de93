/*
 * Exercises the table objects and the row and companion types against a real in-memory SQLite
 * connection. Companions describe a write, with each member absent, null or set; the table
 * validates one, turns it into SQL and maps the result back to row records that the tests compare.
 * The fixture opens a new connection and creates the schema before a test body runs, so rows never
 * carry over between tests. Further tests cover what surrounds that path: creation statements,
 * conditions and ordering, joins, text and JSON forms, and the errors raised for bad data.
 */
#include "data/local/schema.h"
#include "data/local/tables.h"

#include "db_test_support.h"

namespace borvik {
namespace {

using testing::at;
using testing::id36;
using Kind = ValidationFailure::Kind;

// The table objects hold no connection: the tests pass one to each call, which lets the same table
// work on a second database where a test needs it.
class TableLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn = Connection::open(QStringLiteral(":memory:"));
        // Creates the tables the tests write to; a new in-memory database starts empty, so nothing
        // may touch conn before this.
        openSchema(*conn);
    }
    const AllTables& t = tables();
    std::unique_ptr<Connection> conn;
    // A whole number of seconds, because stored instants drop their fraction. With a fraction,
    // comparing a row read back with now would fail.
    const QDateTime now = at(1'700'000'000);
};

TEST_F(TableLayerTest, customersCreationStatementFollowsTheColumnList) {
    // The whole statement is compared as text, so a change in column order, default, nullability
    // or CHECK shows up here. Booleans become INTEGER columns limited to 0 and 1, while length
    // limits do not appear in the SQL and are enforced by validation alone.
    EXPECT_EQ(t.customers.createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"customers\" (\"id\" TEXT NOT NULL, \"shop_id\" TEXT NOT NULL, "
                             "\"created_at\" INTEGER NOT NULL, \"updated_at\" INTEGER NOT NULL, \"deleted_at\" INTEGER NULL, "
                             "\"version\" INTEGER NOT NULL DEFAULT 1, \"is_synced\" INTEGER NOT NULL DEFAULT 0 CHECK "
                             "(\"is_synced\" IN (0, 1)), \"full_name\" TEXT NOT NULL, \"phone\" TEXT NULL, \"address\" TEXT "
                             "NULL, \"note\" TEXT NULL, \"tags\" TEXT NOT NULL DEFAULT '[]', \"is_archived\" INTEGER NOT "
                             "NULL DEFAULT 0 CHECK (\"is_archived\" IN (0, 1)), \"credit_limit\" INTEGER NULL, PRIMARY KEY "
                             "(\"id\"))"));
    // The outbox key is declared in its own column as an autoincrementing integer, so no separate
    // PRIMARY KEY clause follows as it does for customers.
    EXPECT_EQ(t.syncQueue.createStatement(),
              QStringLiteral("CREATE TABLE IF NOT EXISTS \"sync_queue\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "
                             "\"table_name\" TEXT NOT NULL, \"op\" TEXT NOT NULL, \"entity_id\" TEXT NOT NULL, \"payload\" "
                             "TEXT NOT NULL, \"created_at\" INTEGER NOT NULL, \"attempts\" INTEGER NOT NULL DEFAULT 0, "
                             "\"last_error\" TEXT NULL, \"base_version\" INTEGER NULL, \"change_id\" TEXT NULL, "
                             "\"earlier_change_ids\" TEXT NULL, \"held_row\" TEXT NULL, \"base_row\" TEXT NULL)"));
}

TEST_F(TableLayerTest, insertFormLeavesEveryOtherColumnToItsSqlDefault) {
    // Only the required members are given. Columns with a DEFAULT are filled by SQLite, and
    // nullable ones without a default read back as nullopt.
    t.customers.insert(*conn, CustomersCompanion::insert(id36('c'), "shop", now, now, "Ali"));
    const CustomerRow customer = t.customers.selectSingle(*conn);
    EXPECT_EQ(customer.version, 1);
    EXPECT_FALSE(customer.isSynced);
    EXPECT_EQ(customer.deletedAt, std::nullopt);
    EXPECT_EQ(customer.tags, "[]");
    EXPECT_FALSE(customer.isArchived);
    EXPECT_EQ(customer.creditLimit, std::nullopt);
    EXPECT_EQ(customer.phone, std::nullopt);

    t.debts.insert(*conn, DebtsCompanion::insert(id36('d'), "shop", now, now, id36('c'), 500, 500, "2024-03-07"));
    const DebtRow debt = t.debts.selectSingle(*conn);
    EXPECT_EQ(debt.kind, "qarz");
    EXPECT_EQ(debt.status, "open");
    EXPECT_EQ(debt.number, std::nullopt);
    EXPECT_EQ(debt.dueDate, std::nullopt);
    EXPECT_EQ(debt.createdBy, std::nullopt);

    t.cashScheduled.insert(*conn, CashScheduledCompanion::insert(id36('s'), "shop", now, now, "Rent", 100, "2024-04-01"));
    const CashScheduledRow bill = t.cashScheduled.selectSingle(*conn);
    EXPECT_EQ(bill.currency, "UZS");
    EXPECT_EQ(bill.repeatRule, "none");
    EXPECT_EQ(bill.remindDaysBefore, "2,1");
    // The default here is an empty text, not NULL, so the member is a plain text and needs no null
    // check.
    EXPECT_EQ(bill.remindHoursBefore, "");
    EXPECT_EQ(bill.dueTime, std::nullopt);
    EXPECT_EQ(bill.paidEntryId, std::nullopt);

    t.personalItems.insert(*conn, PersonalItemsCompanion::insert(id36('p'), "shop", now, now, "book", "Title"));
    const PersonalItemRow item = t.personalItems.selectSingle(*conn);
    EXPECT_EQ(item.status, "");
    EXPECT_FALSE(item.repeatYearly);
    EXPECT_EQ(item.amount, std::nullopt);

    const qint64 first = t.syncQueue.insert(*conn, SyncQueueCompanion::insert("debts", "insert", "e1", "{}", now));
    // Without a condition this removes the whole content of the table. A plain integer key could
    // then start again from the same number, whereas AUTOINCREMENT remembers the highest one
    // handed out.
    t.syncQueue.remove(*conn);
    const qint64 second = t.syncQueue.insert(*conn, SyncQueueCompanion::insert("debts", "insert", "e2", "{}", now));
    EXPECT_GT(second, first); // never reused, even after the rows are gone
    const SyncQueueRow queued = t.syncQueue.selectSingle(*conn);
    EXPECT_EQ(queued.attempts, 0);
    EXPECT_EQ(queued.lastError, std::nullopt);
    EXPECT_EQ(queued.id, second);
}

TEST_F(TableLayerTest, validationReportsEveryFailureInColumnOrder) {
    struct Case {
        const char* name;
        CustomersCompanion companion;
        bool inserting;
        std::vector<ValidationFailure> expected;
    };
    auto base = [&] { return CustomersCompanion::insert(id36('c'), "shop", now, now, "Ali"); };
    // Takes a fresh complete companion and applies one change, so an expected failure comes from
    // that change and not from a forgotten member. It returns a copy, and the cases do not affect
    // one another.
    auto with = [&](auto change) {
        CustomersCompanion c = base();
        change(c);
        return c;
    };
    const QString emoji = QStringLiteral("😀"); // two UTF-16 code units
    // Lengths count UTF-16 code units, not visible characters. A name of 199 letters plus the
    // emoji has 199 + 2 = 201 units and is refused at the limit of 200, while 100 emoji make
    // exactly 200 and pass. An update may leave required columns out or set a nullable one to
    // null; an insert with null in a required column answers NotNullable, not Required.
    const std::vector<Case> cases = {
        {"complete insert", base(), true, {}},
        {"insert without fullName",
         [&] {
             CustomersCompanion c;
             c.id = id36('c');
             c.shopId = "shop";
             c.createdAt = now;
             c.updatedAt = now;
             return c;
         }(),
         true,
         {{"fullName", Kind::Required}}},
        {"id of 35", with([&](auto& c) { c.id = QString(35, 'x'); }), true, {{"id", Kind::AtLeast, 36}}},
        {"id of 37", with([&](auto& c) { c.id = QString(37, 'x'); }), true, {{"id", Kind::AtMost, 36}}},
        {"phone of 21 on update", [] { CustomersCompanion c; c.phone = QString(21, '1'); return c; }(), false,
         {{"phone", Kind::AtMost, 20}}},
        {"phone set to null on update", [] { CustomersCompanion c; c.phone = std::nullopt; return c; }(), false, {}},
        {"update that leaves required columns out", [] { CustomersCompanion c; c.isSynced = true; return c; }(), false,
         {}},
        {"null in a column that is not nullable", with([](auto& c) { c.fullName = std::nullopt; }), true,
         {{"fullName", Kind::NotNullable}}},
        {"199 letters and one character outside the BMP",
         with([&](auto& c) { c.fullName = QString(199, 'a') + emoji; }), true, {{"fullName", Kind::AtMost, 200}}},
        {"100 characters outside the BMP", with([&](auto& c) { c.fullName = emoji.repeated(100); }), true, {}},
        // The shop's service takes the same: no control character but tab and line breaks, notes bounded.
        {"a NUL in a name", with([](auto& c) { c.fullName = QStringLiteral("Nul") + QChar(0) + QStringLiteral("Tail"); }),
         true, {{"fullName", Kind::ControlCharacter}}},
        {"an escape in a note", with([](auto& c) { c.note = QStringLiteral("a\x1b[2J"); }), true,
         {{"note", Kind::ControlCharacter}}},
        {"tab and line breaks in a note", with([](auto& c) { c.note = QStringLiteral("a\tb\r\nc"); }), true, {}},
        {"a note of 2000", with([](auto& c) { c.note = QString(2000, 'n'); }), true, {}},
        {"a note of 2001", with([](auto& c) { c.note = QString(2001, 'n'); }), true, {{"note", Kind::AtMost, 2000}}},
        {"several failures",
         with([&](auto& c) {
             // Four members are broken at once while fullName, which lies between id and phone,
             // stays valid. The failures follow the column order of the table, not the order of
             // these assignments.
             c.id = QString(3, 'x');
             c.phone = QString(30, '1');
             c.address = QString(501, 'a');
             c.tags = std::nullopt;
         }),
         true,
         {{"id", Kind::AtLeast, 36}, {"phone", Kind::AtMost, 20}, {"address", Kind::AtMost, 500},
          {"tags", Kind::NotNullable}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(t.customers.validateIntegrity(test.companion, test.inserting), test.expected);
    }
}

TEST_F(TableLayerTest, invalidWriteFailsWithAllFailuresAndWritesNothing) {
    // Breaks two columns, an id one character short and a name one character long, so the
    // exception has to carry both failures.
    CustomersCompanion bad = CustomersCompanion::insert(QString(35, 'x'), "shop", now, now, QString(201, 'n'));
    try {
        t.customers.insert(*conn, bad);
        FAIL() << "validation should refuse the row";
    } catch (const InvalidDataException& e) {
        EXPECT_EQ(e.companion(), "CustomersCompanion");
        ASSERT_EQ(e.failures().size(), 2u);
        EXPECT_EQ(e.failures()[0].field, "id");
        EXPECT_EQ(e.failures()[1].field, "fullName");
    }
    // Upsert validates like insert does. The count of 0 below proves that neither attempt got as
    // far as the database.
    EXPECT_THROW(t.customers.upsert(*conn, bad), InvalidDataException);
    EXPECT_EQ(t.customers.count(*conn), 0);

    t.customers.insert(*conn, CustomersCompanion::insert(id36('c'), "shop", now, now, "Ali"));
    CustomersCompanion longPhone;
    longPhone.phone = QString(21, '9');
    // The condition matches the stored row, so it is validation that prevents the change; the
    // phone is still null afterwards.
    EXPECT_THROW(t.customers.update(*conn, longPhone, t.customers.id.equals(id36('c'))), InvalidDataException);
    EXPECT_EQ(t.customers.selectSingle(*conn).phone, std::nullopt);
}

TEST_F(TableLayerTest, updateWritesPresentMembersOnlyAndNullClears) {
    DebtsCompanion debt = DebtsCompanion::insert(id36('d'), "shop", now, now, "cust", 900, 900, "2024-03-07");
    debt.dueDate = "2024-04-01";
    debt.description = "flour";
    t.debts.insert(*conn, debt);

    // Only dueDate is present, and it is null: the update writes NULL there and leaves description
    // alone. An absent member would have kept the old date.
    DebtsCompanion clearDue;
    clearDue.dueDate = std::nullopt;
    EXPECT_EQ(t.debts.update(*conn, clearDue, t.debts.id.equals(id36('d'))), 1);
    DebtRow row = t.debts.selectSingle(*conn);
    EXPECT_EQ(row.dueDate, std::nullopt);
    EXPECT_EQ(row.description, "flour"); // absent: unchanged

    // A companion with no member set has nothing to write, so the answer is 0 even though the
    // empty condition would cover the stored row.
    EXPECT_EQ(t.debts.update(*conn, DebtsCompanion{}, Where()), 0);
    EXPECT_EQ(t.debts.update(*conn, clearDue, t.debts.id.equals("missing")), 0);
}

TEST_F(TableLayerTest, upsertInsertsOrSetsOnlyTheGivenColumns) {
    SyncMetaCompanion first = SyncMetaCompanion::insert("pref_locale", now);
    first.value = "uz";
    t.syncMeta.upsert(*conn, first);
    // The same key again, five seconds later: the conflict on the primary key turns this insert
    // into an update of the existing row, so one row remains.
    SyncMetaCompanion second = SyncMetaCompanion::insert("pref_locale", now.addSecs(5));
    second.value = "ru";
    t.syncMeta.upsert(*conn, second);
    const std::vector<SyncMetaRow> rows = t.syncMeta.select(*conn);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].value, "ru");
    EXPECT_EQ(rows[0].updatedAt, now.addSecs(5));

    t.customers.insert(*conn, CustomersCompanion::insert(id36('c'), "shop", now, now, "Ali"));
    // Tags are not given, so the stored text stays as it was, while the name and the synced flag
    // are overwritten.
    CustomersCompanion pulled = CustomersCompanion::insert(id36('c'), "shop", now, now.addSecs(9), "Vali");
    pulled.isSynced = true;
    t.customers.upsert(*conn, pulled);
    const CustomerRow customer = t.customers.selectSingle(*conn);
    EXPECT_EQ(customer.fullName, "Vali");
    EXPECT_TRUE(customer.isSynced);
    EXPECT_EQ(customer.tags, "[]");
}

// Rows that set different members, written in turn through one table: each
// write runs the statement of its own columns.
TEST_F(TableLayerTest, writesThatSetDifferentMembersInTurnEachSetTheirOwn) {
    // Even rounds insert without method and note and then change the note; odd rounds insert both
    // and then change the amount. Row 0 ends as cash, "changed", 100 and row 1 as card, "n1", 201.
    // A statement reused for the wrong set of columns would mix these up.
    for (int i = 0; i < 4; ++i) {
        PaymentsCompanion p = PaymentsCompanion::insert(id36(char('a' + i)), "shop", now, now, "cust", 100 + i,
                                                        "2024-03-07");
        if (i % 2) {
            p.method = "card";
            p.note = "n" + QString::number(i);
        }
        t.payments.insert(*conn, p);
        PaymentsCompanion change;
        if (i % 2) change.amount = 200 + i;
        else change.note = "changed";
        t.payments.update(*conn, change, t.payments.id.equals(id36(char('a' + i))));
    }
    // The order is spelled out because SQL promises none without it, and the loop below matches
    // rows to rounds by position.
    const std::vector<PaymentRow> rows = t.payments.select(*conn, {}, {t.payments.id.asc()});
    ASSERT_EQ(rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[size_t(i)].method, i % 2 ? "card" : "cash");
        EXPECT_EQ(rows[size_t(i)].note, i % 2 ? std::optional<QString>("n" + QString::number(i)) : "changed");
        EXPECT_EQ(rows[size_t(i)].amount, i % 2 ? 200 + i : 100 + i);
    }
}

TEST_F(TableLayerTest, selectsByConditionOrderAndLimit) {
    for (int i = 0; i < 5; ++i) {
        // The id is 35 letters plus one digit, which meets the required 36 and stays unique. Rows
        // 0, 2 and 4 belong to "even", rows 1 and 3 to "odd", and the amounts run from 0 to 400.
        PaymentsCompanion p = PaymentsCompanion::insert(QString(35, 'p') + QString::number(i), "shop", now, now,
                                                        i % 2 ? "odd" : "even", 100 * i, "2024-03-0" + QString::number(i + 1));
        if (i == 4) p.deletedAt = now;
        t.payments.insert(*conn, p);
    }
    // Row 4 is also "even" but marked deleted, so rows 2 and 0 remain, latest day first: amounts
    // 200, then 0.
    const auto live = t.payments.select(*conn, t.payments.customerId.equals("even") && t.payments.deletedAt.isNull(),
                                        {t.payments.paymentDate.desc()});
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0].amount, 200);
    EXPECT_EQ(live[1].amount, 0);
    EXPECT_EQ(t.payments.select(*conn, t.payments.amount.isIn({100, 300, 999})).size(), 2u);
    // An empty list matches no row; it must neither fail as SQL nor drop the condition and return
    // everything.
    EXPECT_EQ(t.payments.select(*conn, t.payments.amount.isIn({})).size(), 0u);
    // The limit applies after sorting: the three smallest amounts are 0, 100 and 200, so the last
    // is 200.
    EXPECT_EQ(t.payments.select(*conn, {}, {t.payments.amount.asc()}, 3).back().amount, 200);
    EXPECT_EQ(t.payments.select(*conn, t.payments.deletedAt.isNotNull()).size(), 1u);
    // Two rows match "odd". The optional form accepts none or one and throws on more, instead of
    // silently picking one, while the single form also throws on none.
    EXPECT_THROW(t.payments.selectOptional(*conn, t.payments.customerId.equals("odd")), DatabaseError);
    EXPECT_EQ(t.payments.selectOptional(*conn, t.payments.customerId.equals("none")), std::nullopt);
    EXPECT_THROW(t.payments.selectSingle(*conn, t.payments.customerId.equals("none")), DatabaseError);
    EXPECT_EQ(t.payments.remove(*conn, t.payments.customerId.equals("odd")), 2);
}

TEST_F(TableLayerTest, repeatedAndChangingTextsReadBackExactly) {
    // Equal neighbours, changes back and forth, empty texts and letters outside ASCII come one
    // after another, so a text carried over from an earlier row would be noticed.
    const QStringList customers = {"Oʻktam", "Oʻktam", "", "Oʻktam", "Олег", "Олег", ""};
    for (int i = 0; i < customers.size(); ++i) {
        // The loop index is stored as the amount, which lets the read below sort by it and restore
        // the order of writing.
        t.payments.insert(*conn, PaymentsCompanion::insert(QString(35, 'p') + QString::number(i), "shop", now, now,
                                                           customers[i], i, "2024-03-07"));
    }
    QStringList read;
    for (const PaymentRow& row : t.payments.select(*conn, {}, {t.payments.amount.asc()})) read << row.customerId;
    EXPECT_EQ(read, customers);
}

TEST_F(TableLayerTest, rowRecordsCompareHashAndPrintFieldByField) {
    PaymentsCompanion insert = PaymentsCompanion::insert(id36('p'), "shop", now, now, "cust", 100, "2024-03-07");
    t.payments.insert(*conn, insert);
    const PaymentRow a = t.payments.selectSingle(*conn);
    PaymentRow b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // One differing member is enough to make the rows unequal. The hash is expected to differ for
    // this pair too, so isSynced must take part in it.
    b.isSynced = true;
    EXPECT_NE(a, b);
    EXPECT_NE(a.hash(), b.hash());

    const nlohmann::ordered_json json = a.toJson();
    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    // An ordered JSON type keeps keys as they were inserted, so this fixes their order as well as
    // their names, which are the member names and not the SQL ones.
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "shopId", "createdAt", "updatedAt", "deletedAt", "version", "isSynced",
                                              "customerId", "amount", "paymentDate", "method", "note", "createdBy"}));
    // JSON carries instants in milliseconds, so the 1'700'000'000 seconds of now appear multiplied
    // by 1000.
    EXPECT_EQ(json["createdAt"], 1'700'000'000'000);
    EXPECT_TRUE(json["deletedAt"].is_null());
    EXPECT_EQ(json["isSynced"], false);
    EXPECT_EQ(json["method"], "cash");

    const QString text = a.toString();
    EXPECT_TRUE(text.startsWith("PaymentRow(id: " + id36('p') + ", shopId: shop, createdAt: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(", note: null, createdBy: null)")) << text.toStdString();
    // The text form prints instants in local time. The expected text is computed the same way, so
    // the test holds in whatever time zone it runs.
    EXPECT_TRUE(text.contains(now.toLocalTime().toString("yyyy-MM-dd HH:mm:ss.zzz")));

    CustomersCompanion customer = CustomersCompanion::insert(id36('c'), "s", now, now, "Ali");
    // Makes phone a present null, printed as Value(null), to contrast with address, which was
    // never set and prints as Value.absent().
    customer.phone = std::nullopt;
    const QString companionText = customer.toString();
    EXPECT_TRUE(companionText.startsWith("CustomersCompanion(id: Value(" + id36('c') + "), shopId: Value(s), "));
    EXPECT_TRUE(companionText.contains("deletedAt: Value.absent(), version: Value.absent()"));
    EXPECT_TRUE(companionText.contains("fullName: Value(Ali), phone: Value(null), address: Value.absent()"));
    EXPECT_TRUE(companionText.endsWith("creditLimit: Value.absent(), rowid: Value.absent())"));
    // The outbox has an integer primary key, which in SQLite is the rowid itself, so its companion
    // prints no separate rowid as the customers one does.
    EXPECT_FALSE(SyncQueueCompanion().toString().contains("rowid"));
}

TEST_F(TableLayerTest, instantsLoseTheirFractionOfASecond) {
    // With 987 milliseconds, rounding would move on to the next second; reading back now shows
    // that the fraction is cut off. The other row's createdAt ends in 087 and lands on the same
    // second.
    const QDateTime precise = QDateTime::fromMSecsSinceEpoch(1'700'000'000'987, Qt::UTC);
    t.customers.insert(*conn, CustomersCompanion::insert(id36('a'), "s", precise, precise, "A"));
    t.customers.insert(*conn, CustomersCompanion::insert(id36('b'), "s", precise.addMSecs(-900), now, "B"));
    const auto rows = t.customers.select(*conn, {}, {t.customers.id.asc()});
    EXPECT_EQ(rows[0].updatedAt, now);
    EXPECT_EQ(rows[0].updatedAt, rows[1].updatedAt);
    EXPECT_EQ(rows[1].createdAt, now);
}

TEST_F(TableLayerTest, readsByColumnNameWhateverThePhysicalOrder) {
    // A debts table as an upgrade leaves it: number and kind added at the end.
    auto old = Connection::open(QStringLiteral(":memory:"));
    // Here number and kind come last, unlike in the schema that conn uses. Reading or writing by
    // position would put values in the wrong columns.
    old->exec("CREATE TABLE debts (id TEXT NOT NULL, shop_id TEXT NOT NULL, created_at INTEGER NOT NULL, "
              "updated_at INTEGER NOT NULL, deleted_at INTEGER NULL, version INTEGER NOT NULL DEFAULT 1, "
              "is_synced INTEGER NOT NULL DEFAULT 0, customer_id TEXT NOT NULL, amount INTEGER NOT NULL, "
              "remaining INTEGER NOT NULL, description TEXT NULL, debt_date TEXT NOT NULL, due_date TEXT NULL, "
              "status TEXT NOT NULL DEFAULT 'open', created_by TEXT NULL, PRIMARY KEY (id));"
              "ALTER TABLE debts ADD COLUMN number INTEGER NULL;"
              "ALTER TABLE debts ADD COLUMN kind TEXT NOT NULL DEFAULT 'qarz';");
    DebtsCompanion debt = DebtsCompanion::insert(id36('d'), "shop", now, now, "cust", 7, 5, "2024-01-01");
    debt.number = 12;
    debt.kind = "qemdo";
    t.debts.insert(*old, debt);
    t.debts.insert(*conn, debt);
    // The same companion went into both databases, so equal rows mean that neither the insert nor
    // the read depends on column order.
    EXPECT_EQ(t.debts.selectSingle(*old), t.debts.selectSingle(*conn));
}

TEST_F(TableLayerTest, mapsEachTablesPartOfAJoinUnderItsPrefix) {
    t.customers.insert(*conn, CustomersCompanion::insert(id36('c'), "shop", now, now, "Ali"));
    t.payments.insert(*conn, PaymentsCompanion::insert(id36('p'), "shop", now, now, id36('c'), 100, "2024-03-07"));
    const CustomersTable c = t.customers.as("c");
    const PaymentsTable p = t.payments.as("p");
    // Both tables have columns such as id and shop_id, so each list is selected under a prefix to
    // keep them apart. The prefix given to selectColumns must be the one given to map below, and
    // it also has to match the alias in the FROM clause.
    const QString sql = QStringLiteral("SELECT %1, %2 FROM payments p LEFT JOIN customers c ON c.id = p.customer_id")
                            .arg(p.selectColumns("p"), c.selectColumns("c"));
    std::vector<std::pair<PaymentRow, CustomerRow>> joined;
    conn->forEachRow(sql, {}, [&](const RowView& row) { joined.emplace_back(p.map(row, "p"), c.map(row, "c")); });
    ASSERT_EQ(joined.size(), 1u);
    EXPECT_EQ(joined[0].first.id, id36('p'));
    EXPECT_EQ(joined[0].second.fullName, "Ali");
    EXPECT_EQ(p.id.qualifiedName(), "\"p\".\"id\"");
    // An aliased table can still run its own queries, with conditions built from its aliased
    // columns.
    EXPECT_EQ(p.select(*conn, p.amount.equals(100)).size(), 1u);
}

TEST_F(TableLayerTest, nullInANotNullColumnFailsTheRead) {
    // This table has the column names of sync_meta but no NOT NULL, so SQLite lets a null instant
    // in. Mapping it must throw, not return a row with an invented time.
    conn->exec("CREATE TABLE loose (key TEXT, value TEXT, updated_at INTEGER)");
    conn->exec("INSERT INTO loose VALUES ('k', 'v', NULL)");
    EXPECT_THROW(conn->forEachRow("SELECT * FROM loose", {}, [&](const RowView& row) { t.syncMeta.map(row); }),
                 DataFaultError);
}

TEST_F(TableLayerTest, booleanChecksRefuseOtherValuesWrittenBySql) {
    t.personalItems.insert(*conn, PersonalItemsCompanion::insert(id36('p'), "shop", now, now, "event", "Birthday"));
    // Plain SQL passes through no companion, so the refusal comes from the column's CHECK in the
    // database, which allows only 0 and 1.
    EXPECT_THROW(conn->execute("UPDATE personal_items SET repeat_yearly = 2"), DatabaseError);
}

} // namespace
} // namespace borvik
