/*
 * Gives ledger tests real repositories over one DAO and one in-memory database, plus helpers that
 * look at the stored rows beneath them. Writes go through the repositories after a one-second
 * clock step. Checks mostly run raw SQL as a job through run(), which waits for the result, so a
 * test reads the outcome of its last write in plain sequential code. Typical use is to add a
 * customer, then debts and payments for it, and then compare rows, allocations, queued changes or
 * whole dumps.
 */
#pragma once

#include "core/utils/clock.h"
#include "data/local/ledger_dao.h"
#include "data/local/ledger_rows.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "data/sync/sync_queue_dao.h"
#include "local/db_test_support.h"

#include <sqlite3.h>

#include "core/utils/qt_print.h"

namespace borvik::testing {

// One shop's ledger on a private in-memory database, with the clock fixed
// at local noon on 15 March 2024, whatever the zone.
class LedgerFixture : public ::testing::Test {
protected:
    const QString m_shop = QStringLiteral("shop-1");
    const QString m_user = QStringLiteral("user-1");
    // Noon on the wall clock: noon UTC is already the 16th east of UTC+12.
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(12, 0)).toUTC()};
    AppDatabase m_db{openDatabaseAt(QStringLiteral(":memory:"))};
    // Members are initialised in declaration order, so the ids and the database must stay above
    // this line and the repositories below it.
    std::shared_ptr<const LedgerDao> m_dao = std::make_shared<LedgerDao>(m_db, m_shop, m_user);
    LocalCustomerRepository m_customers{m_dao};
    LocalDebtRepository m_debts{m_dao};
    LocalPaymentRepository m_payments{m_dao};

    // Each write a second after the one before, so created_at orders them.
    void tick() { m_clock.advanceSecs(1); }

    // The clock moves before the write, so even a create that fails uses up its second.
    Customer addCustomer(const QString& name = QStringLiteral("Ali"), std::optional<QString> phone = std::nullopt) {
        tick();
        return await(m_customers.create(name, phone, std::nullopt, std::nullopt, false));
    }

    // The amount is passed on as given and is not summed from items or schedule, so a test that
    // supplies those must choose figures that agree.
    Debt addDebt(const QString& customerId, qint64 amount, const QDate& day,
                 QList<InstallmentDraft> schedule = {}, QList<DebtItemDraft> items = {}) {
        tick();
        DebtRepository::NewDebt input;
        input.amount = amount;
        input.customerId = customerId;
        input.debtDate = day;
        input.kind = DebtKind::qemdo;
        input.installments = std::move(schedule);
        input.items = std::move(items);
        return await(m_debts.create(input));
    }

    // The day is independent of the fixed clock, so a payment can be back-dated while its creation
    // still follows the earlier writes.
    PaymentResult pay(const QString& customerId, qint64 amount, const QDate& day) {
        tick();
        return await(m_payments.create(amount, customerId, PaymentMethod::cash, std::nullopt, day));
    }

    template <class F>
    auto run(F fn) {
        // The result comes back by value, so fn must return data it owns, not a reference into a
        // row or the connection.
        return await(m_db.read(std::move(fn)));
    }

    void exec(const QString& sql) {
        run([sql](Connection& c) { c.exec(sql); });
    }

    // No row and NULL both give -1: SUM over no rows reads as -1, while COUNT reads as 0.
    qint64 scalar(const QString& sql, SqlParams params = {}) {
        return run([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toInteger() : qint64(-1);
        });
    }

    // No row, NULL and a stored empty text all come back as an empty string.
    QString text(const QString& sql, SqlParams params = {}) {
        return run([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toText() : QString();
        });
    }

    // Every row of every ledger table as text: equal dumps mean nothing was
    // written in between.
    QString dump() {
        return run([](Connection& c) {
            QString out;
            for (const char* table : {"customers", "debts", "debt_items", "debt_installments", "payments",
                                      "payment_allocations", "audit_logs", "sync_queue"}) {
                out += QString::fromLatin1(table) + QLatin1Char('\n');
                // A table name cannot be a bound parameter, hence the quoted insertion; the rowid
                // order keeps two dumps of the same data equal.
                c.forEachRow(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(QLatin1String(table)), {},
                             [&](const RowView& row) {
                                 for (int i = 0; i < row.columnCount(); ++i) out += row.value(i).debugText() + u'|';
                                 out += QLatin1Char('\n');
                             });
            }
            return out;
        });
    }

    // Every index as the file keeps it, table by table in the file's order
    // (the order in which SQLite weighs a table's indices).
    QString indices() {
        // SQLite's automatic indices have a NULL sql, which would turn their whole line NULL and
        // make group_concat skip them without the COALESCE.
        return text(QStringLiteral("SELECT group_concat(tbl_name || ':' || name || ':' || COALESCE(sql, ''), char(10)) "
                                   "FROM (SELECT tbl_name, name, sql FROM sqlite_master WHERE type = 'index' "
                                   "ORDER BY tbl_name, rowid)"));
    }

    // Rows changed by fn on the database's own connection.
    template <class F>
    int changesMadeBy(F fn) {
        return run([fn](Connection& c) mutable {
            // The counter runs from the opening of the connection, so only the difference belongs
            // to fn. An UPDATE that stores the value already there still counts as a change.
            const int before = sqlite3_total_changes(c.handle());
            fn(c);
            return sqlite3_total_changes(c.handle()) - before;
        });
    }

    struct Stored {
        qint64 remaining;
        QString status;
        qint64 version;
    };
    Stored debtRow(const QString& id) {
        return run([id](Connection& c) {
            // Value-initialised, so an unknown id yields 0, an empty status and version 0 instead
            // of a failure.
            Stored s{};
            c.forEachRow(QStringLiteral("SELECT remaining, status, version FROM debts WHERE id = ?1"), {id},
                         [&](const RowView& r) {
                             s = {r.integer(QStringLiteral("remaining")), r.text(QStringLiteral("status")),
                                  r.integer(QStringLiteral("version"))};
                         });
            return s;
        });
    }

    // Live allocation rows as "payment>debt=amount", sorted.
    QStringList liveAllocations() {
        return run([](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT payment_id, debt_id, amount FROM payment_allocations "
                                        "WHERE deleted_at IS NULL"),
                         {}, [&](const RowView& r) {
                             // The first arg fills %1 and %2 together and the second fills %3,
                             // giving for example "P1>A=100000".
                             out << QStringLiteral("%1>%2=%3")
                                        .arg(r.text(QStringLiteral("payment_id")), r.text(QStringLiteral("debt_id")))
                                        .arg(r.integer(QStringLiteral("amount")));
                         });
            // The query sets no order. The sort is by text, so "P>D=100" comes before "P>D=20".
            out.sort();
            return out;
        });
    }

    // The temporary DAO lives until the full expression ends, so it outlasts the wait.
    QList<PendingChange> outbox() { return await(SyncQueueDao(m_db).pending(1000)); }
};

}  // namespace borvik::testing
