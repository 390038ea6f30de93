#include "../ledger_test_support.h"

#include "data/import/import_writer.h"

#include "core/errors/app_exception.h"
#include "core/utils/column_bounds.h"
#include "data/local/tables.h"
#include "../local/day_totals_check.h"
#include "../local/ledger_totals_check.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <limits>
#include <tuple>

namespace borvik {
namespace {

using testing::await;

class ImportWriterTest : public testing::LedgerFixture {
protected:
    ImportWriter m_writer{m_dao};

    static ImportRow row(const QString& name, qint64 amount, std::optional<QString> phone = std::nullopt,
                         std::optional<QString> description = std::nullopt) {
        return {name, std::move(phone), amount, QDate(2024, 3, 1), std::nullopt, DebtKind::qarz, std::move(description)};
    }

    ImportResult import(QList<ImportRow> rows) {
        ImportPlan plan;
        plan.rows = std::move(rows);
        return await(m_writer.write(plan));
    }

    qint64 debtsOf(const QString& customerId) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM debts WHERE customer_id = ?1 AND deleted_at IS NULL"),
                      {customerId});
    }
    qint64 customers() { return scalar(QStringLiteral("SELECT COUNT(*) FROM customers")); }
};

TEST_F(ImportWriterTest, KeysOfPhonesAndNames) {
    const struct {
        std::optional<QString> cell;
        std::optional<QString> phone;
        QString key;
    } phones[] = {
        {QStringLiteral("+998 90 123-45-67"), QStringLiteral("+998901234567"), "901234567"},
        {QStringLiteral("90 123 45 67"), QStringLiteral("+998901234567"), "901234567"},
        {QStringLiteral("9.98901234567E+11"), QStringLiteral("+998901234567"), "901234567"},
        {QStringLiteral("12345678"), std::nullopt, ""},
        {QStringLiteral("  "), std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : phones) {
        const auto phone = import_rules::importPhone(c.cell);
        EXPECT_EQ(phone, c.phone) << qPrintable(c.cell.value_or("none"));
        EXPECT_EQ(import_rules::phoneKey(phone), c.key) << qPrintable(c.cell.value_or("none"));
    }
    EXPECT_EQ(import_rules::nameKey(QStringLiteral("  Ali \u02BBO\u2019g`li  ")), QStringLiteral("ali ogli"));
}

TEST_F(ImportWriterTest, RowsFindTheirCustomers) {
    const Customer byPhone = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    const Customer byName = addCustomer(QStringLiteral("O'tkir  Karimov"));
    const Customer twinA = addCustomer(QStringLiteral("Vali"));
    const Customer twinB = addCustomer(QStringLiteral("vali"));

    const ImportResult result = import({
        row("Someone else", 100, QStringLiteral("90 123 45 67")),  // phone wins over name
        row("otkir karimov", 200),                                 // one customer has the name
        row("Vali", 300),                                          // two do: a new customer
        row("O'tkir Karimov", 400, QStringLiteral("1234")),        // short phone dropped: by name
        row("Vali", 500),                                          // three do now: another one
        row("Ali", 600, QStringLiteral("90 765 43 21")),           // phone unknown: by name
        row("Zafar", 700, QStringLiteral("907654321")),            // a new customer with that phone
        row("Ali", 800, QStringLiteral("90 765 43 21")),           // now found by the phone
    });
    EXPECT_EQ(result, (ImportResult{8, 3, 0}));
    EXPECT_EQ(debtsOf(byPhone.id), 2);
    EXPECT_EQ(debtsOf(byName.id), 2);
    EXPECT_EQ(debtsOf(twinA.id) + debtsOf(twinB.id), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE lower(full_name) = 'vali'")), 4);
    EXPECT_EQ(debtsOf(text(QStringLiteral("SELECT id FROM customers WHERE full_name = 'Zafar'"))), 2);
    EXPECT_EQ(customers(), 7);
    EXPECT_EQ(text(QStringLiteral("SELECT COALESCE(phone, 'none') FROM customers WHERE full_name = 'Vali' "
                                  "ORDER BY created_at DESC LIMIT 1")),
              "none");
    // Each debt went through the ordinary create: audit and sync entries.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entity_type = 'debt'")), 8);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'debts'")), 8);
}

TEST_F(ImportWriterTest, ImportingTwiceWritesNothingNew) {
    addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    const QList<ImportRow> rows = {row("Ali", 100, QStringLiteral("901234567"), QStringLiteral("un")),
                                   row("Bobur", 200, std::nullopt),
                                   row("Bobur", 200, std::nullopt)};  // repeated in the file: written once
    EXPECT_EQ(import(rows), (ImportResult{2, 1, 1}));
    const QString before = dump();
    EXPECT_EQ(import(rows), (ImportResult{0, 0, 3}));
    EXPECT_EQ(dump(), before);
}

// The preview decides each row as the write does and writes nothing: its
// count and sum are what the write then adds, with the rows the ledger holds
// already (found by phone or by name, cancelled ones too) left out.
TEST_F(ImportWriterTest, ThePreviewIsWhatTheWriteAdds) {
    const Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    addDebt(ali.id, 100, QDate(2024, 3, 1));
    const Debt cancelled = addDebt(ali.id, 300, QDate(2024, 3, 1));
    await(m_debts.cancel(cancelled.id));
    ImportPlan plan;
    plan.rows = {row("Someone", 100, QStringLiteral("90 123 45 67")),  // Ali's by the phone: held
                 row("ali", 300),                                      // cancelled, still held
                 row("Ali", 400),
                 row("Bobur", 200), row("Bobur", 200),                 // repeated: once
                 row("Vali", 0), row("Soli", 50)};
    plan.rows[5].customerOnly = true;
    const qint64 before = scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM debts"));
    const QString stored = dump();
    const ImportPreview preview = await(m_writer.preview(plan));
    // Four customers touched, three of them made (Bobur, Vali, Soli).
    EXPECT_EQ(preview, (ImportPreview{3, 400 + 200 + 50, 4, 3}));
    EXPECT_EQ(dump(), stored);
    const ImportResult written = await(m_writer.write(plan));
    EXPECT_EQ(written.debts, preview.debts);
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(amount) FROM debts")) - before, preview.total);
    EXPECT_EQ(await(m_writer.preview(plan)), (ImportPreview{0, 0, 4}));
}

// A cancelled preview (the user's Cancel, the program's end) stops with
// ImportCancelled and writes nothing; an unset flag changes nothing.
TEST_F(ImportWriterTest, ACancelledPreviewStopsAndWritesNothing) {
    ImportPlan plan;
    for (int i = 0; i < 3000; ++i) plan.rows.append(row(QStringLiteral("Mijoz %1").arg(i), 100 + i));
    const QString stored = dump();
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(await(m_writer.preview(plan, cancel)).debts, 3000);
    cancel->store(true);
    EXPECT_THROW(await(m_writer.preview(plan, cancel)), ImportCancelled);
    EXPECT_EQ(dump(), stored);
}

TEST_F(ImportWriterTest, DeletedDebtsAreWrittenAgainCancelledOnesAreNot) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt cancelled = addDebt(ali.id, 100, QDate(2024, 3, 1));
    await(m_debts.cancel(cancelled.id));
    const Debt deleted = addDebt(ali.id, 200, QDate(2024, 3, 1));
    exec(QStringLiteral("UPDATE debts SET deleted_at = 1 WHERE id = '%1'").arg(deleted.id));
    EXPECT_EQ(import({row("Ali", 100), row("Ali", 200)}), (ImportResult{1, 0, 1}));
}

// Imported debts take a customer's advance as debts entered by hand do:
// the import places it once after its rows, the form after each debt.
TEST_F(ImportWriterTest, AnAdvanceIsPlacedOnImportedDebtsAsOnTypedOnes) {
    const Customer imported = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    const Customer typed = addCustomer(QStringLiteral("Vali"), QStringLiteral("+998907654321"));
    for (const Customer& c : {imported, typed}) pay(c.id, 250, QDate(2024, 2, 1));
    const struct {
        qint64 amount;
        const char* note;
        QDate day;
    } debts[] = {{100, "un", QDate(2024, 3, 1)}, {200, "shakar", QDate(2024, 3, 2)}, {50, "choy", QDate(2024, 3, 3)}};

    QList<ImportRow> rows;
    for (const auto& d : debts) {
        ImportRow r = row("Ali", d.amount, QStringLiteral("901234567"), QString::fromLatin1(d.note));
        r.debtDate = d.day;
        rows << r;
        DebtRepository::NewDebt input;
        input.customerId = typed.id;
        input.amount = d.amount;
        input.debtDate = d.day;
        input.description = QString::fromLatin1(d.note);
        tick();
        await(m_debts.create(input));
    }
    EXPECT_EQ(import(rows), (ImportResult{3, 0, 0}));

    const auto remaining = [this](const QString& customerId) {
        return text(QStringLiteral("SELECT group_concat(description || ':' || remaining || ':' || status, ' ') FROM "
                                   "(SELECT * FROM debts WHERE customer_id = ?1 ORDER BY debt_date)"),
                    {customerId});
    };
    EXPECT_EQ(remaining(imported.id), QStringLiteral("un:0:closed shakar:50:partial choy:50:open"));
    EXPECT_EQ(remaining(imported.id), remaining(typed.id));
}

// The import writes each debt's audit and outbox entries itself; they must
// be what the ordinary create writes for the same debt, whatever the text.
TEST_F(ImportWriterTest, EachDebtGetsTheAuditAndOutboxEntriesOfATypedDebt) {
    const Customer imported = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    const Customer typed = addCustomer(QStringLiteral("Vali"), QStringLiteral("+998907654321"));
    const struct {
        std::optional<QString> description;
        DebtKind kind;
        std::optional<QDate> due;
    } debts[] = {
        {std::nullopt, DebtKind::qarz, std::nullopt},
        {QStringLiteral("un \"oliy\" nav"), DebtKind::qemdo, QDate(2024, 4, 1)},
        // Tab and line breaks are the control characters a text may hold.
        {QStringLiteral("C:\\ombor\\1\tqator\nikki\r\n"), DebtKind::qarz, std::nullopt},
        {QString::fromUtf8("\x7f / \xd1\x81\xd0\xb0\xd1\x85\xd0\xb0\xd1\x80 \xf0\x9f\x8d\x9e"), DebtKind::qemdo,
         QDate(2024, 12, 31)},
    };
    QList<ImportRow> rows;
    qint64 amount = 100;
    for (const auto& d : debts) {
        ImportRow r = row("Ali", amount, QStringLiteral("901234567"), d.description);
        r.kind = d.kind;
        r.dueDate = d.due;
        rows << r;
        DebtRepository::NewDebt input;
        input.customerId = typed.id;
        input.amount = amount++;
        input.debtDate = r.debtDate;
        input.description = d.description;
        input.kind = d.kind;
        input.dueDate = d.due;
        await(m_debts.create(input));
    }
    EXPECT_EQ(import(rows), (ImportResult{4, 0, 0}));

    // By amount: the audit's new data and the queued payload, with the
    // customer's id made the same.
    const auto entries = [this](const QString& customerId, const QString& otherId) {
        return run([=](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT a.new_data, q.payload FROM debts d "
                                        "JOIN audit_logs a ON a.entity_id = d.id AND a.action = 'create' "
                                        "JOIN sync_queue q ON q.entity_id = d.id AND q.table_name = 'debts' "
                                        "WHERE d.customer_id = ?1 ORDER BY d.amount"),
                         {customerId}, [&](const RowView& r) {
                             out << r.text(0).replace(customerId, otherId) << r.text(1).replace(customerId, otherId);
                         });
            return out;
        });
    };
    const QStringList fromImport = entries(imported.id, typed.id);
    ASSERT_EQ(fromImport.size(), 8);
    EXPECT_EQ(fromImport, entries(typed.id, typed.id));

    // And the outbox holds what a fresh snapshot of each stored row gives.
    const auto payloads = [this] {
        return run([](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT payload FROM sync_queue WHERE table_name = 'debts' ORDER BY entity_id"),
                         {}, [&](const RowView& r) { out << r.text(0); });
            return out;
        });
    };
    const QStringList queued = payloads();
    await(m_db.transaction([this](Connection& c) {
        QStringList ids;
        c.forEachRow(QStringLiteral("SELECT id FROM debts"), {}, [&](const RowView& r) { ids << r.text(0); });
        for (const QString& id : ids)
            SyncQueueDao(m_db).enqueueRow(c, id, QStringLiteral("insert"), QStringLiteral("debts"));
    }));
    EXPECT_EQ(payloads(), queued);
}

