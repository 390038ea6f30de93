/*
 * Gives tests a database in memory and one insert method per table. A test fills a spec struct
 * with the fields it cares about, the method binds them to a raw INSERT, and exec runs it as one
 * transaction on the database's worker and waits for the end. Rows are therefore in place when the
 * call returns, and code reading through the same db sees them. Nothing here works out one row
 * from another, so a debt's remaining sum is what the test states.
 */
#pragma once

// A small ledger written with raw SQL, so each test states exactly the rows
// it needs: soft-deleted ones, cancelled ones, odd stored texts included.

#include <QDate>

#include <memory>
#include <optional>

#include "core/utils/app_date.h"
#include "data/local/app_database.h"
#include "data/local/db_test_support.h"

namespace borvik::testing {

// Noon local time of a day, as the UTC instant a fixed clock takes.
inline QDateTime localNoon(const QDate& day) { return QDateTime(day, QTime(12, 0)).toUTC(); }

class SqlLedger {
public:
    // Default shop of each spec; a repository under test has to be opened for this same id to see
    // the rows.
    static constexpr const char* shop = "shop-1";
    static constexpr const char* otherShop = "shop-2";

    // SQLite keeps a :memory: database for as long as its connection is open, so each ledger
    // starts empty and leaves no file behind.
    SqlLedger() : db(std::make_unique<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")))) {}

    // Runs one statement with ?1.. parameters on the worker.
    void exec(const QString& sql, SqlParams params = {}) {
        // The statement and its parameters are copied into the lambda because it runs on the
        // worker.
        await(db->transaction([sql, params](Connection& c) { c.execute(sql, params); }));
    }

    // Tests fill the specs by position, as in {"A", "Aziz"}, or by designated initialisers, which
    // C++ requires in declaration order. Moving a field breaks those calls or changes what they
    // mean.
    struct CustomerSpec {
        QString id{};
        QString name{};
        QString shopId = QString::fromLatin1(shop);
        bool archived = false;
        bool deleted = false;
        qint64 createdAt = 1700000000;
    };
    void customer(const CustomerSpec& s) {
        // ?3 is bound once and fills both created_at and updated_at. A soft-deleted row differs
        // from a live one just in deleted_at, which then holds the creation time.
        exec(QStringLiteral("INSERT INTO customers (id, shop_id, created_at, updated_at, deleted_at, full_name, "
                            "is_archived) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6)"),
             {pad(s.id), s.shopId, s.createdAt, s.deleted ? SqlValue(s.createdAt) : SqlValue(), s.name,
              s.archived});
    }

    // Dates and status are plain text, so a test can store values that the app's own types would
    // not produce.
    struct DebtSpec {
        QString id{};
        QString customerId{};
        qint64 amount = 0;
        std::optional<qint64> remaining{};  // default: the amount
        QString debtDate{};                 // day key as stored
        std::optional<QString> dueDate{};
        QString status = QStringLiteral("open");
        QString shopId = QString::fromLatin1(shop);
        bool deleted = false;
        qint64 createdAt = 1700000000;
        std::optional<QString> description{};
        std::optional<qint64> number{};
    };
    void debt(const DebtSpec& s) {
        exec(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, deleted_at, customer_id, "
                            "amount, remaining, debt_date, due_date, status, description, number) "
                            "VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)"),
             {pad(s.id), s.shopId, s.createdAt, s.deleted ? SqlValue(s.createdAt) : SqlValue(), pad(s.customerId),
              s.amount, s.remaining.value_or(s.amount), s.debtDate, s.dueDate, s.status, s.description,
              s.number});
    }

    // A payment names a customer and no debt; how it lowers a balance is left to the queries under
    // test.
    struct PaymentSpec {
        QString id{};
        QString customerId{};
        qint64 amount = 0;
        QString paymentDate{};
        QString method = QStringLiteral("cash");
        QString shopId = QString::fromLatin1(shop);
        bool deleted = false;
        qint64 createdAt = 1700000000;
        std::optional<QString> note{};
    };
    void payment(const PaymentSpec& s) {
        exec(QStringLiteral("INSERT INTO payments (id, shop_id, created_at, updated_at, deleted_at, customer_id, "
                            "amount, payment_date, method, note) VALUES (?1, ?2, ?3, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"),
             {pad(s.id), s.shopId, s.createdAt, s.deleted ? SqlValue(s.createdAt) : SqlValue(), pad(s.customerId),
              s.amount, s.paymentDate, s.method, s.note});
    }

    // One planned part of a debt, tied to it by debtId. The id is padded like the debt's own, so
    // the short name used for the debt works here too.
    struct LineSpec {
        QString id{};
        QString debtId{};
        QString dueDate{};
        qint64 amount = 0;
        bool deleted = false;
        QString shopId = QString::fromLatin1(shop);
    };
    void line(const LineSpec& s) {
        exec(QStringLiteral("INSERT INTO debt_installments (id, shop_id, created_at, updated_at, deleted_at, "
                            "debt_id, due_date, amount) VALUES (?1, ?2, 1700000000, 1700000000, ?3, ?4, ?5, ?6)"),
             {pad(s.id), s.shopId, s.deleted ? SqlValue(1700000000) : SqlValue(), pad(s.debtId), s.dueDate,
              s.amount});
    }

    // Short readable ids padded to the stored 36 characters.
    static QString pad(const QString& id) { return id.leftJustified(36, QLatin1Char('.')); }
    static QString key(const QDate& day) { return dayKey(day); }

    std::unique_ptr<AppDatabase> db;
};

}  // namespace borvik::testing
