/*
 * Exports ledgers to workbooks and reads them back through the sheet reader, comparing cells
 * rather than archive bytes. The fixture tests fill a shop, stream the export into memory and look
 * at single worksheets by number. One separate test works on a database file of its own and holds
 * an export up on a named pipe, to show that other reads and writes proceed and that the export
 * keeps its snapshot. The last test covers only the suggested file name.
 */
#include "../ledger_test_support.h"

#include "data/export/ledger_export.h"
#include "data/repositories/local_report_repository.h"
#include "data/import/sheet_reader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace borvik {
namespace {

using testing::await;

class LedgerExportTest : public testing::LedgerFixture {
protected:
    // The streamed export of the fixture's shop, or nothing when it says
    // there is nothing to export.
    std::optional<QByteArray> exportNow(L10nKind language = L10nKind::en) {
        // Built before the database work and captured by value, so the lambda given to run carries
        // its own copy.
        const ExportLabels labels = exportLabels(AppL10n(language));
        return run([this, labels](Connection& c) -> std::optional<QByteArray> {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            if (!LedgerExcel::write(c, m_shop, Clock::today(), labels, &buffer)) return std::nullopt;
            return bytes;
        });
    }

    // Counts from 1 in workbook order: customers, debts, payments, debtors. Reading the part by
    // its path bypasses the choice of sheet that readSheet makes.
    static SheetRows sheetOf(const QByteArray& book, int number) {
        return sheet::readXlsxPart(book, QStringLiteral("xl/worksheets/sheet%1.xml").arg(number));
    }
};

TEST_F(LedgerExportTest, FourSheetsInTheActiveLanguage) {
    const Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901234567"));
    const Customer vali = addCustomer(QStringLiteral("Vali"));
    addDebt(ali.id, 1500000, QDate(2024, 3, 1));  // qemdo, 15 000 so'm
    const Debt loan = addDebt(vali.id, 5000, QDate(2024, 2, 1));
    // A cancelled debt stays on the debts sheet with its full 50.0 remaining, but no longer counts
    // in the balance. Vali's balance is therefore his payment alone: 0 - 20.50 = -20.5.
    await(m_debts.cancel(loan.id));
    // Written straight into the table to get fixed values: 42 is shown padded as N-000042, and a
    // due date of 10 March with 5 days overdue corresponds to a today of 15 March.
    exec(QStringLiteral("UPDATE debts SET number = 42, due_date = '2024-03-10' WHERE customer_id = '%1'").arg(ali.id));
    pay(vali.id, 2050, QDate(2024, 3, 2));  // an advance of 20.50 so'm
    // Leaves 15000.00 - 5000.00 = 10000.00 open, which makes the debt partially paid and is also
    // Ali's balance.
    pay(ali.id, 500000, QDate(2024, 3, 5));

    const std::optional<QByteArray> book = exportNow();
    ASSERT_TRUE(book);
    // Empty cells at the end of a row are not read back, so these rows have 8 values under 9
    // headings, while an empty cell in the middle stays as an empty string.
    EXPECT_EQ(sheetOf(*book, 1),
              (SheetRows{{"Name", "Phone", "Address", "Balance (so'm)", "Last debt", "Last payment", "Tags", "Archived",
                          "Note"},
                         {"Ali", "+998901234567", "", "10000.0", "2024-03-01", "2024-03-05", "", "No"},
                         {"Vali", "", "", "-20.5", "2024-02-01", "2024-03-02", "", "No"}}));
    // Newest first, although the older loan was entered second; the payments below follow the same
    // order. The loan has no number, hence the empty first cell.
    EXPECT_EQ(sheetOf(*book, 2),
              (SheetRows{{"Number", "Date", "Customer", "Amount (so'm)", "Remaining (so'm)", "Status", "Type",
                          "Due date", "Description", "Phone"},
                         {"N-000042", "2024-03-01", "Ali", "15000.0", "10000.0", "Partially paid", "Credit",
                          "2024-03-10", "", "+998901234567"},
                         {"", "2024-02-01", "Vali", "50.0", "50.0", "Cancelled", "Credit"}}));
    EXPECT_EQ(sheetOf(*book, 3), (SheetRows{{"Date", "Customer", "Amount (so'm)", "Method", "Note"},
                                            {"2024-03-05", "Ali", "5000.0", "Cash"},
                                            {"2024-03-02", "Vali", "20.5", "Cash"}}));
    // Vali is absent: his only debt is cancelled and his balance is negative.
    EXPECT_EQ(sheetOf(*book, 4), (SheetRows{{"Name", "Phone", "Debt (so'm)", "Days overdue", "Last payment"},
                                            {"Ali", "+998901234567", "10000.0", "5", "2024-03-05"}}));

    const std::optional<QByteArray> russian = exportNow(L10nKind::ru);
    ASSERT_TRUE(russian);
    const SheetRows debts = readSheet(*russian);  // the reader picks the "Долги" sheet
    // The header and two debts. The checks below take Ali's type from column 6 and the cancelled
    // loan's status from column 5.
    ASSERT_EQ(debts.size(), 3);
    EXPECT_EQ(debts[1][6], QStringLiteral("Товар в долг"));
    EXPECT_EQ(debts[2][5], QStringLiteral("Отменён"));
}

// There are two ways to produce the workbook: from a bundle loaded in advance, or streamed from
// the connection. Nothing is written between the two reads, so any differing cell comes from the
// writing paths themselves.
TEST_F(LedgerExportTest, TheBundleAndTheStreamWriteTheSameWorkbookContent) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 100, QDate(2024, 3, 1));
    pay(ali.id, 50, QDate(2024, 3, 2));
    const ExportBundle bundle = run([this](Connection& c) {
        return LocalReportRepository::exportBundle(c, m_shop, Clock::today());
    });
    const QByteArray built = LedgerExcel::build(bundle, exportLabels(AppL10n(L10nKind::uz)));
    const std::optional<QByteArray> streamed = exportNow(L10nKind::uz);
    ASSERT_TRUE(streamed);
    for (int sheet = 1; sheet <= 4; ++sheet) EXPECT_EQ(sheetOf(built, sheet), sheetOf(*streamed, sheet)) << sheet;
}