// A file of many rows, with customers old and new, repeats and due days,
// goes in as the file orders it: the debts in its order, each new customer
// queued before its first debt, and each debt's ids and entries its own.
TEST_F(ImportWriterTest, ManyRowsGoInInTheFileOrderWithTheirOwnEntries) {
    const Customer old = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    const Debt stored = addDebt(old.id, 7, QDate(2024, 3, 1));
    QList<ImportRow> rows;
    QStringList expected;
    // Enough rows that the writer prepares and writes them in several
    // windows, with customers made in each.
    constexpr int kRows = 9000;
    for (int i = 0; i < kRows; ++i) {
        // Row 0 repeats Ali's stored debt; rows 99, 199, ... repeat the one before.
        const bool repeat = i == 0 || i % 100 == 99;
        const qint64 amount = i == 0 ? 7 : repeat ? i - 1 : i;
        const std::optional<QString> description =
            i == 0 ? std::nullopt : std::optional(QStringLiteral("row %1").arg(repeat ? i - 1 : i));
        ImportRow r = row(i % 7 == 0 ? QStringLiteral("Ali") : QStringLiteral("Mijoz %1").arg(i / 50), amount,
                          i % 7 == 0 ? std::optional(QStringLiteral("901234567")) : std::nullopt, description);
        if (repeat && i > 0) r.customerName = rows.back().customerName, r.phone = rows.back().phone;
        if (i % 3 == 0) r.dueDate = QDate(2024, 4, 1 + i % 28);
        r.kind = i % 2 ? DebtKind::qarz : DebtKind::qemdo;
        rows << r;
        if (!repeat) expected << QStringLiteral("%1 %2").arg(amount).arg(*description);
    }
    EXPECT_EQ(import(rows), (ImportResult{int(expected.size()), kRows / 50, 1 + kRows / 100}));

    const auto [written, queue, mismatches, badIds] = run([&](Connection& c) {
        QStringList debts;
        c.forEachRow(QStringLiteral("SELECT amount, description FROM debts WHERE description LIKE 'row %' ORDER BY rowid"), {},
                     [&](const RowView& r) { debts << QStringLiteral("%1 %2").arg(r.integer(0)).arg(r.text(1)); });
        // The outbox in its order, as "customers <name>" or the debt's amount.
        QStringList queued;
        c.forEachRow(QStringLiteral("SELECT q.table_name, c.full_name, d.amount FROM sync_queue q "
                                    "LEFT JOIN customers c ON q.table_name = 'customers' AND c.id = q.entity_id "
                                    "LEFT JOIN debts d ON q.table_name = 'debts' AND d.id = q.entity_id "
                                    "WHERE c.full_name LIKE 'Mijoz %' OR d.description LIKE 'row %' ORDER BY q.rowid"),
                     {}, [&](const RowView& r) {
                         queued << (r.text(0) == QStringLiteral("customers") ? QStringLiteral("customer ") + r.text(1)
                                                                              : QString::number(r.integer(2)));
                     });
        // Debts whose audit entry or outbox entry tells of another row.
        QStringList wrong;
        c.forEachRow(QStringLiteral("SELECT d.id, d.customer_id, d.kind, d.amount, d.debt_date, d.due_date, "
                                    "a.new_data, q.payload FROM debts d "
                                    "JOIN audit_logs a ON a.entity_id = d.id AND a.action = 'create' "
                                    "JOIN sync_queue q ON q.entity_id = d.id AND q.table_name = 'debts' "
                                    "WHERE d.description LIKE 'row %'"),
                     {}, [&](const RowView& r) {
                         const QJsonObject audit = QJsonDocument::fromJson(r.text(6).toUtf8()).object();
                         const QJsonObject data = QJsonDocument::fromJson(r.text(7).toUtf8()).object()["data"].toObject();
                         for (const QJsonObject& o : {audit, data}) {
                             if (o["customer_id"].toString() != r.text(1) || o["kind"].toString() != r.text(2)
                                 || o["amount"].toInteger() != r.integer(3) || o["debt_date"].toString() != r.text(4)
                                 || o["due_date"].toString() != (r.isNull(5) ? QString() : r.text(5)))
                                 wrong << r.text(0);
                         }
                     });
        // Ids of the debts and their audit entries: distinct random version-4
        // ids. The entries of Ali and the debt stored before the import were
        // written one at a time, led by their moment (version 7).
        QStringList ids;
        c.forEachRow(QStringLiteral("SELECT id FROM debts UNION ALL SELECT id FROM audit_logs WHERE entity_id NOT IN "
                                    "(?1, ?2)"),
                     {old.id, stored.id},
                     [&](const RowView& r) { ids << r.text(0); });
        static const QRegularExpression v4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        QStringList bad;
        for (const QString& id : ids)
            if (!v4.match(id).hasMatch()) bad << id;
        if (QSet<QString>(ids.begin(), ids.end()).size() != ids.size()) bad << QStringLiteral("an id twice");
        return std::tuple{debts, queued, wrong, bad};
    });
    EXPECT_EQ(written, expected);
    EXPECT_EQ(mismatches, QStringList());
    EXPECT_EQ(badIds, QStringList());

    // The debts in the outbox in the file's order, each new customer before
    // its first debt.
    QStringList queuedDebts;
    QSet<QString> queuedCustomers;
    for (const QString& entry : queue) {
        if (entry.startsWith(QStringLiteral("customer "))) queuedCustomers.insert(entry.mid(9));
        else queuedDebts << entry;
    }
    QStringList expectedAmounts;
    for (const QString& e : expected) expectedAmounts << e.section(u' ', 0, 0);
    EXPECT_EQ(queuedDebts, expectedAmounts);
    EXPECT_EQ(queuedCustomers.size(), kRows / 50);
    for (qsizetype at = 0, seen = 0; at < queue.size(); ++at) {
        if (queue[at].startsWith(QStringLiteral("customer "))) continue;
        const int i = expectedAmounts[seen++].toInt();
        if (i % 7 == 0) continue;
        const QString owner = QStringLiteral("customer Mijoz %1").arg(i / 50);
        EXPECT_TRUE(queue.indexOf(owner) >= 0 && queue.indexOf(owner) < at) << qPrintable(owner);
    }
}

