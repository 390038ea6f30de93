/*
 * Checks the workbook writer from its small formatting helpers up to complete files. The helpers
 * for column letters, text, sheet names and numbers are compared with tables of expected results.
 * Whole workbooks are then saved to memory and either unzipped, to compare the raw XML, or passed
 * to the sheet reader, to compare the cells. The last test calls the streaming writer out of order
 * and expects it to throw.
 */
#include "data/export/xlsx_writer.h"
#include "data/import/sheet_reader.h"
#include "xlsx_test_support.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <cmath>

namespace borvik {
namespace {

using testing::zipEntries;
using testing::zipEntry;

// There is no zero digit, so Z (25) is followed by AA (26). Two letters cover 26 * 26 = 676
// columns, from 26 to 701, and 702 starts the three-letter names. XFD is the last column of an
// Excel sheet.
TEST(XlsxWriterTest, ColumnLettersAreBijectiveBase26) {
    const struct {
        int index;
        const char* letters;
    } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"},
                 {16383, "XFD"}};
    for (const auto& c : cases) EXPECT_EQ(xlsx::columnLetters(c.index), QByteArray(c.letters)) << c.index;
}

TEST(XlsxWriterTest, TextAndSheetNamesAreCleaned) {
    // The embedded NUL really is part of the input, since QStringLiteral takes its length from the
    // literal and does not stop at the first zero.
    const struct {
        const char* name;
        QString input;
        QString text;
    } texts[] = {
        {"control characters dropped", QStringLiteral("a\u0000b\u000Bc\u001Bd"), QStringLiteral("abcd")},
        {"tab, line feed and return kept", QStringLiteral(" \tx\r\ny "), QStringLiteral(" \tx\r\ny ")},
        {"markup escaped, apostrophe not", QStringLiteral("<a & \"b\"> 'c'"),
         QStringLiteral("&lt;a &amp; &quot;b&quot;&gt; 'c'")},
        {"surrogate pair kept", QString::fromUtf8("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"non-characters U+FFFE and U+FFFF dropped", QStringLiteral("a\uFFFEb\uFFFFc"), QStringLiteral("abc")},
        {"lone surrogates dropped", QString(QChar(0xD83D)) + u'x' + QChar(0xDE00) + u'y', QStringLiteral("xy")},
    };
    for (const auto& c : texts) EXPECT_EQ(xlsx::cleanText(c.input), c.text) << c.name;
    // What XML 1.0 forbids never reaches the file: a reader takes it.
    const QString forbidden = QStringLiteral("a\u0001\uFFFEb\uFFFF") + QChar(0xDC00) + u'c';
    // Row 0 is the header, so the note is in row 1. value() gives an empty result instead of
    // reading out of range if the row is missing.
    const XlsxWorkbook book{{XlsxSheet{QStringLiteral("S"), {QStringLiteral("Note")}, {{XlsxCell::text(forbidden)}}}}};
    EXPECT_EQ(readSheet(book.save()).value(1).value(0), QStringLiteral("abc"));

    // Forbidden characters become blanks and the ends are trimmed; if nothing is left, the name
    // falls back to Sheet. The cut to 31 comes before escaping, so an ampersand uses up one place
    // rather than the five of its escaped form.
    const struct {
        const char* name;
        QString input;
        QString cleaned;
    } names[] = {
        {"colon and slash become blanks", QStringLiteral("Debts: 2024/03"), QStringLiteral("Debts  2024 03")},
        {"only forbidden characters", QStringLiteral(" [*?] "), QStringLiteral("Sheet")},
        {"cut to 31 code units", QString(40, u'x'), QString(31, u'x')},
        {"escaped after the cut", QStringLiteral("A&B"), QStringLiteral("A&amp;B")},
    };
    for (const auto& c : names) EXPECT_EQ(xlsx::cleanSheetName(c.input), c.cleaned) << c.name;
}

// Whole values keep a ".0", while a value printed with an exponent gets none. Parsing the text
// must return exactly the same double, so no precision may be lost.
TEST(XlsxWriterTest, NumbersPrintAsTheyRead) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{1500, "1500.0"}, {123.45, "123.45"}, {0.01, "0.01"}, {-0.5, "-0.5"},
                 {0, "0.0"}, {-15000, "-15000.0"}, {1e21, "1e+21"}};
    for (const auto& c : cases) {
        const QByteArray text = xlsx::formatReal(c.value);
        EXPECT_EQ(text, QByteArray(c.text)) << c.value;
        EXPECT_EQ(text.toDouble(), c.value) << "reads back as the same double";
    }
}

TEST(XlsxWriterTest, PackageHasTheExpectedPartsInOrder) {
    XlsxWorkbook book;
    book.sheets = {{QStringLiteral("Qarzlar"), {QStringLiteral("Ism"), QStringLiteral("Summa")},
                    {{XlsxCell::text(QStringLiteral("Ali")), XlsxCell::integer(1500)},
                     {},
                     {XlsxCell(), XlsxCell::real(1500)}}}};
    const QByteArray bytes = book.save();
    const auto entries = zipEntries(bytes);
    QStringList names;
    for (const auto& e : entries) names << e.first;
    // Compared as a list, so the order of the parts in the archive counts as well as their
    // presence.
    EXPECT_EQ(names, (QStringList{"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                  "xl/styles.xml", "xl/worksheets/sheet1.xml"}));
    for (const auto& [name, data] : entries) {
        EXPECT_TRUE(data.startsWith(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><)")) << name.toStdString();
        EXPECT_FALSE(data.contains('\n')) << name.toStdString();
    }
    const QByteArray rels = zipEntry(bytes, QStringLiteral("xl/_rels/workbook.xml.rels"));
    // The single sheet takes rId1 and the styles part the next id.
    EXPECT_TRUE(rels.contains(R"(Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml")"));
    EXPECT_TRUE(rels.contains(R"(Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml")"));

    const QByteArray sheet = zipEntry(bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Text is stored inside the cell, which is why the package has no shared strings part. The
    // preserve attribute keeps blanks at the ends, and the header cells carry style 1.
    EXPECT_TRUE(sheet.contains(R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t xml:space="preserve">Ism</t></is></c>)"));
    // An integer prints as 1500 and a real as 1500.0. The empty row is still written as row 3,
    // while the blank cell before B4 is left out, because B4 names its own position.
    EXPECT_TRUE(sheet.contains(R"(<c r="B2"><v>1500</v></c></row><row r="3"></row><row r="4"><c r="B4"><v>1500.0</v></c></row>)"))
        << sheet.toStdString();
}

TEST(XlsxWriterTest, WrittenWorkbookReadsBackThroughTheReader) {
    XlsxWorkbook book;
    // The first sheet is a decoy with a header only: the reader must choose Debts to return the
    // expected rows.
    book.sheets = {{QStringLiteral("Info"), {QStringLiteral("x")}, {}},
                   {QStringLiteral("Debts"),
                    {QStringLiteral("Mijoz"), QStringLiteral("Summa"), QStringLiteral("Sana")},
                    {{XlsxCell::text(QStringLiteral("Ali <&> \"O'g'li\"")), XlsxCell::real(1234.56),
                      XlsxCell::day(QDate(2024, 3, 7))},
                     {XlsxCell::text(QStringLiteral("Вали")), XlsxCell(), XlsxCell::integer(-3)}}}};
    const SheetRows rows = readSheet(book.save());
    // The date comes back as ISO text, the blank cell as an empty string, and the markup
    // characters unescaped.
    const SheetRows expected = {{"Mijoz", "Summa", "Sana"},
                                {"Ali <&> \"O'g'li\"", "1234.56", "2024-03-07"},
                                {QStringLiteral("Вали"), "", "-3"}};
    EXPECT_EQ(rows, expected);
}

TEST(XlsxWriterTest, MisuseOfTheStreamIsRefused) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Names two sheets up front, which is what finish later holds the caller to.
    XlsxStreamWriter out(&buffer, {QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_THROW(out.addRow({XlsxCell::integer(1)}), ZipWriteError) << "no sheet open";
    // Even with an empty header, a begin and end pair counts as writing the first sheet, so only
    // the second is missing at finish.
    out.beginSheet({});
    out.endSheet();
    EXPECT_THROW(out.finish(), ZipWriteError) << "the second named sheet was never written";
}

}  // namespace
}  // namespace borvik
