/*
 * Checks how a table of text cells becomes a plan of debts to import: the amount and date parsers
 * are tried on single cells, and planImport on whole tables. planImport takes the table and the
 * day to use as today, finds the header, and sorts the rows beneath it into accepted rows and
 * errors that carry a row number. Both are mostly compared as whole lists, so a changed order,
 * number or field fails as surely as a wrong value. Money is counted in tiyin, 100 to the unit
 * written in a cell, and totals are taken up to the edge of 64 bits.
 */
#include "data/import/import_plan.h"
#include "core/utils/column_bounds.h"

#include <limits>

#include <gtest/gtest.h>

#include "core/utils/qt_print.h"

namespace borvik {
namespace {

// Fixed instead of read from the clock: a row with an empty date cell takes this day, and the
// expected rows name it.
const QDate kToday(2024, 3, 15);

TEST(ImportPlanTest, AmountCells) {
    // A lone comma or point before exactly three digits groups thousands, even after a zero:
    // "12.345" is 12345 units, or 1234500 tiyin, and "0.999" is 99900. Before one or two digits it
    // is the decimal mark, so "1,5" is 150. With both marks present the later one is decimal:
    // "1.234,56" and "1,234.56" are both 123456.
    const struct {
        QString cell;
        // Empty when the cell cannot be read, as with uneven groups or a number past 64 bits. Zero
        // and negative amounts do parse; refusing them is left to planImport, which can then
        // report them as non-positive.
        std::optional<qint64> tiyin;
    } cases[] = {
        {"1 500 000", 150000000},      {"1,500,000", 150000000},         {"1.500.000", 150000000},
        {"1 500 000 so'm", 150000000}, {QStringLiteral("1 500 000 so\u2019m"), 150000000},
        {QStringLiteral("1\u00A0500\u202F000 сум"), 150000000},          {"1500 UZS", 150000},
        {"1,500", 150000},             {"1.500", 150000},                {"1,5", 150},
        {"1.234,56", 123456},          {"1,234.56", 123456},             {"12.345", 1234500},
        {"0.99", 99}, {"0.999", 99900},                 {"0", 0},                         {"-200", -20000},
        {"abc", std::nullopt},         {"", std::nullopt},               {"1.2.3", std::nullopt},
        {"1,234,5", std::nullopt},     {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseImportAmount(c.cell), c.tiyin) << qPrintable(c.cell);
}

TEST(ImportPlanTest, DateCells) {
    // A bare number is a spreadsheet's day count, where 45000 is 15 March 2023; a fraction is the
    // time of day and is dropped. Counts have a range: 20000 and 80000 are taken, 12 and 90000 are
    // not. Written dates put the day first unless they open with a four-digit year, so " 5-3-2024
    // " is 5 March.
    const struct {
        QString cell;
        // Empty for a day the calendar lacks, such as 31.02.2024, which must not roll over into
        // March.
        std::optional<QDate> day;
    } cases[] = {
        {"45000", QDate(2023, 3, 15)},       {"45000.75", QDate(2023, 3, 15)}, {"4.5e4", QDate(2023, 3, 15)},
        {"15.03.2023", QDate(2023, 3, 15)},  {"15/03/23", QDate(2023, 3, 15)}, {"2023-03-15", QDate(2023, 3, 15)},
        {"2023-3-15 10:30", QDate(2023, 3, 15)}, {" 5-3-2024 ", QDate(2024, 3, 5)}, {"20000", QDate(1954, 10, 3)},
        {"80000", QDate(2119, 1, 11)},       {"31.02.2024", std::nullopt},     {"31.04.2024", std::nullopt},
        {"12", std::nullopt},                {"90000", std::nullopt},          {"2024-13-01", std::nullopt},
        {"15 March", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseImportDate(c.cell), c.day) << qPrintable(c.cell);
}

TEST(ImportPlanTest, HeaderFoundInEachLanguage) {
    const struct {
        const char* name;
        QStringList header;
        // A set, so two headers with one meaning, such as "Summa (so'm)" and "Summa", leave a
        // single entry; which of the two cells supplies the amount is not checked here.
        QSet<ImportColumn> columns;
    } cases[] = {
        {"Uzbek with units and a second amount column",
         {"Mijoz", "Summa (so'm)", "Sana", "Summa"},
         {ImportColumn::customer, ImportColumn::amount, ImportColumn::debtDate}},
        {"Qarz is the amount, not the kind", {"Ism", "Qarz", "Turi"},
         {ImportColumn::customer, ImportColumn::amount, ImportColumn::kind}},
        {"Russian", {QStringLiteral("ФИО"), QStringLiteral("Телефон"), QStringLiteral("Сумма долга"), QStringLiteral("Долг"),
                     QStringLiteral("Срок возврата"), QStringLiteral("Статус")},
         {ImportColumn::customer, ImportColumn::phone, ImportColumn::amount, ImportColumn::dueDate,
          ImportColumn::status}},
        {"English, odd case and spacing", {"  CUSTOMER ", "Due   Date", "Amount", "Note", "Type"},
         {ImportColumn::customer, ImportColumn::dueDate, ImportColumn::amount, ImportColumn::description,
          ImportColumn::kind}},
        {"O\u02BBzbek apostrophes dropped", {QStringLiteral("Mijoz ismi"), QStringLiteral("Qarz summasi"),
                                             QStringLiteral("Qaytarish mudda\u02BBti")},
         {ImportColumn::customer, ImportColumn::amount, ImportColumn::dueDate}},
    };
    for (const auto& c : cases) {
        const ImportPlan plan = planImport({c.header}, kToday);
        EXPECT_EQ(plan.columns, c.columns) << c.name;
        EXPECT_TRUE(plan.hasRequiredColumns()) << c.name;
    }
    // Ten filler rows push the header to row 11, one past the last row searched. Removing one
    // filler below moves it to row 10, and the same table then yields its debt.
    SheetRows late(10, QStringList{"x"});
    late.append(QStringList{"Mijoz", "Summa"});
    late.append(QStringList{"Ali", "100"});
    const ImportPlan none = planImport(late, kToday);
    EXPECT_TRUE(none.isEmpty()) << "a header on row 11 is not looked for";
    EXPECT_FALSE(none.hasRequiredColumns());
    late.removeFirst();
    EXPECT_EQ(planImport(late, kToday).rows.size(), 1) << "row 10 is";
}

TEST(ImportPlanTest, RowsBecomeDebtsOrErrors) {
    // Errors count rows from 1 at the top of the table, with the title, the header and blank rows
    // included: the title is row 1, Ali row 3, and the row with only an amount row 7. Rows may be
    // shorter than the header; their absent cells read as empty.
    const SheetRows table = {
        {"Qarzlar ro'yxati"},
        {"Mijoz", "Telefon", "Summa", "Sana", "Muddat", "Turi", "Izoh", "Holat"},
        {"  Ali   Valiyev ", "+998 90 123 45 67", "1 500", "15.01.2024", "", "Qemdo", "un", ""},
        {"Bobur", "", "200", "", "2024-04-01", "Loan", "", ""},
        {},
        {"", " ", ""},
        {"", "", "100"},
        {"Kamol", "", "abc", "", "", "", "", ""},
        {"Kamol", "", "", "", "", "", "", ""},
        {"Kamol", "", "-5", "", "", "", "", ""},
        {"Kamol", "", "5", "31.02.2024", "", "", "", ""},
        {"Kamol", "", "5", "", "soon", "", "", ""},
        {"", "", "zzz", "", "", "", "", "Bekor qilingan"},
        {"Kamol", "", "5", "", "", QStringLiteral("Товар в долг"), "", QStringLiteral("Отменён")},
        {"Kamol", "", "5", "", "", "goods", "", "cancelled"},
        {"Dilshod", "", "7", "", "", "goods", "", "Open"},
    };
    const ImportPlan plan = planImport(table, kToday);
    // The phone keeps its spaces as typed, while runs of spaces in the name collapse. An empty
    // date becomes kToday, but an empty due date stays unset, and an empty description is stored
    // as none.
    const QList<ImportRow> rows = {
        {"Ali Valiyev", QStringLiteral("+998 90 123 45 67"), 150000, QDate(2024, 1, 15), std::nullopt, DebtKind::qemdo,
         QStringLiteral("un")},
        {"Bobur", std::nullopt, 20000, kToday, QDate(2024, 4, 1), DebtKind::qarz, std::nullopt},
        {"Dilshod", std::nullopt, 700, kToday, std::nullopt, DebtKind::qemdo, std::nullopt},
    };
    EXPECT_EQ(plan.rows, rows);
    // The third field is the offending cell's text, unset when that cell is empty, as in row 9.
    // Row 13 has neither a customer nor a readable amount and is still reported as cancelled, so
    // the status is looked at before the other cells.
    const QList<ImportError> errors = {
        {7, ImportProblem::noCustomer, std::nullopt},
        {8, ImportProblem::badAmount, QStringLiteral("abc")},
        {9, ImportProblem::badAmount, std::nullopt},
        {10, ImportProblem::nonPositiveAmount, QStringLiteral("-5")},
        {11, ImportProblem::badDate, QStringLiteral("31.02.2024")},
        {12, ImportProblem::badDate, QStringLiteral("soon")},
        {13, ImportProblem::cancelled, std::nullopt},
        {14, ImportProblem::cancelled, std::nullopt},
        {15, ImportProblem::cancelled, std::nullopt},
    };
    EXPECT_EQ(plan.errors, errors);
    EXPECT_EQ(plan.total(), 150000 + 20000 + 700);
}

// A file that repeats one long name, the same text in every row (as a
// workbook's shared string is): collapsing it makes one text that every row
// holds, not a copy per row; a name with nothing to collapse is the cell's
// own text.
TEST(ImportPlanTest, RowsShareTheTextsOfTheirCells) {
    const QString spaced = QString(90, u'a') + QStringLiteral("  ") + QString(90, u'b');
    const QString plain = QStringLiteral("Vali Soliyev");
    SheetRows table = {{"Mijoz", "Summa"}};
    // Odd rows hold the name that needs collapsing, even rows the one that does not.
    for (int i = 0; i < 3000; ++i) table.append({i % 2 ? spaced : plain, QStringLiteral("5")});
    const ImportPlan plan = planImport(table, kToday);
    ASSERT_EQ(plan.rows.size(), 3000);
    // QString shares its buffer between copies, so equal constData pointers mean one text in
    // memory. Comparing the strings alone would also pass with a copy per row.
    const QChar* const collapsed = plan.rows[1].customerName.constData();
    EXPECT_EQ(plan.rows[1].customerName, QString(90, u'a') + u' ' + QString(90, u'b'));
    for (qsizetype i = 0; i < plan.rows.size(); ++i) {
        EXPECT_EQ(plan.rows[i].customerName.constData(), i % 2 ? collapsed : plain.constData()) << i;
    }
}

TEST(ImportPlanTest, KindCells) {
    const struct {
        QString cell;
        // An empty cell falls back to qarz. "Credit" counts as qemdo although "Loan" is qarz.
        DebtKind kind;
    } cases[] = {{"Qemdo", DebtKind::qemdo}, {QStringLiteral("Товар в долг"), DebtKind::qemdo},
                 {"goods", DebtKind::qemdo}, {"Loan", DebtKind::qarz}, {"Credit", DebtKind::qemdo},
                 {"", DebtKind::qarz}};
    for (const auto& c : cases) {
        const ImportPlan plan = planImport({{"Mijoz", "Summa", "Turi"}, {"Ali", "1", c.cell}}, kToday);
        // Stops the test if the row was refused, since rows[0] would then be out of range.
        ASSERT_EQ(plan.rows.size(), 1) << qPrintable(c.cell);
        EXPECT_EQ(plan.rows[0].kind, c.kind) << qPrintable(c.cell);
    }
}

TEST(ImportPlanTest, AmountsAboveTheBoundAreBad) {
    const QString top = QStringLiteral("10000000000000");         // 10^15 tiyin, the largest amount
    // The comma before two digits is the decimal mark, giving 10^15 + 1 tiyin.
    const QString over = QStringLiteral("10000000000000,01");     // one tiyin more
    const QString loan = QStringLiteral("20 000 000 000 000");
    // The small last row shows that a refused amount does not end the reading: the first and last
    // rows are kept, rows 3 and 4 refused.
    const ImportPlan plan =
        planImport({{"Mijoz", "Summa"}, {"Ali", top}, {"Vali", over}, {"Soli", loan}, {"Gani", "1"}}, kToday);
    ASSERT_EQ(plan.rows.size(), 2);
    EXPECT_EQ(plan.rows[0].amount, bounds::kMaxAmount);
    EXPECT_EQ(plan.errors, (QList<ImportError>{{3, ImportProblem::badAmount, over}, {4, ImportProblem::badAmount, loan}}));
}

// Rows at the bound, enough of them to carry the file's total past 64 bits:
// the rows from there on are refused for the total, not called invalid, in
// every part of the file.
TEST(ImportPlanTest, AmountsThatWouldOverflowTheTotalAreRefusedForTheTotal) {
    const QString top = QStringLiteral("10000000000000");
    // How many amounts at the bound a 64-bit total can hold: 9223372036854775807 / 10^15 rounds
    // down to 9223.
    const int fit = int(std::numeric_limits<qint64>::max() / bounds::kMaxAmount);
    SheetRows table = {{"Mijoz", "Summa"}};
    // The first of these is row 2, so the last that fits is row fit + 1 and the three refused are
    // rows fit + 2 to fit + 4.
    for (int i = 0; i < fit + 3; ++i) table.append(QStringList{QStringLiteral("Mijoz %1").arg(i), top});
    // Still accepted after the refusals, as its 100 tiyin fit in what is left below the limit: a
    // row is refused for its own amount, not because an earlier one was.
    table.append(QStringList{"Soli", "1"});
    const ImportPlan plan = planImport(table, kToday);
    ASSERT_EQ(plan.rows.size(), fit + 1);
    EXPECT_EQ(plan.errors, (QList<ImportError>{{fit + 2, ImportProblem::totalTooLarge, top},
                                               {fit + 3, ImportProblem::totalTooLarge, top},
                                               {fit + 4, ImportProblem::totalTooLarge, top}}));
    EXPECT_EQ(plan.total(), fit * bounds::kMaxAmount + 100);
}

// A long file is checked in parts side by side. Plain rows, blank rows and
// bad days run through it; the large amounts sit in different parts: one at
// the bound is taken, one above it is refused, one at the bound with a bad
// day is refused for its day, and one above the bound with a bad day is
// refused for its amount, which is checked before the day.
TEST(ImportPlanTest, LongFileKeepsOrderNumbersAndTotal) {
    constexpr int kRows = 7000;
    const QString top = QStringLiteral("10000000000000");
    // 9 * 10^18 tiyin: far above the bound for one amount, yet one such value still fits in 64
    // bits, while two together do not.
    const QString big = QStringLiteral("90000000000000000");
    SheetRows table = {{"Mijoz", "Summa", "Sana"}};
    QList<ImportRow> rows;
    QList<ImportError> errors;
    qint64 total = 0;
    for (int i = 1; i <= kRows; ++i) {
        const QString name = QStringLiteral("Mijoz %1").arg(i);
        // The header is row 1, so the i-th appended row is row i + 1.
        const int number = i + 1;
        // The special rows must be tested before the patterns below: 2500 is a multiple of 5 and
        // would otherwise be left blank.
        if (i == 2500) {
            table.append({name, top, "01.02.2024"});
            rows.append({name, std::nullopt, bounds::kMaxAmount, QDate(2024, 2, 1), std::nullopt, DebtKind::qarz,
                         std::nullopt});
            total += bounds::kMaxAmount;
        } else if (i == 2001 || i == 6001) {
            table.append({name, i == 2001 ? top : big, "31.02.2024"});
            if (i == 2001) errors.append({number, ImportProblem::badDate, QStringLiteral("31.02.2024")});
            else errors.append({number, ImportProblem::badAmount, big});
        } else if (i == 4097) {
            table.append({name, big, "01.02.2024"});
            errors.append({number, ImportProblem::badAmount, big});
        } else if (i % 5 == 0) {
            // Adds neither a debt nor an error but still takes a row number: row 6 is blank, and
            // the bad day at i = 7 is reported as row 8. Multiples of 35 land here, not among the
            // bad days.
            table.append(QStringList());
        } else if (i % 7 == 0) {
            table.append({name, "1", "soon"});
            errors.append({number, ImportProblem::badDate, QStringLiteral("soon")});
        } else {
            table.append({name, "1", "01.02.2024"});
            rows.append({name, std::nullopt, 100, QDate(2024, 2, 1), std::nullopt, DebtKind::qarz, std::nullopt});
            total += 100;
        }
    }
    const ImportPlan plan = planImport(table, kToday);
    // Parts checked side by side must be joined in table order for these lists to match.
    EXPECT_EQ(plan.rows, rows);
    EXPECT_EQ(plan.errors, errors);
    EXPECT_EQ(plan.total(), total);
}

}  // namespace
}  // namespace borvik