// The same for a customer the import makes: its row, audit entry and
// outbox entry are those of the customer form's create with a shared phone.
TEST_F(ImportWriterTest, EachNewCustomerGetsTheEntriesOfATypedOne) {
    // A phone's last two digits are the file's number: each file's customer
    // is new, as a name two customers have is.
    const struct {
        QString name;
        bool hasPhone;
    } customers[] = {
        {QStringLiteral("Bobur \"Usta\" "), true},
        {QStringLiteral("Vali\\aka\t"), false},
    };
    const auto entries = [this](const QString& id, const QString& asId) {
        return run([=](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT c.full_name, COALESCE(c.phone, '-'), COALESCE(c.address, '-'), "
                                        "COALESCE(c.note, '-'), c.tags, c.is_archived, COALESCE(c.credit_limit, '-'), "
                                        "c.version, c.is_synced, c.created_at, a.new_data, q.payload FROM customers c "
                                        "JOIN audit_logs a ON a.entity_id = c.id AND a.action = 'create' "
                                        "JOIN sync_queue q ON q.entity_id = c.id WHERE c.id = ?1"),
                         {id}, [&](const RowView& r) {
                             for (int i = 0; i < r.columnCount(); ++i) out << r.value(i).toText().replace(id, asId);
                         });
            return out;
        });
    };
    // Alone, and among many new customers in a row: amid the first of them,
    // and last after a run of others.
    constexpr int kOthers = 20;
    int file = 0;
    for (const auto& c : customers) {
        for (const int at : {-1, 5, kOthers}) {
            const int two = 30 + file++;
            const std::optional<QString> cell =
                c.hasPhone ? std::optional(QStringLiteral("90 111 22 %1").arg(two)) : std::nullopt;
            const std::optional<QString> phone =
                c.hasPhone ? std::optional(QStringLiteral("+9989011122%1").arg(two)) : std::nullopt;
            QList<ImportRow> rows;
            for (int k = 0; at >= 0 && k < kOthers; ++k) rows << row(QStringLiteral("Other %1 %2").arg(two).arg(k), 50);
            if (at >= 0) rows.insert(at, row(c.name, 100, cell));
            else rows << row(c.name, 100, cell);
            const int made = int(rows.size());
            EXPECT_EQ(import(rows), (ImportResult{made, made, 0})) << qPrintable(c.name) << at;
            const QString imported =
                text(QStringLiteral("SELECT id FROM customers ORDER BY rowid DESC LIMIT 1 OFFSET %1")
                         .arg(at < 0 ? 0 : made - 1 - at));
            const Customer typed = await(m_customers.create(c.name, phone, std::nullopt, std::nullopt, true));
            const QStringList fromImport = entries(imported, typed.id);
            ASSERT_EQ(fromImport.size(), 12) << qPrintable(c.name) << at;
            EXPECT_EQ(fromImport, entries(typed.id, typed.id)) << qPrintable(c.name) << at;
        }
    }
}

