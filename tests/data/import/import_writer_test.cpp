#include "../ledger_test_support.h"

#include "data/import/import_writer.h"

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
    });
    EXPECT_EQ(result, (ImportResult{4, 1, 0}));
    EXPECT_EQ(debtsOf(byPhone.id), 1);
    EXPECT_EQ(debtsOf(byName.id), 2);
    EXPECT_EQ(debtsOf(twinA.id) + debtsOf(twinB.id), 0);
    EXPECT_EQ(customers(), 5);
    EXPECT_EQ(text(QStringLiteral("SELECT COALESCE(phone, 'none') FROM customers WHERE full_name = 'Vali' "
                                  "ORDER BY created_at DESC LIMIT 1")),
              "none");
    // Each debt went through the ordinary create: audit and sync entries.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE entity_type = 'debt'")), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE table_name = 'debts'")), 4);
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

TEST_F(ImportWriterTest, AFailureOnTheLastRowLeavesTheLedgerAsItWas) {
    addCustomer(QStringLiteral("Ali"));
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON debts WHEN NEW.amount = 999 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString before = dump();
    ImportPlan plan;
    plan.rows = {row("Ali", 100), row("New", 200), row("Ali", 999)};
    EXPECT_THROW(await(m_writer.write(plan)), DatabaseError);
    EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace borvik