TEST_F(LedgerExportTest, EveryDebtIsExportedPastTheOldReadLimit) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt first = addDebt(ali.id, 100, QDate(2024, 3, 1));
    // Copies of the debt under new ids, written straight into the table.
    run([id = first.id](Connection& c) {
        // Takes the column list from the schema, so the copy keeps working when the table gains
        // columns. Only id is replaced, since the copies need distinct keys.
        QStringList columns;
        c.forEachRow(QStringLiteral("PRAGMA table_info(debts)"), {},
                     [&](const RowView& r) { columns << r.text(QStringLiteral("name")); });
        QStringList values = columns;
        values[columns.indexOf(QStringLiteral("id"))] = QStringLiteral("'bulk-' || n.i");
        // The recursive query counts from 1 to exportLimit + 4 and joins each number to the single
        // original row, giving ids bulk-1, bulk-2 and so on. If the limit were 10, that would be
        // 14 copies plus the original, so 15 debts and 16 rows with the header.
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO debts (%2) SELECT %3 FROM debts, n WHERE debts.id = '%4'")
                   .arg(LocalReportRepository::exportLimit + 4)
                   .arg(columns.join(u','), values.join(u','), id));
    });
    const std::optional<QByteArray> book = exportNow();
    ASSERT_TRUE(book);
    EXPECT_EQ(sheetOf(*book, 2).size(), 1 + LocalReportRepository::exportLimit + 5);
}

TEST_F(LedgerExportTest, AnEmptyShopHasNothingToExport) {
    // No workbook at all is returned here, which differs from the header-only sheet checked below.
    EXPECT_FALSE(exportNow());
    addCustomer(QStringLiteral("Ali"));
    const std::optional<QByteArray> book = exportNow();
    ASSERT_TRUE(book) << "customers alone are worth a file";
    EXPECT_EQ(sheetOf(*book, 2).size(), 1) << "header only";
}