// A customer's total may not leave 64 bits, counting the import's own
// earlier rows; the refused import writes nothing, also when it fails after
// enough rows that some of their texts were being made aside. The customer's
// large debt is stored as a pulled row would be: no write of this device
// takes an amount that large.
TEST_F(ImportWriterTest, RowsThatWouldCarryATotalPastTheLimitAreRefused) {
    constexpr qint64 kTop = std::numeric_limits<qint64>::max();
    QList<qint64> many;
    for (qint64 amount = 1; amount <= 1200; ++amount) many << amount;
    many << 100000;
    const struct {
        const char* name;
        const char* phone;
        qint64 stored;
        QList<qint64> amounts;
    } cases[] = {
        {"one row over", "+998901111111", kTop - 50, {100}},
        {"two rows over together", "+998902222222", kTop - 150, {100, 101}},
        {"the last of many rows over", "+998903333333", kTop - 800000, many},
    };
    int day = 0;
    for (const auto& c : cases) {
        const Customer ali = addCustomer(QString::fromLatin1(c.name), QString::fromLatin1(c.phone));
        // Each on a day of its own: two on one day would not fit that day's total.
        exec(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                            "debt_date) VALUES ('pulled-%1', 'shop-1', 1700000000, 1700000000, '%1', %2, %2, "
                            "'2024-01-0%3')")
                 .arg(ali.id)
                 .arg(c.stored)
                 .arg(++day));
        const QString before = dump();
        QList<ImportRow> rows;
        for (qint64 amount : c.amounts) rows << row(QString::fromLatin1(c.name), amount, ali.phone);
        EXPECT_THROW(import(rows), AmountTooLargeException) << c.name;
        EXPECT_EQ(dump(), before) << c.name;
    }
}

