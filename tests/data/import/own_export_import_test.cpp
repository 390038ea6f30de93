#include "../ledger_test_support.h"
#include "data/export/ledger_export.h"
#include "data/import/import_plan.h"
#include "data/import/import_writer.h"
#include "data/archive/archive_routines.h"
#include "data/export/xlsx_writer.h"
#include "export_look_alike.h"
#include "zip_parts.h"

#include <QBuffer>

#include <algorithm>
#include <atomic>
#include <functional>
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

    // Every customer as "name | phone | balance", sorted: two customers who
    // share a name are two lines.
    static QStringList customersOf(AppDatabase& db, const std::shared_ptr<const LedgerDao>& dao) {
        LocalCustomerRepository customers{dao};
        const auto rows = await(db.read([shop = dao->shopId()](Connection& c) {
            QList<std::tuple<QString, QString, QString>> out;
            c.forEachRow(QStringLiteral("SELECT id, full_name, COALESCE(phone, '-') FROM customers WHERE shop_id = ?1 "
                                        "AND deleted_at IS NULL"),
                         {shop}, [&](const RowView& r) { out.append({r.text(0), r.text(1), r.text(2)}); });
            return out;
        }));
        QStringList lines;
        for (const auto& [id, name, phone] : rows) {
            lines << QStringLiteral("%1 | %2 | %3").arg(name, phone).arg(await(customers.balanceOf(id)));
        }
        lines.sort();
        return lines;
    }

    struct Shop {
        AppDatabase db{openDatabaseAt(QStringLiteral(":memory:"))};
        std::shared_ptr<const LedgerDao> dao =
            std::make_shared<const LedgerDao>(db, QStringLiteral("shop-2"), QStringLiteral("user-2"));
    };

    // The export as a spreadsheet program saves it after a hand edit: every
    // sheet read back and written again, `edit` applied to the debts
    // sheet's rows (its header first, every row as wide as the header).
    QByteArray editedExport(L10nKind kind, const std::function<void(SheetRows&)>& edit) {
        const QByteArray bytes = exportIn(kind);
        const ExportLabels l = exportLabels(AppL10n(kind));
        XlsxWorkbook book;
        for (const QString& name : {l.customersSheet, l.debtsSheet, l.paymentsSheet, l.debtorsSheet}) {
            SheetRows rows = sheet::readXlsxSheet(bytes, name);
            if (name == l.debtsSheet) {
                for (QStringList& row : rows) row.resize(rows[0].size());
                edit(rows);
            }
            XlsxSheet sheet{name, rows.value(0), {}};
            for (qsizetype i = 1; i < rows.size(); ++i) {
                XlsxRow cells;
                for (const QString& text : std::as_const(rows[i])) cells.append(XlsxCell::textOrEmpty(text));
                sheet.rows.append(cells);
            }
            book.sheets.append(sheet);
        }
        return book.save();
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

// Two customers who share a name stay two, each with its own phone and its
// own debts, whether the file goes into a fresh shop or back into the shop
// that made it; a second import of either changes nothing. One of the
// debts is partly paid: the ledger that made the file holds it at its full
// amount, the fresh shop at what was left of it.
TEST_F(OwnExportImportTest, sharedNamesStayApartAndASecondImportChangesNothing) {
    const Customer first = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901111111"));
    addEntry(first.id, 100000000, QDate(2024, 3, 1), DebtKind::qarz);
    const Customer second = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998902222222"));
    addEntry(second.id, 300000000, QDate(2024, 3, 2), DebtKind::qemdo, QStringLiteral("Rice"));
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998903333333"));
    addEntry(aziz.id, 2000000000, QDate(2024, 3, 3), DebtKind::qarz);
    pay(aziz.id, 500000000, QDate(2024, 3, 4));
    const QStringList expected = customersOf(m_db, m_dao);
    ASSERT_EQ(expected, (QStringList{"Ali | +998901111111 | 100000000", "Ali | +998902222222 | 300000000",
                                     "Aziz | +998903333333 | 1500000000"}));
    const qint64 debtsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM debts"));

    for (L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        SCOPED_TRACE(int(kind));
        const ImportPlan plan = planImportFile(exportIn(kind), QDate(2024, 3, 15));
        ASSERT_TRUE(plan.ownExport);
        EXPECT_TRUE(plan.errors.isEmpty());

        Shop fresh;
        const ImportResult written = await(ImportWriter(fresh.dao).write(plan));
        EXPECT_EQ(written, (ImportResult{3, 3, 0}));
        EXPECT_EQ(customersOf(fresh.db, fresh.dao), expected);
        // The fresh shop holds the file again; so does the shop that made it.
        for (const auto& [db, dao] : {std::pair<AppDatabase*, std::shared_ptr<const LedgerDao>>(&fresh.db, fresh.dao),
                                      std::pair<AppDatabase*, std::shared_ptr<const LedgerDao>>(&m_db, m_dao)}) {
            const ImportPreview preview = await(ImportWriter(dao).preview(plan));
            EXPECT_EQ(preview.debts, 0);
            EXPECT_EQ(preview.newCustomers, 0);
            EXPECT_FALSE(preview.addsAnything());
            EXPECT_EQ(await(ImportWriter(dao).write(plan)), (ImportResult{0, 0, 3}));
            EXPECT_EQ(customersOf(*db, dao), expected);
        }
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM debts")), debtsBefore);
    }
}

// A partly paid ledger imported into the shop that made it, twice: its own
// debts are known by their full amount, whatever was paid since.
TEST_F(OwnExportImportTest, aSecondImportOfAPartlyPaidLedgerChangesNothing) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    addEntry(aziz.id, 2000000000, QDate(2024, 3, 1), DebtKind::qarz, QStringLiteral("Flour"));
    addEntry(aziz.id, 100000000, QDate(2024, 3, 2), DebtKind::qemdo);
    pay(aziz.id, 550000000, QDate(2024, 3, 5));
    const QStringList before = customersOf(m_db, m_dao);
    ASSERT_EQ(before, QStringList{"Aziz | +998901234567 | 1550000000"});
    for (L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        SCOPED_TRACE(int(kind));
        const ImportPlan plan = planImportFile(exportIn(kind), QDate(2024, 3, 15));
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(await(ImportWriter(m_dao).write(plan)), (ImportResult{0, 0, 2}));
        }
        EXPECT_EQ(customersOf(m_db, m_dao), before);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM debts")), 2);
    }
}