// The export reads a ledger file like the app's (a write-ahead log) beside the
// database's worker. Its file is a pipe that nobody reads yet, so the export
// waits on its first write for as long as the test likes.
TEST(LedgerFileExportTest, ReadsAndWritesGoOnWhileAnExportRunsAndItKeepsItsSnapshot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shop = QStringLiteral("shop-1");
    AppDatabase db(openDatabaseAt(dir.filePath(QStringLiteral("borvik.sqlite")), appConnectionOptions()));
    LocalCustomerRepository customers(std::make_shared<const LedgerDao>(db, shop, QStringLiteral("user-1")));
    const auto addCustomer = [&](const QString& name) {
        return customers.create(name, std::nullopt, std::nullopt, std::nullopt, false);
    };
    await(addCustomer(QStringLiteral("Ali")));
    const QString pipe = dir.filePath(QStringLiteral("export.xlsx"));
    // Opening or filling a pipe blocks the writer until a reader turns up, so the test decides
    // when the export may go on.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QFuture<bool> exported =
        LedgerExcel::writeFile(db, shop, Clock::today(), exportLabels(AppL10n(L10nKind::en)), pipe);
    // Neither this write nor the count below is awaited yet. If the export held the worker,
    // waiting here would hang, because nobody reads the pipe so far.
    QFuture<Customer> added = addCustomer(QStringLiteral("Vali"));
    QFuture<qint64> counted = db.read([](Connection& c) {
        return c.scalar(QStringLiteral("SELECT count(*) FROM customers"))->toInteger();
    });
    const bool othersRan = testing::waitUntil([&] { return counted.isFinished(); });
    // Must be sampled before the draining starts, since from then on the export can finish at any
    // moment.
    const bool exportWaited = !exported.isFinished();
    // Read the pipe whatever happened, so that nothing stays blocked on it.
    QFuture<QByteArray> drained = QtFuture::makeReadyFuture().then(QtFuture::Launch::Async, [pipe] {
        QFile file(pipe);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    });
    EXPECT_TRUE(othersRan) << "a read waited for the export";
    EXPECT_TRUE(exportWaited);
    EXPECT_EQ(await(counted), 2) << "the write issued after the export went first";
    await(added);
    ASSERT_TRUE(await(exported));
    // Header plus Ali. Vali was added after the export was requested, so he is in the count of 2
    // above but not in the file.
    const SheetRows names = sheet::readXlsxPart(await(drained), QStringLiteral("xl/worksheets/sheet1.xml"));
    ASSERT_EQ(names.size(), 2) << "the export sees the ledger as it was when it was asked for";
    EXPECT_EQ(names[1][0], QStringLiteral("Ali"));
}

// Straight and curly apostrophes vanish without splitting the word, so Do'kon gives dokon. Other
// runs of unsupported characters become one hyphen, and hyphens at the ends are trimmed. A name
// with nothing left, such as a Cyrillic or empty one, drops out together with its hyphen.
TEST(ExportFileNameTest, SlugOfTheShopName) {
    const struct {
        QString shop;
        QString file;
    } cases[] = {
        {"Baraka Do'kon", "borvik-baraka-dokon-2025-03-05.xlsx"},
        {QStringLiteral("Baraka Do\u2019kon"), "borvik-baraka-dokon-2025-03-05.xlsx"},
        {QStringLiteral("Магазин"), "borvik-2025-03-05.xlsx"},
        {"  --Shop #1 (main)-- ", "borvik-shop-1-main-2025-03-05.xlsx"},
        {"", "borvik-2025-03-05.xlsx"},
    };
    for (const auto& c : cases) EXPECT_EQ(exportFileName(c.shop, QDate(2025, 3, 5)), c.file) << qPrintable(c.shop);
}

}  // namespace
}  // namespace borvik