// The import sets the days' triggers aside and makes the days again after
// its rows: a day whose total would leave 64 bits refuses the import as the
// triggers would have, instead of keeping a clamped total.
TEST_F(ImportWriterTest, AnImportThatWouldCarryADaysTotalPastTheLimitIsRefused) {
    const Customer pulled = addCustomer(QStringLiteral("Pulled"));
    exec(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                        "debt_date) VALUES ('pulled', 'shop-1', 1700000000, 1700000000, '%1', %2, %2, '2024-03-01')")
             .arg(pulled.id)
             .arg(std::numeric_limits<qint64>::max() - 5));
    const QString before = dump();
    EXPECT_THROW(import({row(QStringLiteral("Vali"), 6)}), AmountTooLargeException);
    EXPECT_EQ(dump(), before);
    import({row(QStringLiteral("Vali"), 5)});
    EXPECT_EQ(scalar(QStringLiteral("SELECT total FROM day_totals WHERE kind = 'given' AND day = '2024-03-01'")),
              std::numeric_limits<qint64>::max());
}

// The import writes its customers and debts by statements of its own: it
// must still refuse what the customer form's and the debt form's creates
// refuse, or the shop's service refuses it on every sync instead. The row at
// fault comes after plain rows, so the refusal also undoes what they wrote.
TEST_F(ImportWriterTest, ValuesTheCreatesRefuseAreRefusedWithNothingWritten) {
    const struct {
        const char* name;
        ImportRow row;
        bool aboveBound;
    } cases[] = {
        {"name of 250 characters", row(QString(250, u'a'), 1000), false},
        {"phone of 25 digits", row(QStringLiteral("Vali"), 1000, QStringLiteral("+") + QString(25, u'9')), false},
        {"amount above the bound", row(QStringLiteral("Soli"), bounds::kMaxAmount + 1), true},
        {"a description with a control character",
         row(QStringLiteral("Gani"), 1000, std::nullopt, QStringLiteral("nav\b1")), false},
        {"a description past the note bound",
         row(QStringLiteral("Hamid"), 1000, std::nullopt, QString(bounds::kMaxNoteLength + 1, u'd')), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump();
        QList<ImportRow> rows;
        for (int i = 0; i < 40; ++i) rows << row(QStringLiteral("Plain %1").arg(i), 1000 + i);
        rows << c.row;
        if (c.aboveBound) {
            EXPECT_THROW(import(rows), AmountAboveLimitException);
        } else {
            EXPECT_THROW(import(rows), InvalidDataException);
        }
        EXPECT_EQ(dump(), before);
        // The longest values the table takes still go in.
        const QString longest = QString(200, u'b');
        EXPECT_NO_THROW(import({row(longest, 1000, QStringLiteral("+") + QString(19, u'9'))}));
        exec(QStringLiteral("DELETE FROM debts; DELETE FROM customers; DELETE FROM sync_queue; DELETE FROM audit_logs"));
    }
}

template <class E>
bool holds(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

// A row refused on its own is named by its number in the file, with why.
TEST_F(ImportWriterTest, ARefusedRowOfAFileIsNamed) {
    const Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901111111"));
    exec(QStringLiteral("INSERT INTO debts (id, shop_id, created_at, updated_at, customer_id, amount, remaining, "
                        "debt_date) VALUES ('pulled', 'shop-1', 1700000000, 1700000000, '%1', %2, %2, '2024-01-01')")
             .arg(ali.id)
             .arg(std::numeric_limits<qint64>::max() - 50));
    // A plan made elsewhere than from a file's check may still hold a name
    // the ledger cannot store.
    ImportPlan unchecked;
    unchecked.rows = {row(QStringLiteral("Vali"), 1000), row(QString(250, u'a'), 1000)};
    unchecked.rowNumbers = {2, 4};
    const struct {
        const char* name;
        ImportPlan plan;
        int row;
        bool (*cause)(const std::exception_ptr&);
    } cases[] = {
        {"a name longer than a customer's", unchecked, 4, &holds<InvalidDataException>},
        {"a debt past the customer's total",
         planImport({{"Mijoz", "Telefon", "Summa"}, {"Vali", "", "10"}, {"Ali", "+998901111111", "1"}},
                    QDate(2024, 3, 15)),
         3, &holds<AmountTooLargeException>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = dump();
        const ImportPlan& plan = c.plan;
        ASSERT_TRUE(plan.errors.isEmpty());
        try {
            await(m_writer.write(plan));
            ADD_FAILURE() << "the import was written";
        } catch (const ImportRowFailure& refused) {
            EXPECT_EQ(refused.row(), c.row);
            EXPECT_TRUE(c.cause(refused.cause()));
        }
        EXPECT_EQ(dump(), before);
    }
}

// A row whose customer the ledger could not store is refused in the plan,
// named with its column and limit, and the import writes the other rows.
TEST_F(ImportWriterTest, RowsWithACustomerTheLedgerCannotStoreAreSkippedAndTheRestWritten) {
    // The plan's bounds are the customers table's.
    EXPECT_EQ(import_rules::maxNameChars(), tables().customers.column(QStringLiteral("full_name"))->maxLength);
    EXPECT_EQ(import_rules::maxPhoneDigits() + 1, tables().customers.column(QStringLiteral("phone"))->maxLength);
    const QString longest = QString(import_rules::maxNameChars(), u'n');
    const QString collapsesToLongest = QString(100, u'c') + QStringLiteral("  \t ") + QString(99, u'd');
    const QString tooLong = QString(250, u'a');
    const struct {
        const char* name;
        QString customer;
        QString phone;
        std::optional<ImportError> error;  // with the row number of the table below
    } cases[] = {
        {"a 250-character name", tooLong, "", ImportError{2, ImportProblem::nameTooLong, std::nullopt}},
        {"the longest name", longest, "", std::nullopt},
        {"a name that collapses to the longest", collapsesToLongest, "", std::nullopt},
        {"a name one past the longest", longest + u'x', "", ImportError{5, ImportProblem::nameTooLong, std::nullopt}},
        {"a 25-digit phone", "Vali", QString(25, u'7'),
         ImportError{6, ImportProblem::phoneTooLong, QString(25, u'7')}},
        {"a 20-digit phone", "Soli", "+" + QString(20, u'5'),
         ImportError{7, ImportProblem::phoneTooLong, "+" + QString(20, u'5')}},
        {"the most digits a phone may have", "Gani", QString(import_rules::maxPhoneDigits(), u'3'), std::nullopt},
        {"a phone in a spreadsheet's exponent form", "Hadi", "9.98901234567E+11", std::nullopt},
        {"a short phone is dropped, not refused", "Jalil", "12345", std::nullopt},
    };
    SheetRows table = {{"Mijoz", "Telefon", "Summa"}};
    QList<ImportError> errors;
    int written = 0;
    for (const auto& c : cases) {
        table.append({c.customer, c.phone, QStringLiteral("100")});
        ASSERT_EQ(!c.error || c.error->row == table.size(), true) << c.name;
        if (c.error) errors.append(*c.error);
        else ++written;
    }
    const ImportPlan plan = planImport(table, QDate(2024, 3, 15));
    EXPECT_EQ(plan.errors, errors);
    EXPECT_EQ(plan.rows.size(), written);
    const ImportResult result = await(m_writer.write(plan));
    EXPECT_EQ(result, (ImportResult{written, written, 0}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM debts")), written);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE full_name = ?1"), {longest}), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE phone = ?1"),
                     {"+" + QString(import_rules::maxPhoneDigits(), u'3')}),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE length(full_name) > ?1"),
                     {qint64(import_rules::maxNameChars())}),
              0);
}

