#include "../ledger_test_support.h"
#include "data/export/ledger_export.h"
#include "data/import/import_plan.h"
#include "data/import/import_writer.h"

#include <QBuffer>

#include <map>

namespace borvik {
namespace {

using testing::await;

// The app's own ledger export, read back into a shop of its own: the same
// customers with their phones, each owing what it owed.
class OwnExportImportTest : public testing::LedgerFixture {
protected:
    struct Held {
        std::optional<QString> phone;
        qint64 balance = 0;
        bool operator==(const Held&) const = default;
    };
    using Ledger = std::map<QString, Held>;

    Debt addEntry(const QString& customerId, qint64 amount, const QDate& day, DebtKind kind,
                  std::optional<QString> description = std::nullopt, std::optional<QDate> due = std::nullopt) {
        tick();
        DebtRepository::NewDebt input;
        input.amount = amount;
        input.customerId = customerId;
        input.debtDate = day;
        input.kind = kind;
        input.description = std::move(description);
        input.dueDate = due;
        return await(m_debts.create(input));
    }

    static Ledger ledgerOf(AppDatabase& db, const std::shared_ptr<const LedgerDao>& dao) {
        LocalCustomerRepository customers{dao};
        const auto rows = await(db.read([shop = dao->shopId()](Connection& c) {
            QList<std::tuple<QString, QString, std::optional<QString>>> out;
            c.forEachRow(QStringLiteral("SELECT id, full_name, phone FROM customers WHERE shop_id = ?1 AND "
                                        "deleted_at IS NULL"),
                         {shop}, [&](const RowView& r) {
                             out.append({r.text(0), r.text(1),
                                         r.isNull(2) ? std::nullopt : std::optional<QString>(r.text(2))});
                         });
            return out;
        }));
        Ledger ledger;
        for (const auto& [id, name, phone] : rows) ledger[name] = {phone, await(customers.balanceOf(id))};
        return ledger;
    }

    QByteArray exportIn(L10nKind kind) {
        const ExportLabels labels = exportLabels(AppL10n(kind));
        return run([this, labels](Connection& c) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            LedgerExcel::write(c, m_shop, QDate(2024, 3, 15), labels, &buffer);
            return buffer.data();
        });
    }
};

TEST_F(OwnExportImportTest, eachLanguagesExportGivesAFreshShopTheSameCustomersPhonesAndBalances) {
    // A credit paid in full and a loan partly paid (oldest first), a
    // cancelled loan beside an open credit with tiyin, a customer who owes
    // nothing, and one with an advance.
    const Customer aziz = addCustomer(QStringLiteral("Aziz Karimov"), QStringLiteral("+998901234567"));
    addEntry(aziz.id, 30000000, QDate(2024, 3, 1), DebtKind::qemdo, QStringLiteral("Rice"));
    addEntry(aziz.id, 20000000, QDate(2024, 3, 5), DebtKind::qarz, std::nullopt, QDate(2024, 4, 5));
    pay(aziz.id, 35000000, QDate(2024, 3, 10));
    const Customer dilnoza = addCustomer(QStringLiteral("Dilnoza G\u02BBaniyeva"), QStringLiteral("+998935551122"));
    const Debt cancelled = addEntry(dilnoza.id, 10000000, QDate(2024, 3, 2), DebtKind::qarz);
    await(m_debts.cancel(cancelled.id));
    addEntry(dilnoza.id, 8000050, QDate(2024, 3, 6), DebtKind::qemdo, QStringLiteral("Oil, tea"));
    const Customer bobur = addCustomer(QStringLiteral("Бобур Алиев"));
    addEntry(bobur.id, 5000000, QDate(2024, 3, 3), DebtKind::qemdo);
    pay(bobur.id, 5000000, QDate(2024, 3, 4));
    const Customer sardor = addCustomer(QStringLiteral("Sardor"), QStringLiteral("+998971112233"));
    addEntry(sardor.id, 1000000, QDate(2024, 3, 7), DebtKind::qarz);
    pay(sardor.id, 1500000, QDate(2024, 3, 8));

    Ledger expected = ledgerOf(m_db, m_dao);
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(expected[QStringLiteral("Aziz Karimov")].balance, 15000000);
    ASSERT_EQ(expected[QStringLiteral("Sardor")].balance, -500000);
    // An advance is money paid, which the import does not carry.
    expected[QStringLiteral("Sardor")].balance = 0;

    for (L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        SCOPED_TRACE(int(kind));
        const ImportPlan plan = planImportFile(exportIn(kind), QDate(2024, 3, 15));
        EXPECT_TRUE(plan.ownExport);
        EXPECT_TRUE(plan.errors.isEmpty());
        EXPECT_EQ(plan.debtCount(), 2);
        EXPECT_EQ(plan.total(), 15000000 + 8000050) << "what the preview shows is what is written";

        AppDatabase fresh{openDatabaseAt(QStringLiteral(":memory:"))};
        const auto freshDao = std::make_shared<const LedgerDao>(fresh, QStringLiteral("shop-2"), QStringLiteral("user-2"));
        const ImportResult written = await(ImportWriter(freshDao).write(plan));
        EXPECT_EQ(written.debts, 2);
        EXPECT_EQ(written.newCustomers, 4);
        EXPECT_EQ(ledgerOf(fresh, freshDao), expected);
        // The open debts keep their kind, day, due day and description.
        const QString kinds = await(fresh.read([](Connection& c) {
            QStringList out;
            c.forEachRow(QStringLiteral("SELECT kind, debt_date, COALESCE(due_date, '-'), COALESCE(description, '-'), "
                                        "amount FROM debts ORDER BY debt_date"),
                         {}, [&](const RowView& r) {
                             out << QStringLiteral("%1 %2 %3 %4 %5")
                                        .arg(r.text(0), r.text(1), r.text(2), r.text(3))
                                        .arg(r.integer(4));
                         });
            return out.join(QStringLiteral("; "));
        }));
        EXPECT_EQ(kinds, QStringLiteral("qarz 2024-03-05 2024-04-05 - 15000000; qemdo 2024-03-06 - Oil, tea 8000050"));
    }
}

// Any other file: the total shown is what the write makes, a row the file
// repeats counted once; the English "Credit" is goods, not a loan.
TEST_F(OwnExportImportTest, anyOtherFilesTotalIsWhatIsWritten) {
    const SheetRows table = {{QStringLiteral("Customer"), QStringLiteral("Amount"), QStringLiteral("Date"),
                              QStringLiteral("Type")},
                             {QStringLiteral("Ali"), QStringLiteral("100 000"), QStringLiteral("01.03.2024"),
                              QStringLiteral("Credit")},
                             {QStringLiteral("Ali"), QStringLiteral("100 000"), QStringLiteral("01.03.2024"),
                              QStringLiteral("Credit")},
                             {QStringLiteral("Vali"), QStringLiteral("50 000"), QStringLiteral("01.03.2024"),
                              QStringLiteral("Loan")}};
    const ImportPlan plan = planImport(table, QDate(2024, 3, 15));
    EXPECT_FALSE(plan.ownExport);
    ASSERT_EQ(plan.rows.size(), 3);
    EXPECT_EQ(plan.rows[0].kind, DebtKind::qemdo);
    EXPECT_EQ(plan.rows[2].kind, DebtKind::qarz);
    EXPECT_EQ(plan.debtCount(), 2);
    EXPECT_EQ(plan.total(), 15000000);
    const ImportResult written = await(ImportWriter(m_dao).write(plan));
    EXPECT_EQ(written.debts, plan.debtCount());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(amount) FROM debts")), plan.total());
}

}  // namespace
}  // namespace borvik