// A file the app exported before its debts carried their customer's phone
// (nine columns): read as it was, except that a name several customers
// share is told in the plan, on the debts sheet's row, rather than merged.
TEST_F(OwnExportImportTest, anOlderFileTellsSharedNamesInsteadOfMergingThem) {
    for (L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        SCOPED_TRACE(int(kind));
        const ExportLabels l = exportLabels(AppL10n(kind));
        XlsxSheet customers{l.customersSheet,
                            {l.name, l.phone, l.address, l.balance, l.lastCredit, l.lastPayment, l.tags, l.archived,
                             l.note},
                            {}};
        const auto customer = [&](const char* name, const char* phone) {
            customers.rows.append({XlsxCell::text(QString::fromUtf8(name)), XlsxCell::textOrEmpty(QString::fromUtf8(phone))});
        };
        customer("Ali", "+998901111111");
        customer("Ali", "+998902222222");
        customer("Vali", "+998903333333");
        XlsxSheet debts{l.debtsSheet,
                        {l.number, l.date, l.customer, l.amount, l.remaining, l.status, l.type, l.dueDate,
                         l.description},
                        {}};
        const auto debt = [&](const char* name, qint64 amount) {
            debts.rows.append({XlsxCell(), XlsxCell::day(QDate(2024, 3, 1)), XlsxCell::text(QString::fromUtf8(name)),
                               XlsxCell::integer(amount), XlsxCell::integer(amount),
                               XlsxCell::text(l.statusLabel(DebtStatus::open)), XlsxCell::text(l.kindLabel(DebtKind::qarz))});
        };
        debt("Ali", 1000000);
        debt("Vali", 500000);
        debt("Ali", 3000000);
        const XlsxWorkbook book{{customers, debts, XlsxSheet{l.paymentsSheet, {l.date}, {}},
                                 XlsxSheet{l.debtorsSheet, {l.name}, {}}}};

        const ImportPlan plan = planImportFile(book.save(), QDate(2024, 3, 15));
        ASSERT_TRUE(plan.ownExport);
        EXPECT_EQ(plan.errors, (QList<ImportError>{{2, ImportProblem::sharedName, QStringLiteral("Ali"), l.debtsSheet},
                                                   {4, ImportProblem::sharedName, QStringLiteral("Ali"), l.debtsSheet}}));
        Shop fresh;
        EXPECT_EQ(await(ImportWriter(fresh.dao).write(plan)), (ImportResult{1, 3, 0}));
        EXPECT_EQ(customersOf(fresh.db, fresh.dao),
                  (QStringList{"Ali | +998901111111 | 0", "Ali | +998902222222 | 0", "Vali | +998903333333 | 50000000"}));
    }
}