// A fault in any of the writes, at the end of the import, leaves the ledger
// as it was, with its totals still kept by every later write.
TEST_F(ImportWriterTest, AFailureOnTheLastRowLeavesTheLedgerAsItWas) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 999, QDate(2024, 1, 1));
    const struct {
        const char* name;
        const char* fault;
        const char* mend;
    } cases[] = {
        {"the debt refused", "CREATE TRIGGER refuse BEFORE INSERT ON debts WHEN NEW.amount = 999 "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER refuse"},
        {"the debt in conflict", "CREATE UNIQUE INDEX one_amount ON debts (amount)", "DROP INDEX one_amount"},
        {"its outbox entry refused",
         "CREATE TRIGGER refuse BEFORE INSERT ON sync_queue WHEN NEW.entity_id IN "
         "(SELECT id FROM debts WHERE amount = 999 AND debt_date = '2024-03-01') BEGIN SELECT RAISE(ABORT, 'refused'); END",
         "DROP TRIGGER refuse"},
    };
    for (const auto& fault : cases) {
        exec(QString::fromLatin1(fault.fault));
        const QString before = dump();
        const QString indicesBefore = indices();
        ImportPlan plan;
        plan.rows = {row("Ali", 100), row("New", 200), row("Ali", 999)};
        EXPECT_THROW(await(m_writer.write(plan)), DatabaseError) << fault.name;
        EXPECT_EQ(dump(), before) << fault.name;
        EXPECT_EQ(indices(), indicesBefore) << fault.name;
        exec(QString::fromLatin1(fault.mend));

        addDebt(ali.id, 5, QDate(2024, 2, 1));
        const auto [stored, recomputed] =
            run([](Connection& c) { return std::pair{testing::storedTotals(c), testing::recomputedTotals(c)}; });
        EXPECT_EQ(stored, recomputed) << fault.name;
    }
}

