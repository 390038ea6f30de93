#include "data/local/allocation_marks.h"

#include "data/local/connection.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace borvik::allocationMarks {

namespace {

struct Definition {
    QString name;
    QString sql;  // as SQLite keeps it in sqlite_master
};

// Why the marks: 14 Dec 2026, payment_bench (200 payments onto a customer
// with 500 open debts): process CPU per write 2.28-2.37 -> 0.78-0.90 ms,
// the raw side's 0.31-0.47 ms. Before, each repetition was slower than the
// last: the full recompute read every payment the earlier ones had added.
const QString kTable = QStringLiteral("allocation_marks");
const QString kOpenDebtsIndex = QStringLiteral("ix_debts_open_by_day");
const QString kLivePaymentsIndex = QStringLiteral("ix_payments_live_by_day");
const QString kLiveSharesIndex = QStringLiteral("ix_allocations_live_by_payment");

QString unmark(const QString& who) {
    return QStringLiteral("DELETE FROM allocation_marks WHERE customer_id %1;").arg(who);
}

QList<Definition> definitions() {
    QList<Definition> out;
    out.append({kTable, QStringLiteral("CREATE TABLE allocation_marks (customer_id TEXT NOT NULL PRIMARY KEY, "
                                       "shop_id TEXT NOT NULL) WITHOUT ROWID")});
    // A customer's debts that still owe something, in the spread's order, so
    // that a new payment reads only the ones it pays off and stops. Only
    // open debts are in it, so it stays small whatever the history.
    out.append({kOpenDebtsIndex,
                QStringLiteral("CREATE INDEX ix_debts_open_by_day ON debts (customer_id, debt_date, created_at, id) "
                               "WHERE deleted_at IS NULL AND status IN ('open', 'partial')")});
    // A customer's live payments in the spread's order, so that a new
    // payment finds the few that come after it, with what it reads of them.
    out.append(
        {kLivePaymentsIndex,
         QStringLiteral("CREATE INDEX ix_payments_live_by_day ON payments "
                        "(customer_id, payment_date, created_at, id, shop_id, amount) WHERE deleted_at IS NULL")});
    // A payment's live shares, read from the index alone.
    out.append({kLiveSharesIndex, QStringLiteral("CREATE INDEX ix_allocations_live_by_payment ON payment_allocations "
                                                 "(payment_id, debt_id, amount, id) WHERE deleted_at IS NULL")});

    // Before the write, so that a row a REPLACE would delete (which fires
    // no delete trigger) still unmarks its customer: an insert or a change
    // of id unmarks whoever holds the row of the new id.
    // Debts and payments: the columns the spread reads.
    struct Source {
        const char* table;
        const char* columns;
    };
    const Source sources[] = {
        {"debts", "id, shop_id, customer_id, amount, remaining, status, debt_date, created_at, deleted_at"},
        {"payments", "id, shop_id, customer_id, amount, payment_date, created_at, deleted_at"},
    };
    for (const Source& s : sources) {
        const QString table = QString::fromLatin1(s.table);
        const QString holder = QStringLiteral("IN (SELECT customer_id FROM %1 WHERE id = NEW.id)").arg(table);
        out.append({QStringLiteral("allocation_marks_%1_insert").arg(table),
                    QStringLiteral("CREATE TRIGGER allocation_marks_%1_insert BEFORE INSERT ON %1 BEGIN %2 %3 END")
                        .arg(table, unmark(QStringLiteral("= NEW.customer_id")), unmark(holder))});
        out.append({QStringLiteral("allocation_marks_%1_update").arg(table),
                    QStringLiteral("CREATE TRIGGER allocation_marks_%1_update BEFORE UPDATE OF %2 ON %1 BEGIN %3 END")
                        .arg(table, QString::fromLatin1(s.columns),
                             unmark(QStringLiteral("IN (OLD.customer_id, NEW.customer_id)")))});
        out.append({QStringLiteral("allocation_marks_%1_rekey").arg(table),
                    QStringLiteral("CREATE TRIGGER allocation_marks_%1_rekey BEFORE UPDATE OF id ON %1 "
                                   "WHEN NEW.id IS NOT OLD.id BEGIN %2 END")
                        .arg(table, unmark(holder))});
        out.append({QStringLiteral("allocation_marks_%1_delete").arg(table),
                    QStringLiteral("CREATE TRIGGER allocation_marks_%1_delete AFTER DELETE ON %1 BEGIN %2 END")
                        .arg(table, unmark(QStringLiteral("= OLD.customer_id")))});
    }
    // An allocation row counts for its payment's customer (the recompute
    // reads them through the payment); a row whose payment is not here yet
    // unmarks that customer when the payment arrives.
    const QString owner = QStringLiteral("IN (SELECT customer_id FROM payments WHERE id %1)");
    const QString holder =
        owner.arg(QStringLiteral("IN (SELECT payment_id FROM payment_allocations WHERE id = NEW.id)"));
    out.append({QStringLiteral("allocation_marks_payment_allocations_insert"),
                QStringLiteral("CREATE TRIGGER allocation_marks_payment_allocations_insert BEFORE INSERT ON "
                               "payment_allocations BEGIN %1 %2 END")
                    .arg(unmark(owner.arg(QStringLiteral("= NEW.payment_id"))), unmark(holder))});
    out.append({QStringLiteral("allocation_marks_payment_allocations_update"),
                QStringLiteral("CREATE TRIGGER allocation_marks_payment_allocations_update BEFORE UPDATE ON "
                               "payment_allocations BEGIN %1 %2 END")
                    .arg(unmark(owner.arg(QStringLiteral("IN (OLD.payment_id, NEW.payment_id)"))), unmark(holder))});
    out.append({QStringLiteral("allocation_marks_payment_allocations_delete"),
                QStringLiteral("CREATE TRIGGER allocation_marks_payment_allocations_delete AFTER DELETE ON "
                               "payment_allocations BEGIN %1 END")
                    .arg(unmark(owner.arg(QStringLiteral("= OLD.payment_id"))))});
    return out;
}

// Our stored definitions by name: the table, the index and every trigger
// named like ours.
QHash<QString, QString> stored(Connection& c) {
    QHash<QString, QString> out;
    c.forEachRow(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name IN (?1, ?2, ?3, ?4) OR "
                                "(type = 'trigger' AND name LIKE 'allocation\\_marks\\_%' ESCAPE '\\')"),
                 {kTable, kOpenDebtsIndex, kLivePaymentsIndex, kLiveSharesIndex},
                 [&](const RowView& row) { out.insert(row.text(0), row.isNull(1) ? QString() : row.text(1)); });
    return out;
}

}  // namespace

