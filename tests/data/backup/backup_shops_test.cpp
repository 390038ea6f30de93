/*
 * Checks that one shop's backup, restore and removal leave another shop's data in the same ledger
 * file alone. The fixture class fills a live database with rows, outbox entries and settings for
 * both shops, and the tests then export, restore or remove shop-1 and compare what is left.
 * Comparison works on text: rows and counts are flattened into strings, and distinctive marker
 * values show which shop a setting came from. The tests share the fixture's live file, so those
 * that run several cases close, delete, reopen and reseed it before each one.
 */
#include "data/backup/backup_test_support.h"

#include "data/backup/shop_rows.h"

#include <QStandardPaths>

namespace borvik::testing {
namespace {

// One ledger file that two shops signed in on: shop-1's owner makes and
// restores backups, shop-2's rows must never leave with them nor be touched
// by them.
class BackupShopsTest : public BackupFixture {
public:
    // The assertions spell out "shop-1" and "shop-2" as literals, so this value and the fixture's
    // m_shop have to keep matching them.
    const QString m_other = QStringLiteral("shop-2");

    // Goes through the repository rather than plain SQL because the repository also queues an
    // outbox entry, and the outbox counts below rely on exactly one entry per customer created.
    // The user id follows the same "user-" pattern as addShopsAndUsers.
    void addCustomerOf(const QString& shop, const QString& name, const QString& phone) {
        auto dao = std::make_shared<const LedgerDao>(*m_db, shop, QStringLiteral("user-") + shop);
        LocalCustomerRepository customers(dao);
        await(customers.create(name, phone, std::nullopt, std::nullopt, false));
    }
    // The shop's id doubles as its shop_id through the repeated ?1. Both users get the same phone
    // number, so that number cannot tell the shops apart in an assertion; the names and ids can.
    void addShopsAndUsers() {
        await(m_db->transaction([this](Connection& c) {
            for (const QString& shop : {m_shop, m_other}) {
                c.execute(QStringLiteral("INSERT INTO shops (id, shop_id, created_at, updated_at, name) "
                                         "VALUES (?1, ?1, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', ?2)"),
                          {shop, QStringLiteral("Name of ") + shop});
                c.execute(QStringLiteral("INSERT INTO users (id, shop_id, created_at, updated_at, phone, full_name, role) "
                                         "VALUES (?1, ?2, '2025-01-01T00:00:00.000Z', '2025-01-01T00:00:00.000Z', "
                                         "'+998900000000', ?1, 'owner')"),
                          {QStringLiteral("user-") + shop, shop});
            }
        }));
    }
    // Both shops' rows, outbox entries (the repository queues each write),
    // a profile photo each, the other's pull cursor and a device setting.
    void seedTwoShops() {
        addShopsAndUsers();
        addCustomerOf(m_shop, QStringLiteral("Ali"), QStringLiteral("+998901111111"));
        addCustomerOf(m_shop, QStringLiteral("Vali"), QStringLiteral("+998902222222"));
        addCustomerOf(m_other, QStringLiteral("Zafar Othershop"), QStringLiteral("+998907777777"));
        // The key ends in the user's id, not the shop's: "pref_pp_user-shop-1" is the photo of the
        // user that addShopsAndUsers inserts for shop-1.
        setSetting(QStringLiteral("pref_pp_user-") + m_shop, QStringLiteral("OURPHOTO"));
        setSetting(QStringLiteral("pref_pp_user-") + m_other, QStringLiteral("THEIRPHOTO"));
        // The cursor belongs to whichever shop this key names. Here that is shop-2, so a backup of
        // shop-1 has to leave out both cursor rows, while pref_locale, a device setting, travels
        // along.
        setSetting(QStringLiteral("sync_cursor_shop"), m_other);
        setSetting(QStringLiteral("sync_cursor"), QStringLiteral("cursor-of-shop-2"));
        setSetting(QStringLiteral("pref_locale"), QStringLiteral("ru"));
        // Each shop's own settings (a message template, booked reminders),
        // and what an older version kept once for every shop.
        setSetting(QStringLiteral("template@") + m_shop, QStringLiteral("OURTEMPLATE"));
        setSetting(QStringLiteral("template@") + m_other, QStringLiteral("THEIRTEMPLATE"));
        setSetting(QStringLiteral("booked@") + m_other, QStringLiteral("THEIRBOOKING"));
        // This key names no shop, so its owner cannot be told; the backup test expects it to be
        // left out.
        setSetting(QStringLiteral("reminder_template"), QStringLiteral("DEVICETEMPLATE"));
    }