// The customer and day totals the screens read equal a full recompute after
// an import of rows for customers old and new, and later writes keep them so.
TEST_F(ImportWriterTest, TheTotalsStayExact) {
    const Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    addDebt(ali.id, 700, QDate(2024, 1, 5));
    pay(ali.id, 300, QDate(2024, 1, 9));
    const auto check = [this](const char* when) {
        const auto [stored, recomputed] = run(&testing::storedAndRecomputedTotals);
        EXPECT_EQ(stored, recomputed) << when;
    };
    ImportRow late = row("Ali", 250, QStringLiteral("901234567"));
    late.debtDate = QDate(2024, 6, 1);
    late.dueDate = QDate(2024, 7, 1);
    EXPECT_EQ(import({row("Ali", 100, QStringLiteral("901234567")), late, row("Bobur", 40), row("Bobur", 60, {}, "x"),
                      row("Vali", 1)}),
              (ImportResult{5, 2, 0}));
    check("after the import");
    EXPECT_EQ(scalar(QStringLiteral("SELECT last_debt_day = '2024-06-01' FROM customer_totals WHERE customer_id = ?1"),
                     {ali.id}),
              1);
    const QString bobur = text(QStringLiteral("SELECT id FROM customers WHERE full_name = 'Bobur'"));
    addDebt(bobur, 7, QDate(2024, 7, 1));
    pay(bobur, 20, QDate(2024, 7, 2));
    check("after later writes");
}