// A debts sheet whose markup the reader leaves, part way through, for the
// full XML reader (here a comment before its last row) is read again from
// its first row: the plan is the same, no debt or error counted twice.
TEST_F(OwnExportImportTest, aDebtsSheetReadAgainFromItsStartPlansTheSame) {
    const ExportLabels l = exportLabels(AppL10n(L10nKind::en));
    XlsxSheet customers{l.customersSheet, {l.name, l.phone}, {}};
    for (const char* name : {"Ali", "Ali", "Vali"}) customers.rows.append({XlsxCell::text(QString::fromUtf8(name))});
    XlsxSheet debts{l.debtsSheet,
                    {l.number, l.date, l.customer, l.amount, l.remaining, l.status, l.type, l.dueDate, l.description},
                    {}};
    for (int i = 0; i < 40; ++i) {
        debts.rows.append({XlsxCell(), XlsxCell::day(QDate(2024, 3, 1 + i % 28)),
                           XlsxCell::text(QString::fromUtf8(i % 4 == 0 ? "Ali" : "Vali")), XlsxCell::integer(1000 + i),
                           XlsxCell::integer(1000 + i), XlsxCell::text(l.statusLabel(DebtStatus::open)),
                           XlsxCell::text(l.kindLabel(DebtKind::qarz))});
    }
    const XlsxWorkbook book{{customers, debts, XlsxSheet{l.paymentsSheet, {l.date}, {}},
                             XlsxSheet{l.debtorsSheet, {l.name}, {}}}};
    const QByteArray plainFile = book.save();
    std::vector<std::pair<QString, QByteArray>> parts;
    const std::unique_ptr<ZipReader> archive = archive::openZip(plainFile);
    ASSERT_TRUE(archive);
    for (const char* name : {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/worksheets/sheet1.xml",
                             "xl/worksheets/sheet2.xml", "xl/worksheets/sheet3.xml", "xl/worksheets/sheet4.xml"}) {
        QByteArray data = archive->entry(name, 1 << 20).data;
        ASSERT_FALSE(data.isEmpty()) << name;
        if (QByteArray(name) == "xl/worksheets/sheet2.xml") {
            const qsizetype last = data.lastIndexOf("<row");
            ASSERT_GT(last, 0);
            data.insert(last, "<!-- the last row -->");
        }
        parts.push_back({QString::fromLatin1(name), data});
    }

    const ImportPlan plain = planImportFile(plainFile, QDate(2024, 3, 15));
    const ImportPlan again = planImportFile(testing::zipOfParts(parts), QDate(2024, 3, 15));
    ASSERT_TRUE(plain.ownExport);
    EXPECT_EQ(plain.rows.size(), 3 + 30);
    EXPECT_EQ(plain.errors.size(), 10);  // Ali's debts: whose they are cannot be told
    EXPECT_EQ(again.rows, plain.rows);
    EXPECT_EQ(again.rowNumbers, plain.rowNumbers);
    EXPECT_EQ(again.errors, plain.errors);
}

// Two customers of one name without a phone stay two in a fresh shop and
// are found again, not made again, in the same shop.
TEST_F(OwnExportImportTest, phonelessNamesakesAreNeitherMergedNorMadeAgain) {
    addCustomer(QStringLiteral("Ali"));
    addCustomer(QStringLiteral("Ali"));
    const Customer vali = addCustomer(QStringLiteral("Vali"));
    addEntry(vali.id, 700000, QDate(2024, 3, 1), DebtKind::qarz);
    const QStringList expected = customersOf(m_db, m_dao);
    const ImportPlan plan = planImportFile(exportIn(L10nKind::en), QDate(2024, 3, 15));
    Shop fresh;
    EXPECT_EQ(await(ImportWriter(fresh.dao).write(plan)), (ImportResult{1, 3, 0}));
    EXPECT_EQ(customersOf(fresh.db, fresh.dao), expected);
    EXPECT_EQ(await(ImportWriter(m_dao).write(plan)), (ImportResult{0, 0, 1}));
    EXPECT_EQ(customersOf(m_db, m_dao), expected);
}