    // Rows per shop in every table that carries one, and the outbox's
    // entries per shop of their rows, as "table:shop=count".
    static QStringList rowsByShop(Connection& c) {
        // Takes a connection instead of using m_db so that it can count both the live file and a
        // database unpacked from a backup. A shop without rows in a table yields no entry at all,
        // not "=0", so tests check for absence by looking for the shop's name.
        QStringList out;
        QStringList tables;
        c.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                    "ORDER BY name"),
                     {}, [&](const RowView& row) { tables << row.text(0); });
        for (const QString& table : tables) {
            if (!c.columnNames(table).contains(QStringLiteral("shop_id"))) continue;
            // A table name cannot be bound as a parameter, so it is put into the text in double
            // quotes.
            c.forEachRow(QStringLiteral("SELECT shop_id, COUNT(*) FROM \"%1\" GROUP BY shop_id ORDER BY shop_id").arg(table),
                         {}, [&](const RowView& row) {
                             out << QStringLiteral("%1:%2=%3").arg(table, row.text(0)).arg(row.integer(1));
                         });
        }
        // The shop of an entry is found through the customer it points to. The inner join drops
        // entries for other tables and entries whose customer row is gone, so a total of
        // sync_queue has to be checked separately where strays matter.
        c.forEachRow(QStringLiteral("SELECT c.shop_id, COUNT(*) FROM sync_queue q JOIN customers c "
                                    "ON q.table_name = 'customers' AND c.id = q.entity_id GROUP BY c.shop_id"),
                     {}, [&](const RowView& row) {
                         out << QStringLiteral("outbox:%1=%2").arg(row.text(0)).arg(row.integer(1));
                     });
        return out;
    }
    QStringList liveRowsByShop() {
        return await(m_db->read([](Connection& c) { return rowsByShop(c); }));
    }
    QStringList namesOf(const QString& shop) {
        return await(m_db->read([shop](Connection& c) {
            QStringList names;
            c.forEachRow(QStringLiteral("SELECT full_name FROM customers WHERE shop_id = ?1 ORDER BY full_name"), {shop},
                         [&](const RowView& row) { names << row.text(0); });
            return names;
        }));
    }
    // Counts entries, not customers: one customer with two queued changes adds two.
    qint64 outboxCountOf(const QString& shop) {
        return await(m_db->read([shop](Connection& c) {
            return c.scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue q JOIN customers c ON c.id = q.entity_id "
                                           "WHERE q.table_name = 'customers' AND c.shop_id = ?1"),
                            {shop})
                ->toInteger();
        }));
    }
    // The database a backup carries.
    QByteArray databaseOf(const QByteArray& backupFile) {
        const auto entries = backup::readEncryptedArchive(backupFile, {m_password.toUtf8()});
        for (const auto& entry : entries) {
            if (entry.name == QLatin1String("qemdo.sqlite")) return entry.data;
        }
        // This failure does not stop the test. The empty result would satisfy every "does not
        // contain" check, but the test is already marked as failed by then.
        ADD_FAILURE() << "no database in the backup";
        return {};
    }
    // Backups as they were made before they were filtered: the whole file.
    QByteArray wholeFileBackup() {
        const QByteArray manifest = BackupService::manifest(QStringLiteral("1.4.1+8"), m_shop, 1'700'000'000'000'000);
        // The snapshot goes in unfiltered, so shop-2's rows and settings are inside too. That
        // makes it the harder input for a restore, which must ignore them. The entry name is the
        // one databaseOf looks up.
        return backup::writeEncryptedArchive({{"meta.json", manifest}, {"qemdo.sqlite", snapshotOfLive()}},
                                             m_password.toUtf8());
    }
    void restore(const QByteArray& file) {
        // The restore works on the file by its path, so the live connection is closed first and
        // opened again afterwards; queries made after this see the restored content.
        closeLive();
        m_service.restoreInto(file, m_password, m_live, m_temp, m_shop);
        openLive();
    }
};

