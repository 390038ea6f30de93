// Our workbooks as another tool sees them, and another tool's workbooks as
// our reader sees them: openpyxl (python3-openpyxl) on both sides.
#include "data/export/xlsx_writer.h"
#include "data/import/sheet_reader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

namespace borvik {
namespace {

// Runs a Python script with openpyxl; its standard output.
QByteArray python(const QString& script, const QStringList& args) {
    // The checks are EXPECT rather than ASSERT because GoogleTest's ASSERT macros need a function
    // returning void. After a failure the caller still gets whatever was printed.
    QProcess p;
    // Arguments after the -c script reach Python as sys.argv[1] onwards.
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

TEST(XlsxInteropTest, OpenpyxlReadsEveryValueWeWrite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ours.xlsx"));
    XlsxWorkbook book;
    // The colon and the slash are not allowed in a sheet name and each turns into a blank. The
    // colon already had a space after it, which gives the double space expected below. The empty
    // second row and the leading empty cell of the third test that positions are kept.
    book.sheets = {{QStringLiteral("Qarzlar: 2024/03"),
                    {QStringLiteral("Mijoz"), QStringLiteral("Summa (so'm)")},
                    {{XlsxCell::text(QStringLiteral("Ali <&> \"O'g'li\" \u263A\U0001F600")), XlsxCell::real(1234.56)},
                     {},
                     {XlsxCell(), XlsxCell::integer(-42), XlsxCell::text(QStringLiteral(" lead\ttab\nline "))}}},
                   {QStringLiteral("Второй"), {QStringLiteral("x")}, {{XlsxCell::real(15000)}}}};
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(book.save());
    // Closing flushes the buffered bytes, so Python finds the complete workbook.
    file.close();

    // Prints one triple per sheet: title, rows of values, and the bold flags of the filled cells
    // in the first row. json.dumps escapes non-ASCII characters by default, so the output does not
    // depend on the child's locale.
    const QByteArray out = python(QStringLiteral(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(json.dumps([[ws.title, [[c.value for c in row] for row in ws.iter_rows()],
                   [c.font.b for c in ws[1] if c.value is not None]] for ws in wb.worksheets]))
)"),
                                  {path});
    // Output that is not valid JSON gives an empty array, so the size check stops the test before
    // anything is indexed.
    const QJsonArray sheets = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(sheets.size(), 2) << out.toStdString();
    EXPECT_EQ(sheets[0][0].toString(), QStringLiteral("Qarzlar  2024 03"));
    const QJsonArray rows = sheets[0][1].toArray();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][1].toString(), QStringLiteral("Summa (so'm)"));
    EXPECT_EQ(rows[1][0].toString(), QStringLiteral("Ali <&> \"O'g'li\" \u263A\U0001F600"));
    EXPECT_EQ(rows[1][1].toDouble(), 1234.56);
    EXPECT_TRUE(rows[2][0].isNull() && rows[2][1].isNull()) << "an empty row keeps its place";
    EXPECT_EQ(rows[3][1].toInt(), -42);
    EXPECT_EQ(rows[3][2].toString(), QStringLiteral(" lead\ttab\nline "));
    EXPECT_EQ(sheets[0][2].toArray(), QJsonArray({true, true})) << "the header is bold: " << out.toStdString();
    EXPECT_EQ(sheets[1][0].toString(), QStringLiteral("Второй"));
    EXPECT_EQ(sheets[1][1][1][0].toDouble(), 15000.0);
}

TEST(XlsxInteropTest, WorkbooksSavedByOpenpyxlReadThroughOurReader) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("theirs.xlsx"));
    // Info is both the first and the active sheet, so the reader has to find the debts sheet by
    // other means. Jumping to row 4 leaves row 3 out, and B4 and D4 are never set.
    python(QStringLiteral(R"(
import sys, datetime, openpyxl
wb = openpyxl.Workbook()
info = wb.active
info.title = "Info"
info["A1"] = "not this one"
ws = wb.create_sheet("Долги")
ws.append(["Mijoz", "Telefon", "Summa", "Sana", "To'landi"])
ws.append(["Ali", 998901234567, 1500.5, datetime.date(2023, 3, 15), True])
ws["A4"] = "  Vali  "
ws["C4"] = 200
ws["E4"] = False
wb.save(sys.argv[1])
)"),
           {path});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const SheetRows rows = readSheet(file.readAll());
    ASSERT_EQ(rows.size(), 3) << "the Russian debts sheet; the row the file leaves out does not count";
    EXPECT_EQ(rows[0], (QStringList{"Mijoz", "Telefon", "Summa", "Sana", "To'landi"}));
    ASSERT_EQ(rows[1].size(), 5);
    EXPECT_EQ(rows[1][0], "Ali");
    // Stored as a number, yet read back with all its digits and neither an exponent nor a trailing
    // ".0".
    EXPECT_EQ(rows[1][1], "998901234567");
    EXPECT_EQ(rows[1][2], "1500.5");
    // 15 March 2023 is 45000 days after 30 December 1899. Comparing as a double leaves the exact
    // spelling of the number open.
    EXPECT_EQ(rows[1][3].toDouble(), 45000.0) << "a date is its day serial: " << qPrintable(rows[1][3]);
    EXPECT_EQ(rows[1][4], "TRUE");
    // The unset cells come back as empty strings so that later values keep their columns, and the
    // blanks around Vali are trimmed.
    EXPECT_EQ(rows[2], (QStringList{"Vali", "", "200", "", "FALSE"}));
}

}  // namespace
}  // namespace borvik