// A row is already in the ledger when its customer has a live debt, cancelled
// or not, of the same amount, day and description, a missing description
// counting as empty; any other difference makes it a new debt.
TEST_F(ImportWriterTest, ARowRepeatsAStoredDebtOnlyWithTheSameAmountDayAndDescription) {
    const Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    const Customer vali = addCustomer(QStringLiteral("Vali"), QStringLiteral("+998907654321"));
    const auto stored = [&](qint64 amount, const QDate& day, const char* description) {
        const Debt debt = addDebt(ali.id, amount, day);
        exec(QStringLiteral("UPDATE debts SET description = %1 WHERE id = '%2'")
                 .arg(description ? QStringLiteral("'%1'").arg(QString::fromUtf8(description)) : QStringLiteral("NULL"),
                      debt.id));
        return debt;
    };
    stored(100, QDate(2024, 3, 1), nullptr);
    stored(200, QDate(2024, 3, 1), "un");
    stored(300, QDate(2024, 3, 2), "");
    await(m_debts.cancel(stored(400, QDate(2024, 3, 1), "choy").id));
    stored(500, QDate(2024, 3, 1), "O\u2018g\u2018it");

    const struct {
        const char* name;
        const char* customer;
        qint64 amount;
        QDate day;
        std::optional<QString> description;
        bool repeats;
    } cases[] = {
        {"no description, stored without one", "Ali", 100, QDate(2024, 3, 1), std::nullopt, true},
        {"a description, stored without one", "Ali", 100, QDate(2024, 3, 1), QStringLiteral("x"), false},
        {"the same description", "Ali", 200, QDate(2024, 3, 1), QStringLiteral("un"), true},
        {"another case", "Ali", 200, QDate(2024, 3, 1), QStringLiteral("UN"), false},
        {"no description, stored empty", "Ali", 300, QDate(2024, 3, 2), std::nullopt, true},
        {"another day", "Ali", 100, QDate(2024, 3, 2), std::nullopt, false},
        {"another amount", "Ali", 101, QDate(2024, 3, 1), std::nullopt, false},
        {"a cancelled debt", "Ali", 400, QDate(2024, 3, 1), QStringLiteral("choy"), true},
        {"beyond ASCII", "Ali", 500, QDate(2024, 3, 1), QString::fromUtf8("O\u2018g\u2018it"), true},
        {"another customer", "Vali", 100, QDate(2024, 3, 1), std::nullopt, false},
    };
    for (const auto& c : cases) {
        const Customer& who = QLatin1String(c.customer) == QLatin1String("Ali") ? ali : vali;
        ImportRow r = row(QString::fromLatin1(c.customer), c.amount, who.phone, c.description);
        r.debtDate = c.day;
        const ImportResult expected = c.repeats ? ImportResult{0, 0, 1} : ImportResult{1, 0, 0};
        EXPECT_EQ(import({r}), expected) << c.name;
        // Written once, it is stored: the same row again repeats it.
        EXPECT_EQ(import({r}), (ImportResult{0, 0, 1})) << c.name;
    }
}

// The import's debts leave the file with the indices it had, each holding
// every row, whether they were set aside while it wrote or not.
TEST_F(ImportWriterTest, AnImportLeavesTheIndicesAsTheyWere) {
    const Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    for (int i = 0; i < 5; ++i) addDebt(ali.id, 10 + i, QDate(2024, 2, 1));
    const QString before = indices();
    for (const int rows : {2, 40}) {
        QList<ImportRow> file;
        for (int i = 0; i < rows; ++i) {
            file << row(QStringLiteral("Mijoz %1").arg(i % 7), 1000 + i, std::nullopt, QStringLiteral("r%1").arg(rows));
        }
        EXPECT_EQ(import(file).debts, rows);
        EXPECT_EQ(indices(), before) << rows;
        EXPECT_EQ(text(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok")) << rows;
    }
}

}  // namespace
}  // namespace borvik