TEST_F(BackupShopsTest, backupCarriesOnlyTheSignedInShopsRowsOutboxAndSettings) {
    seedTwoShops();
    const QByteArray database = databaseOf(exportBackup(m_password, m_shop));
    // Not even in the file's free pages.
    for (const char* gone : {"Othershop", "998907777777", "THEIRPHOTO", "cursor-of-shop-2", "Name of shop-2",
                             "THEIRTEMPLATE", "THEIRBOOKING", "DEVICETEMPLATE"}) {
        // Searches the raw bytes rather than querying, because a plain DELETE in SQLite can leave
        // the old content in pages that no query reaches.
        EXPECT_FALSE(database.contains(gone)) << gone;
    }
    // Shows that the search above means something: text of kept rows is readable in the bytes, so
    // an empty or unreadable file cannot pass.
    for (const char* kept : {"Vali", "998902222222", "OURPHOTO", "OURTEMPLATE"}) {
        EXPECT_TRUE(database.contains(kept)) << kept;
    }

    // Connection opens a path, so the bytes are written to disk before they can be queried.
    const QString path = m_root.filePath(QStringLiteral("carried.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(database);
    file.close();
    auto carried = Connection::open(path);
    const QStringList rows = rowsByShop(*carried);
    EXPECT_TRUE(rows.filter(m_other).isEmpty()) << rows.join(u' ').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("customers:shop-1=2"))) << rows.join(u' ').toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("outbox:shop-1=2"))) << rows.join(u' ').toStdString();
    // Counts the whole queue without the join. An entry for shop-2's customer left behind after
    // the customer row was removed would be missed by rowsByShop but would make this 3.
    EXPECT_EQ(carried->scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue"))->toInteger(), 2);
    EXPECT_EQ(carried->scalar(QStringLiteral("SELECT value FROM sync_meta WHERE key = 'pref_locale'"))->toText(),
              QStringLiteral("ru"));
    // No row gives an empty result, so this checks that the key is absent, not that its value is
    // blank.
    EXPECT_FALSE(carried->scalar(QStringLiteral("SELECT value FROM sync_meta WHERE key = 'sync_cursor_shop'")));
    carried.reset();
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
}