// Every name of the look-alike is refused on its own sheet and row for its
// length, before any work is done on it: nothing is left to import. (How
// long that takes is import_bench's.)
TEST_F(OwnExportImportTest, aLookAlikeWithHugeNamesIsRefusedRowByRow) {
    const ExportLabels l = exportLabels(AppL10n(L10nKind::uz));
    const ImportPlan plan = planImportFile(testing::exportLookAlike(l, 20000), QDate(2024, 3, 15));
    EXPECT_TRUE(plan.ownExport);
    EXPECT_TRUE(plan.rows.isEmpty());
    ASSERT_EQ(plan.errors.size(), 40000);
    EXPECT_EQ(plan.errors.first(), (ImportError{2, ImportProblem::nameTooLong, std::nullopt, l.customersSheet}));
    EXPECT_EQ(plan.errors.last(), (ImportError{20001, ImportProblem::nameTooLong, std::nullopt, l.debtsSheet}));
    EXPECT_FALSE(await(ImportWriter(m_dao).preview(plan)).addsAnything());
}

// The own export's customers and debts together stay within a shop's
// import.
TEST_F(OwnExportImportTest, anExportPastTheRowLimitInAllIsRefused) {
    const ExportLabels l = exportLabels(AppL10n(L10nKind::en));
    const int half = int(sheet::kMaxDataRows / 2) + 1;
    try {
        planImportFile(testing::exportLookAlike(l, half), QDate(2024, 3, 15));
        FAIL() << "planned";
    } catch (const SheetReadException& refused) {
        EXPECT_EQ(refused.code(), QStringLiteral("too-many-rows"));
    }
}

// A reading the user stopped ends with ImportCancelled, whatever the file.
TEST_F(OwnExportImportTest, aStoppedReadingEndsWithoutAPlan) {
    addEntry(addCustomer(QStringLiteral("Ali")).id, 100, QDate(2024, 3, 1), DebtKind::qarz);
    const std::atomic<bool> stopped{true};
    const QByteArray csv = "Customer,Amount\nAli,5\n";
    for (const QByteArray& file : {exportIn(L10nKind::ru), testing::exportLookAlike(exportLabels(AppL10n(L10nKind::en)), 100), csv}) {
        EXPECT_THROW(planImportFile(file, QDate(2024, 3, 15), &stopped), ImportCancelled);
        EXPECT_NO_THROW(planImportFile(file, QDate(2024, 3, 15)));
    }
}