void ensure(Connection& c) {
    const QList<Definition> wanted = definitions();
    const QHash<QString, QString> have = stored(c);
    bool upToDate = have.size() == wanted.size();
    for (const Definition& d : wanted) upToDate = upToDate && have.value(d.name) == d.sql;
    if (upToDate) return;
    // Made again as a whole and empty: a missing or different trigger means
    // writes may have gone by without unmarking anyone.
    Transaction transaction(c);
    for (auto it = have.begin(); it != have.end(); ++it) {
        if (it.key() != kTable && it.key() != kOpenDebtsIndex && it.key() != kLivePaymentsIndex &&
            it.key() != kLiveSharesIndex) {
            c.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(it.key()));
        }
    }
    c.exec(QStringLiteral("DROP INDEX IF EXISTS ix_debts_open_by_day"));
    c.exec(QStringLiteral("DROP INDEX IF EXISTS ix_payments_live_by_day"));
    c.exec(QStringLiteral("DROP INDEX IF EXISTS ix_allocations_live_by_payment"));
    c.exec(QStringLiteral("DROP TABLE IF EXISTS allocation_marks"));
    for (const Definition& d : wanted) c.exec(d.sql);
    transaction.commit();
}

void clear(Connection& c) { c.exec(QStringLiteral("DELETE FROM allocation_marks")); }

QString debtInsertTrigger() { return QStringLiteral("allocation_marks_debts_insert"); }

void unmark(Connection& c, const QString& customerId) {
    c.execute(QStringLiteral("DELETE FROM allocation_marks WHERE customer_id = ?1"), {customerId});
}

}  // namespace borvik::allocationMarks