// Today's backups and the whole-file backups of before restore the same way:
// shop-1's rows come from the backup, shop-2's stay as the device has them
// now, with their outbox entries and settings.
TEST_F(BackupShopsTest, restoreReplacesOnlyTheSignedInShopsRows) {
    struct Case {
        const char* name;
        // Takes the test as an argument because the backup is made only when the case calls it,
        // after that case's seeding.
        std::function<QByteArray(BackupShopsTest&)> make;
    };
    const Case cases[] = {
        {"filtered backup", [](BackupShopsTest& t) { return t.exportBackup(t.m_password, t.m_shop); }},
        {"whole-file backup of before", [](BackupShopsTest& t) { return t.wholeFileBackup(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new file, otherwise the second would seed on top of the first one's
        // restored rows. The connection is closed before the file is deleted.
        closeLive();
        QFile::remove(m_live);
        openLive();
        seedTwoShops();
        const QByteArray file = c.make(*this);

        // After the backup: both shops go on working on this device.
        addCustomerOf(m_shop, QStringLiteral("Soli"), QStringLiteral("+998903333333"));
        addCustomerOf(m_other, QStringLiteral("Karim Othershop"), QStringLiteral("+998908888888"));
        setSetting(QStringLiteral("pref_pp_user-") + m_other, QStringLiteral("THEIRNEWPHOTO"));
        // Plain SQL changes the name without queueing an outbox entry. Shop-2 therefore has two
        // entries, one for creating Zafar and one for creating Karim, which the assertion below
        // confirms before the restore.
        await(m_db->transaction([this](Connection& c) {
            c.execute(QStringLiteral("UPDATE customers SET full_name = 'Zafar Renamed' WHERE shop_id = ?1 AND "
                                     "full_name = 'Zafar Othershop'"),
                      {m_other});
        }));
        const qint64 theirOutbox = outboxCountOf(m_other);
        ASSERT_EQ(theirOutbox, 2);

        restore(file);

        // Soli was added after the backup and has to vanish. For shop-2 the reverse holds: Karim
        // stays, and the older name "Zafar Othershop", present in the whole-file backup, must not
        // come back.
        EXPECT_EQ(namesOf(m_shop), (QStringList{"Ali", "Vali"}));
        EXPECT_EQ(namesOf(m_other), (QStringList{"Karim Othershop", "Zafar Renamed"}));
        // The entries for Ali and Vali come from the backup; Soli's goes together with its row.
        EXPECT_EQ(outboxCountOf(m_shop), 2);
        EXPECT_EQ(outboxCountOf(m_other), theirOutbox);
        EXPECT_EQ(setting(QStringLiteral("pref_pp_user-") + m_other), QStringLiteral("THEIRNEWPHOTO"));
        EXPECT_EQ(setting(QStringLiteral("pref_pp_user-") + m_shop), QStringLiteral("OURPHOTO"));
        EXPECT_EQ(setting(QStringLiteral("pref_locale")), QStringLiteral("ru"));
        EXPECT_EQ(setting(QStringLiteral("template@") + m_shop), QStringLiteral("OURTEMPLATE"));
        EXPECT_EQ(setting(QStringLiteral("template@") + m_other), QStringLiteral("THEIRTEMPLATE"));
        const QStringList rows = liveRowsByShop();
        // A count of 1 shows that shop and user rows present in both the backup and the live file
        // were not doubled.
        for (const char* expected : {"shops:shop-1=1", "shops:shop-2=1", "users:shop-2=1", "customers:shop-2=2"}) {
            EXPECT_TRUE(rows.contains(QLatin1String(expected))) << expected << " in " << rows.join(u' ').toStdString();
        }
        EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
    }
}

// Every row of the file, as "table|column=value|...", in a stable order.
QStringList everyRowOf(Connection& c) {
    QStringList out;
    QStringList tables;
    c.forEachRow(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                "ORDER BY name"),
                 {}, [&](const RowView& row) { tables << row.text(0); });
    for (const QString& table : tables) {
        c.forEachRow(QStringLiteral("SELECT * FROM \"%1\"").arg(table), {}, [&](const RowView& row) {
            QString line = table;
            for (int i = 0; i < row.columnCount(); ++i) {
                line += QLatin1Char('|') + row.columnName(i) + QLatin1Char('=') +
                        (row.isNull(i) ? QStringLiteral("NULL") : row.text(i));
            }
            out << line;
        });
    }
    // The SELECT has no ORDER BY, so sorting is what makes the order stable.
    out.sort();
    return out;
}

// A shop deleted on the service leaves this file: its rows, its outbox, the
// settings naming its rows go; shop-2's rows, unsent changes and settings
// and the device's settings stay exactly as they were. A file that held
// nothing but the deleted shop keeps nothing at all.
TEST_F(BackupShopsTest, aRemovedShopLeavesNothingOfItselfAndTouchesNoOtherShop) {
    struct Case {
        const char* name;
        const char* cursorOf;  // the shop whose pull cursor the file keeps
        bool forget;           // forgetShop rather than removeShop
    };
    const Case cases[] = {
        {"removed, the cursor is the other shop's", "shop-2", false},
        {"removed, the cursor is its own", "shop-1", false},
        {"forgotten beside another shop", "shop-1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closeLive();
        QFile::remove(m_live);
        openLive();
        seedTwoShops();
        // Replaces the seeded owner of the cursor. The sync_cursor value keeps its text
        // "cursor-of-shop-2" in every case; only this key decides whose it is.
        setSetting(QStringLiteral("sync_cursor_shop"), QString::fromLatin1(c.cursorOf));
        ASSERT_EQ(outboxCountOf(m_other), 1);
        const QStringList before = await(m_db->read([](Connection& conn) { return everyRowOf(conn); }));
        // The ids are collected before the removal, since afterwards the rows are gone. They are
        // needed to spot outbox entries, which name a customer by id and not by shop.
        const QStringList ourCustomers = await(m_db->read([this](Connection& conn) {
            QStringList ids;
            conn.forEachRow(QStringLiteral("SELECT id FROM customers WHERE shop_id = ?1"), {m_shop},
                            [&](const RowView& row) { ids << row.text(0); });
            return ids;
        }));
        ASSERT_EQ(ourCustomers.size(), 2);

        await(m_db->transaction([this, forget = c.forget](Connection& conn) {
            // With shop-2 still in the file, both calls are held to the same result; they part
            // only when no other shop is left, as in the last block.
            if (forget) {
                backup::forgetShop(conn, m_shop);
            } else {
                backup::removeShop(conn, m_shop);
            }
        }));

        const QStringList after = await(m_db->read([](Connection& conn) { return everyRowOf(conn); }));
        // What stays is what was there, untouched.
        for (const QString& row : after) EXPECT_TRUE(before.contains(row)) << "changed or new: " << row.toStdString();
        // Nothing of shop-1 is left: no row of it, none naming it or its customers.
        for (const QString& row : after) {
            // Matches shop-1 as a whole value, in the middle of a line or at its end. A key such
            // as "template@shop-1" does not match that way, so those settings are recognised by
            // their marker values.
            EXPECT_FALSE(row.contains(QLatin1String("=shop-1|")) || row.endsWith(QLatin1String("=shop-1")) ||
                         row.contains(QLatin1String("OURPHOTO")) || row.contains(QLatin1String("OURTEMPLATE")))
                << row.toStdString();
            for (const QString& id : ourCustomers) EXPECT_FALSE(row.contains(id)) << row.toStdString();
        }
        const bool cursorWasOurs = QLatin1String(c.cursorOf) == m_shop;
        // Every row of before that was not shop-1's is still there.
        for (const QString& row : before) {
            // Marks the rows that are allowed to disappear. When the cursor is shop-1's, the
            // prefix covers both sync_cursor and sync_cursor_shop; it relies on key being the
            // first column of sync_meta. In the first case the cursor is shop-2's, so both rows
            // must survive.
            bool ours = row.contains(QLatin1String("=shop-1")) || row.contains(QLatin1String("OURPHOTO")) ||
                        row.contains(QLatin1String("OURTEMPLATE")) ||
                        (cursorWasOurs && row.startsWith(QLatin1String("sync_meta|key=sync_cursor")));
            for (const QString& id : ourCustomers) ours = ours || row.contains(id);
            if (!ours) EXPECT_TRUE(after.contains(row)) << "lost: " << row.toStdString();
        }
        EXPECT_EQ(namesOf(m_other), (QStringList{"Zafar Othershop"}));
        EXPECT_EQ(outboxCountOf(m_other), 1);
        EXPECT_EQ(setting(QStringLiteral("pref_pp_user-") + m_other), QStringLiteral("THEIRPHOTO"));
        EXPECT_EQ(setting(QStringLiteral("pref_locale")), QStringLiteral("ru"));
    }

    // The file held shop-1 alone: forgetting it empties every table.
    closeLive();
    QFile::remove(m_live);
    openLive();
    addCustomerOf(m_shop, QStringLiteral("Ali"), QStringLiteral("+998901111111"));
    setSetting(QStringLiteral("pref_locale"), QStringLiteral("ru"));
    // Here pref_locale has to go as well, though it stayed in the cases above: with no other shop
    // in the file, the device's settings are not kept either.
    await(m_db->transaction([this](Connection& conn) { backup::forgetShop(conn, m_shop); }));
    const QStringList left = await(m_db->read([](Connection& conn) { return everyRowOf(conn); }));
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

}  // namespace
}  // namespace borvik::testing