// The export edited by hand in a spreadsheet program is still read by what
// its columns are: Aziz owes what is left of his debt and Vali's paid debt
// stays paid, in a fresh shop, whatever the columns' order or language; a
// missing column is named, and without what is left nothing is imported.
TEST_F(OwnExportImportTest, anExportEditedByHandKeepsWhatIsLeftOfEachDebt) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    addEntry(aziz.id, 200000000, QDate(2024, 3, 1), DebtKind::qarz);
    pay(aziz.id, 50000000, QDate(2024, 3, 4));
    const Customer vali = addCustomer(QStringLiteral("Vali"), QStringLiteral("+998907654321"));
    addEntry(vali.id, 70000000, QDate(2024, 3, 2), DebtKind::qarz);
    pay(vali.id, 70000000, QDate(2024, 3, 5));
    const QStringList expected = {"Aziz | +998901234567 | 150000000", "Vali | +998907654321 | 0"};
    ASSERT_EQ(customersOf(m_db, m_dao), expected);

    const auto columnOf = [](const SheetRows& rows, const QString& head) { return rows[0].indexOf(head); };
    const auto move = [](SheetRows& rows, qsizetype from, qsizetype to) {
        for (QStringList& row : rows) row.move(from, to);
    };
    const ExportLabels uz = exportLabels(AppL10n(L10nKind::uz));
    const struct {
        const char* edit;
        L10nKind kind;
        std::function<void(SheetRows&)> apply;
        QStringList missing;
    } cases[] = {
        {"the phone moved next to the customer", L10nKind::uz,
         [&](SheetRows& rows) { move(rows, columnOf(rows, uz.phone), columnOf(rows, uz.customer) + 1); }, {}},
        {"the number deleted", L10nKind::uz,
         [&](SheetRows& rows) {
             const qsizetype at = columnOf(rows, uz.number);
             for (QStringList& row : rows) row.removeAt(at);
         },
         {uz.number}},
        {"every column reversed, in Russian", L10nKind::ru,
         [](SheetRows& rows) {
             for (QStringList& row : rows) std::reverse(row.begin(), row.end());
         },
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit);
        const ImportPlan plan = planImportFile(editedExport(c.kind, c.apply), QDate(2024, 3, 15));
        ASSERT_TRUE(plan.ownExport);
        EXPECT_EQ(plan.missingColumns, c.missing);
        EXPECT_TRUE(plan.errors.isEmpty());
        Shop fresh;
        const ImportPreview preview = await(ImportWriter(fresh.dao).preview(plan));
        EXPECT_EQ(preview.debts, 1);
        EXPECT_EQ(preview.total, 150000000);
        EXPECT_EQ(preview.newCustomers, 2);
        await(ImportWriter(fresh.dao).write(plan));
        EXPECT_EQ(customersOf(fresh.db, fresh.dao), expected);
    }

    // Without what is left of each debt, its full amount is not taken for it.
    const ImportPlan withoutLeft = planImportFile(editedExport(L10nKind::uz,
                                                               [&](SheetRows& rows) {
                                                                   const qsizetype at = columnOf(rows, uz.remaining);
                                                                   for (QStringList& row : rows) row.removeAt(at);
                                                               }),
                                                  QDate(2024, 3, 15));
    EXPECT_TRUE(withoutLeft.ownExport);
    EXPECT_EQ(withoutLeft.missingColumns, QStringList{uz.remaining});
    EXPECT_FALSE(withoutLeft.hasRequiredColumns());
    EXPECT_TRUE(withoutLeft.rows.isEmpty());
}

// Any file's row that the app's own words mark paid or cancelled, or that
// has nothing left, is no open debt.
TEST_F(OwnExportImportTest, rowsMarkedPaidOrCancelledAreNoOpenDebtInAnyFile) {
    SheetRows rows = {{QStringLiteral("Mijoz"), QStringLiteral("Summa (so'm)"), QStringLiteral("Holat")}};
    for (L10nKind kind : {L10nKind::uz, L10nKind::ru, L10nKind::en}) {
        const ExportLabels l = exportLabels(AppL10n(kind));
        rows.append({QStringLiteral("Paid"), QStringLiteral("700000"), l.statusLabel(DebtStatus::closed)});
        rows.append({QStringLiteral("Cancelled"), QStringLiteral("100000"), l.statusLabel(DebtStatus::cancelled)});
        rows.append({QStringLiteral("Open"), QStringLiteral("5000"), l.statusLabel(DebtStatus::partial)});
    }
    const ImportPlan plan = planImport(rows, QDate(2024, 3, 15));
    ASSERT_EQ(plan.rows.size(), 3);
    for (const ImportRow& row : plan.rows) EXPECT_EQ(row.customerName, QStringLiteral("Open"));
    ASSERT_EQ(plan.errors.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(plan.errors[i].problem, i % 2 == 0 ? ImportProblem::closed : ImportProblem::cancelled) << i;
    }

    // A sheet with the export's own columns owes what is left.
    const SheetRows left = {{QStringLiteral("Raqam"), QStringLiteral("Mijoz"), QStringLiteral("Summa (so'm)"),
                             QStringLiteral("Qoldiq (so'm)")},
                            {QStringLiteral("N-000007"), QStringLiteral("Aziz"), QStringLiteral("2000000"),
                             QStringLiteral("1500000")},
                            {QStringLiteral("N-000008"), QStringLiteral("Vali"), QStringLiteral("700000"),
                             QStringLiteral("0")}};
    const ImportPlan leftPlan = planImport(left, QDate(2024, 3, 15));
    ASSERT_EQ(leftPlan.rows.size(), 1);
    EXPECT_EQ(leftPlan.rows[0].amount, 150000000);
    EXPECT_EQ(leftPlan.rows[0].fullAmount, 200000000);
    EXPECT_EQ(leftPlan.rows[0].number, 7);
    EXPECT_EQ(leftPlan.errors, (QList<ImportError>{{3, ImportProblem::closed, std::nullopt}}));
}

// Among namesakes with phones, the one without a phone is named by the debt
// row's empty phone cell.
TEST_F(OwnExportImportTest, anEmptyPhoneNamesTheOneNamesakeWithoutAPhone) {
    const char* phones[] = {"+998901111111", "+998902222222", "+998903333333"};
    for (int i = 0; i < 3; ++i) {
        const Customer ali = addCustomer(QStringLiteral("Ali"), QString::fromLatin1(phones[i]));
        addEntry(ali.id, 100000 * (i + 1), QDate(2024, 3, 1 + i), DebtKind::qarz);
    }
    const Customer phoneless = addCustomer(QStringLiteral("Ali"));
    addEntry(phoneless.id, 900000, QDate(2024, 3, 5), DebtKind::qarz);
    const QStringList expected = customersOf(m_db, m_dao);
    ASSERT_TRUE(expected.contains(QStringLiteral("Ali | - | 900000")));
    for (L10nKind kind : {L10nKind::uz, L10nKind::en}) {
        SCOPED_TRACE(int(kind));
        const ImportPlan plan = planImportFile(exportIn(kind), QDate(2024, 3, 15));
        EXPECT_TRUE(plan.errors.isEmpty());
        Shop fresh;
        EXPECT_EQ(await(ImportWriter(fresh.dao).write(plan)), (ImportResult{4, 4, 0}));
        EXPECT_EQ(customersOf(fresh.db, fresh.dao), expected);
    }
}

// An old export taken back into the shop it came from after a customer was
// renamed and another's phone changed: its debts are known by their numbers,
// so nothing is added and no customer is made.
TEST_F(OwnExportImportTest, anOldExportAfterARenameOrANewPhoneAddsNothing) {
    Customer dilshod = addCustomer(QStringLiteral("Dilshod"));
    addEntry(dilshod.id, 150000000, QDate(2024, 3, 1), DebtKind::qarz);
    Customer gulnora = addCustomer(QStringLiteral("Gulnora"), QStringLiteral("+998901112233"));
    addEntry(gulnora.id, 90000000, QDate(2024, 3, 2), DebtKind::qemdo);
    const Customer vali = addCustomer(QStringLiteral("Vali"), QStringLiteral("+998907654321"));
    addEntry(vali.id, 70000000, QDate(2024, 3, 3), DebtKind::qarz);
    pay(vali.id, 70000000, QDate(2024, 3, 4));
    // The numbers the shop's service gave the debts.
    exec(QStringLiteral("UPDATE debts SET number = rowid + 40"));
    const QByteArray old = exportIn(L10nKind::uz);

    dilshod.fullName = QStringLiteral("Dilshod Karimov");
    await(m_customers.update(dilshod));
    gulnora.phone = QStringLiteral("+998935556677");
    await(m_customers.update(gulnora));
    // Vali's only debt is paid: its number still tells who he is.
    Customer valiNow = vali;
    valiNow.fullName = QStringLiteral("Vali Aka");
    valiNow.phone = QStringLiteral("+998900000001");
    await(m_customers.update(valiNow));
    const QStringList before = customersOf(m_db, m_dao);
    const qint64 debtsBefore = scalar(QStringLiteral("SELECT COUNT(*) FROM debts"));

    const ImportPlan plan = planImportFile(old, QDate(2024, 3, 15));
    ASSERT_TRUE(plan.ownExport);
    const ImportPreview preview = await(ImportWriter(m_dao).preview(plan));
    EXPECT_EQ(preview.debts, 0);
    EXPECT_EQ(preview.newCustomers, 0);
    EXPECT_FALSE(preview.addsAnything());
    EXPECT_EQ(await(ImportWriter(m_dao).write(plan)), (ImportResult{0, 0, 2}));
    EXPECT_EQ(customersOf(m_db, m_dao), before);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM debts")), debtsBefore);
}

}  // namespace
}  // namespace borvik
