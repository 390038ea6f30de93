#include "data/import/sheet_reader.h"
#include "data/import/zip_parts.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace borvik {
namespace {

QByteArray zip(const std::vector<std::pair<QString, QByteArray>>& parts) { return testing::zipOfParts(parts); }

const QByteArray kMain = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
const QByteArray kRelNs = R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")";

QByteArray workbookXml(const QStringList& sheetNames) {
    QByteArray x = "<workbook " + kMain + " " + kRelNs + "><sheets>";
    for (int i = 0; i < sheetNames.size(); ++i) {
        x += "<sheet name=\"" + sheetNames[i].toUtf8() + "\" sheetId=\"" + QByteArray::number(i + 1) + "\" r:id=\"rId"
             + QByteArray::number(i + 1) + "\"/>";
    }
    return x + "</sheets></workbook>";
}

QByteArray relsXml(int sheets) {
    QByteArray x = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)";
    for (int i = 1; i <= sheets; ++i) {
        x += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Target=\"worksheets/sheet" + QByteArray::number(i)
             + ".xml\" Type=\"x\"/>";
    }
    return x + "</Relationships>";
}

QByteArray sheetXml(const QByteArray& rows) { return "<worksheet " + kMain + "><sheetData>" + rows + "</sheetData></worksheet>"; }

// A workbook of the given sheets, each holding one row with its name in A1.
QByteArray namedSheets(const QStringList& names) {
    std::vector<std::pair<QString, QByteArray>> parts = {{"xl/workbook.xml", workbookXml(names)},
                                                         {"xl/_rels/workbook.xml.rels", relsXml(int(names.size()))}};
    for (int i = 0; i < names.size(); ++i) {
        parts.push_back({QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1),
                         sheetXml("<row><c t=\"inlineStr\"><is><t>" + names[i].toUtf8() + "</t></is></c></row>")});
    }
    return zip(parts);
}

QByteArray oneSheet(const QByteArray& rows, const QByteArray& shared = {}) {
    std::vector<std::pair<QString, QByteArray>> parts = {{"xl/workbook.xml", workbookXml({"Sheet1"})},
                                                         {"xl/_rels/workbook.xml.rels", relsXml(1)},
                                                         {"xl/worksheets/sheet1.xml", sheetXml(rows)}};
    if (!shared.isEmpty()) parts.push_back({"xl/sharedStrings.xml", shared});
    return zip(parts);
}

QString codeOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const SheetReadException& e) {
        return e.code();
    }
    return QStringLiteral("(no failure)");
}

TEST(SheetReaderTest, CsvRules) {
    const struct {
        const char* name;
        QByteArray input;
        SheetRows rows;
    } cases[] = {
        {"semicolons outnumber commas", "a;b,c;d\n1;2", {{"a", "b,c", "d"}, {"1", "2"}}},
        {"one semicolon, one comma: comma", "a;b,c\n", {{"a;b", "c"}}},
        {"tab without comma", "a\tb\n1\t2", {{"a", "b"}, {"1", "2"}}},
        {"doubled quote inside quotes", "\"say \"\"hi\"\"\",x", {{"say \"hi\"", "x"}}},
        {"quoted field spans lines", "\"a\nb\",c\nd", {{"a\nb", "c"}, {"d"}}},
        {"CRLF same as LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"carriage return dropped inside a field", "a\rb,c", {{"ab", "c"}}},
        {"carriage return kept inside quotes", "\"a\rb\",c", {{"a\rb", "c"}}},
        {"cells of many characters", "Mijoz 12;+998 90 1000012; 1 000 ;x\n", {{"Mijoz 12", "+998 90 1000012", "1 000", "x"}}},
        {"blank line in the middle", "a\n\nb", {{"a"}, {""}, {"b"}}},
        {"byte-order mark dropped, cells trimmed", "\xEF\xBB\xBF a ,\xC2\xA0" "b\xE2\x80\xAF", {{"a", "b"}}},
        {"quote in mid-field opens quoting", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
        {"four bytes starting PK are text", "PK,1", {{"PK", "1"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(readSheet(c.input), c.rows) << c.name;
    EXPECT_EQ(codeOf([] { readSheet(" \n\t\r\n"); }), "empty");
    EXPECT_EQ(codeOf([] { readSheet("\xEF\xBB\xBF"); }), "empty");
}

// A long file is read in parts side by side; every row here has a quoted
// cell over several lines with the delimiter and doubled quotes in it, so a
// part that started at a line break inside quotes would split a cell.
TEST(SheetReaderTest, LongCsvWithQuotedLinesReadsWhole) {
    constexpr int kRows = 20000;
    QByteArray csv = "A;B;C\n";
    SheetRows expected = {{"A", "B", "C"}};
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        csv += " Mijoz " + n + ";\"a;b\n\"\"c\"\"\r\nd " + n + "\";" + n;
        if (i + 1 < kRows) csv += i % 2 ? "\r\n" : "\n";
        expected.append({"Mijoz " + QString::number(i), "a;b\n\"c\"\r\nd " + QString::number(i), QString::number(i)});
    }
    const SheetRows rows = readSheet(csv);
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype r = 0; r < rows.size(); ++r) ASSERT_EQ(rows[r], expected[r]) << "row " << r;
}

TEST(SheetReaderTest, ChoosesTheSheetByName) {
    const struct {
        const char* name;
        QStringList sheets;
        QString read;
    } cases[] = {
        {"only sheet, any name", {"Ma'lumot"}, "Ma'lumot"},
        {"Debts after Info", {"Info", "Debts"}, "Debts"},
        {"first preferred in workbook order", {"Info", " QARZLAR ", "Debts"}, " QARZLAR "},
        {"Russian name", {"Лист1", "Долги"}, QStringLiteral("Долги")},
    };
    for (const auto& c : cases) {
        const SheetRows rows = readSheet(namedSheets(c.sheets));
        ASSERT_EQ(rows.size(), 1) << c.name;
        EXPECT_EQ(rows[0], QStringList{c.read.trimmed()}) << c.name;
    }
}

TEST(SheetReaderTest, CellsByReferenceTypeAndSharedStrings) {
    const QByteArray shared = "<sst " + kMain + "><si><t>Ali</t></si><si><r><t>Va</t></r><r><t>li</t></r></si></sst>";
    const QByteArray rows =
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>)"
        R"(<row r="7"><c r="B7" t="b"><v>1</v></c><c t="b"><v>0</v></c><c><v> 1500.5 </v></c></row>)"
        R"(<row><c r="A9" t="s"><v>9</v></c><c r="B9" t="s"><v>x</v></c><c r="C9" t="str"><f>A1</f><v>45123</v></c></row>)"
        R"(<row></row>)"
        R"(<row><c r="B1"><v>1</v></c><c r="B1"><v>2</v></c><c r="12"><v>3</v></c></row>)"
        R"(<x:row xmlns:x="urn:x"><c><v>skipped</v></c></x:row>)";
    const SheetRows expected = {{"Ali", "", "Vali"}, {"", "TRUE", "FALSE", "1500.5"}, {"", "", "45123"}, {}, {"", "2"}};
    EXPECT_EQ(readSheet(oneSheet(rows, shared)), expected);
}

TEST(SheetReaderTest, BrokenOrHostileWorkbooksAreRefused) {
    const QByteArray bomb = QByteArray(4 * 1024 * 1024, ' ');
    const struct {
        const char* name;
        std::function<void()> read;
        const char* code;
    } cases[] = {
        {"ZIP signature, not an archive", [] { readSheet("PK\x03\x04garbage-garbage"); }, "not-a-workbook"},
        {"archive without workbook",
         [] {
             readSheet(zip({{"a.txt", "x"}}));
         },
         "not-a-workbook"},
        {"workbook lists no sheet",
         [] {
             readSheet(zip({{"xl/workbook.xml", workbookXml({})}}));
         },
         "no-sheets"},
        {"sheet part missing",
         [] {
             readSheet(zip({{"xl/workbook.xml", workbookXml({"A"})}, {"xl/_rels/workbook.xml.rels", relsXml(1)}}));
         },
         "no-sheets"},
        {"syntax error", [] { readSheet(oneSheet("<row><c><v>1</c></row>")); }, "bad-xml"},
        {"undeclared entity", [] { readSheet(oneSheet("<row><c><v>&x;</v></c></row>")); }, "bad-xml"},
        {"DTD with an entity",
         [] {
             readSheet(zip({{"xl/workbook.xml", "<!DOCTYPE w [<!ENTITY a \"aaaa\">]>" + workbookXml({"A"})}}));
         },
         "unsafe-xml"},
        {"external entity",
         [] {
             readSheet(zip({{"xl/workbook.xml", workbookXml({"A"})},
                            {"xl/_rels/workbook.xml.rels", relsXml(1)},
                            {"xl/worksheets/sheet1.xml",
                             sheetXml(R"(<row><c t="inlineStr"><is><t>&x;</t></is></c></row>)")
                                 .replace("<worksheet", "<!DOCTYPE worksheet [<!ENTITY x SYSTEM "
                                                        "\"file:///etc/passwd\">]><worksheet")}}));
         },
         "unsafe-xml"},
        {"column past XFD", [] { readSheet(oneSheet(R"(<row><c r="XFE1"><v>1</v></c></row>)")); }, "bad-reference"},
        {"very long column letters", [] { readSheet(oneSheet(R"(<row><c r="ZZZZZZZZZZZZZZZZ1"><v>1</v></c></row>)")); },
         "bad-reference"},
        {"part inflates past the cap",
         [&bomb] { sheet::readXlsx(oneSheet("<row><c><v>1</v></c></row>" + bomb), 1024 * 1024); }, "too-large"},
        {"sheet with more rows than an import takes",
         [] { readSheet(oneSheet(QByteArray("<row/>").repeated(int(sheet::kMaxRows) + 1))); }, "too-many-rows"},
        {"CSV with more rows than an import takes",
         [] { readSheet(QByteArray("a\n").repeated(int(sheet::kMaxRows)) + "a"); }, "too-many-rows"},
        {"sheet cell longer than a spreadsheet cell holds",
         [] {
             readSheet(oneSheet("<row><c t=\"inlineStr\"><is><t>" + QByteArray(sheet::kMaxCellChars + 1, 'x') +
                                "</t></is></c></row>"));
         },
         "too-large"},
        {"shared string longer than a cell holds",
         [] {
             readSheet(oneSheet(R"(<row><c t="s"><v>0</v></c></row>)",
                                "<sst><si><t>" + QByteArray(sheet::kMaxCellChars + 1, 'x') + "</t></si></sst>"));
         },
         "too-large"},
        {"CSV cell longer than a spreadsheet cell holds",
         [] { readSheet("Customer,Amount\n\"" + QByteArray(sheet::kMaxCellChars + 1, 'x') + "\",1\n"); }, "too-large"},
        {"CSV past the file cap", [] { readSheet(QByteArray(sheet::kMaxFileBytes + 1, 'a')); }, "too-large"},
        {"binary file",
         [] {
             readSheet(
                 QByteArray("\x7f"
                            "ELF\x02\x01\x01\x00\x00\x00",
                            10));
         },
         "not-a-table"},
        {"text not in UTF-8", [] { readSheet("Mijoz;Summa\n\xc0\xeb\xe8;500\n"); }, "not-a-table"},
        {"malformed UTF-8, never replaced", [] { readSheet("a\xFF,b"); }, "not-a-table"},
    };
    for (const auto& c : cases) EXPECT_EQ(codeOf(c.read), QString::fromLatin1(c.code)) << c.name;
}

TEST(SheetReaderTest, ATableAtTheCapsIsRead) {
    const SheetRows rows = readSheet(QByteArray("a,b\n").repeated(int(sheet::kMaxRows)));
    EXPECT_EQ(rows.size(), sheet::kMaxRows);
    const SheetRows wide = readSheet("\"" + QByteArray(sheet::kMaxCellChars, 'x') + "\"\n");
    EXPECT_EQ(wide.value(0).value(0).size(), sheet::kMaxCellChars);
}

// What a refused file was refused for: the code and, for a cap, which one.
QString refusalOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const SheetReadException& e) {
        return e.detail().isEmpty() ? e.code() : e.code() + QLatin1Char('/') + e.detail();
    }
    return QStringLiteral("(no failure)");
}

// Small files that would make the reader hold far more than they are, each
// refused at its bound before it holds that much.
TEST(SheetReaderTest, HostileStructureIsRefusedAtItsBound) {
    const QByteArray deepOpen = QByteArray("<x>").repeated(sheet::kMaxDepth);
    const QByteArray deepClose = QByteArray("</x>").repeated(sheet::kMaxDepth);
    // Parts that each inflate to 60% of the cap: together past it.
    const qint64 cap = 1024 * 1024;
    const QByteArray manyShared = "<sst>" + QByteArray("<si><t>x</t></si>").repeated(int(cap * 6 / 10 / 17)) + "</sst>";
    const QByteArray manyRows = QByteArray("<row><c><v>1</v></c></row>").repeated(int(cap * 6 / 10 / 26));
    const QByteArray longPiece(int(sheet::kMaxMarkupBytes) + 1, 'x');
    const struct {
        const char* name;
        std::function<void()> read;
        const char* refusal;
    } cases[] = {
        {"nesting deeper than any workbook, never closed",
         [&] { readSheet(oneSheet("<row><c><v>1</v></c></row>" + deepOpen)); }, "too-deep/64"},
        {"nesting deeper than any workbook, closed",
         [&] { readSheet(oneSheet("<row><c><v>1</v></c></row>" + deepOpen + deepClose)); }, "too-deep/64"},
        {"nesting inside shared strings",
         [&] { readSheet(oneSheet(R"(<row><c t="s"><v>0</v></c></row>)", "<sst><si>" + deepOpen + "</si></sst>")); },
         "too-deep/64"},
        {"parts that together inflate past the cap",
         [&] { sheet::readXlsx(oneSheet(manyRows, manyShared), cap); }, "too-large/inflated"},
        {"a comment longer than a piece of markup may be",
         [&] { readSheet(oneSheet("<row><c><v>1</v></c></row><!--" + longPiece + "-->")); }, "too-large/markup"},
        {"a processing instruction longer than a piece of markup may be",
         [&] { readSheet(oneSheet("<row><c><v>1</v></c></row><?p " + longPiece + "?>")); }, "too-large/markup"},
        {"a start tag longer than a piece of markup may be",
         [&] { readSheet(oneSheet(R"(<row><c r="A1" x=")" + longPiece + R"("><v>1</v></c></row>)")); },
         "too-large/markup"},
        {"text longer than a piece of markup may be",
         [&] { readSheet(oneSheet("<row><c><v>" + longPiece + "</v></c></row>")); }, "too-large/markup"},
    };
    for (const auto& c : cases) EXPECT_EQ(refusalOf(c.read), QString::fromLatin1(c.refusal)) << c.name;

    // Just inside the bounds, the same shapes are read.
    const QByteArray nested = QByteArray("<x>").repeated(sheet::kMaxDepth - 5) + "1" +
                              QByteArray("</x>").repeated(sheet::kMaxDepth - 5);
    EXPECT_EQ(readSheet(oneSheet("<row><c><v>2</v></c></row>" + nested)), (SheetRows{{"2"}}));
    const QByteArray comment = "<!-- a comment with <c> and - and > inside -->";
    EXPECT_EQ(readSheet(oneSheet("<row>" + comment + "<c><v><![CDATA[<3>]]></v></c></row>")), (SheetRows{{"<3>"}}));
}

// A shared string that trimming changes is trimmed once: every cell that
// shows it holds the same text, not a copy of its own.
TEST(SheetReaderTest, CellsShareTheirSharedString) {
    const QString longText = QString(2000, u'a');
    const QByteArray shared = "<sst><si><t xml:space=\"preserve\"> " + longText.toUtf8() + " </t></si></sst>";
    const SheetRows rows = readSheet(oneSheet(QByteArray(R"(<row><c t="s"><v>0</v></c><c t="s"><v>0</v></c></row>)")
                                                  .repeated(500),
                                              shared));
    ASSERT_EQ(rows.size(), 500);
    const QChar* const held = rows[0][0].constData();
    for (const QStringList& row : rows) {
        ASSERT_EQ(row.size(), 2);
        EXPECT_EQ(row[0], longText);
        EXPECT_EQ(row[0].constData(), held);
        EXPECT_EQ(row[1].constData(), held);
    }
}

TEST(SheetReaderTest, CsvInAnotherEncodingIsRefusedForItsEncoding) {
    QByteArray utf16 = "\xFF\xFE";
    for (QChar ch : QStringLiteral("Mijoz;Summa\nAli;500\n")) {
        utf16 += char(ch.unicode() & 0xFF);
        utf16 += char(ch.unicode() >> 8);
    }
    EXPECT_EQ(refusalOf([&] { readSheet(utf16); }), "not-a-table/encoding");
    EXPECT_EQ(refusalOf([] { readSheet("Mijoz;Summa\n\xc0\xeb\xe8;500\n"); }), "not-a-table/encoding");
    // A long file is decoded in parts: a bad byte far from the start is found.
    EXPECT_EQ(refusalOf([] { readSheet(QByteArray("a;1\n").repeated(100000) + "\xff;2\n"); }), "not-a-table/encoding");
    EXPECT_EQ(readSheet("\xEF\xBB\xBFMijoz;Summa\n").value(0), (QStringList{"Mijoz", "Summa"}));
}

// What reading a workbook whose one sheet part is `part` comes to: its rows,
// or the code and detail it was refused with.
QString sheetOutcomeOf(const QByteArray& part) {
    QString outcome;
    try {
        const SheetRows rows = readSheet(zip({{"xl/workbook.xml", workbookXml({"Sheet1"})},
                                              {"xl/_rels/workbook.xml.rels", relsXml(1)},
                                              {"xl/worksheets/sheet1.xml", part}}));
        for (const QStringList& row : rows) outcome += u'[' + row.join(u'|') + u']';
    } catch (const SheetReadException& e) {
        outcome = QStringLiteral("refused ") + e.code();
    }
    return outcome;
}

// The same part with an empty comment just inside its root element: a
// comment changes nothing in what the part says, but it makes the reader
// leave its quick reading of plain markup for the full XML reader.
QByteArray withComment(const QByteArray& part) {
    const qsizetype root = part.indexOf("<worksheet");
    const qsizetype end = root < 0 ? -1 : part.indexOf('>', root);
    if (end < 0) return part;
    QByteArray marked = part;
    return marked.insert(end + 1, "<!---->");
}

const QByteArray kUtf8Declaration = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";

// Sheets written as other programs and hand-made files write them read the
// same as the full XML reader reads them: the same rows, or the same refusal.
TEST(SheetReaderTest, EveryFormOfSheetMarkupReadsAsTheFullXmlReaderReadsIt) {
    const struct {
        const char* name;
        QByteArray part;
        const char* outcome;
    } cases[] = {
        {"our own export's form", kUtf8Declaration + sheetXml(R"(<row r="1"><c r="A1" s="1" t="inlineStr"><is><t xml:space="preserve">Mijoz</t></is></c><c r="B1"><v>1500.0</v></c></row>)"),
         "[Mijoz|1500.0]"},
        {"entities and character references",
         sheetXml(R"(<row><c t="inlineStr"><is><t>A &amp; B &lt;C&gt; &quot;q&quot; &apos;s&apos; &#65;&#x42;&#x1F600;</t></is></c></row>)"),
         "[A & B <C> \"q\" 's' AB\xF0\x9F\x98\x80]"},
        {"a reference in an attribute", sheetXml(R"(<row><c r="&#67;1"><v>3</v></c></row>)"), "[||3]"},
        {"single quotes and blanks inside tags",
         sheetXml("<row ><c r = 'B1'  t\n=\t'inlineStr' ><is ><t >x</t ></is></c\n></row>"), "[|x]"},
        {"empty elements", sheetXml(R"(<row/><row><c r="B1"/><c><v>5</v></c></row>)"), "[][||5]"},
        {"text in two runs and a text outside any t",
         sheetXml(R"(<row><c t="inlineStr"><is><r><t>Va</t></r>ignored<r><t>li</t></r></is></c></row>)"), "[Vali]"},
        {"letters beyond ASCII", sheetXml("<row><c t=\"inlineStr\"><is><t>O\xCA\xBBg\xCA\xBBil \xD0\x81\xD2\x9B\xD1\x83\xD0\xB1</t></is></c></row>"),
         "[O\xCA\xBBg\xCA\xBBil \xD0\x81\xD2\x9B\xD1\x83\xD0\xB1]"},
        {"line breaks between elements", "<worksheet>\r\n<sheetData>\r\n<row>\r\n<c><v>1</v></c>\r\n</row>\r\n</sheetData>\r\n</worksheet>\r\n",
         "[1]"},
        {"a line break inside a cell", sheetXml("<row><c t=\"inlineStr\"><is><t>a\r\nb\rc</t></is></c></row>"), "[a\nb\nc]"},
        {"a prefixed attribute declared on the root",
         R"(<worksheet xmlns:x14ac="urn:x"><sheetData><row r="1" x14ac:dyDescent="0.25"><c><v>7</v></c></row></sheetData></worksheet>)",
         "[7]"},
        {"a prefixed row is no row", sheetXml(R"(<x:row xmlns:x="urn:x"><c><v>1</v></c></x:row><row><c><v>2</v></c></row>)"), "[2]"},
        {"a declaration of another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + sheetXml("<row><c t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>"),
         "[caf\xC3\xA9]"},
        {"a byte-order mark", "\xEF\xBB\xBF" + kUtf8Declaration + sheetXml("<row><c><v>1</v></c></row>"), "[1]"},
        {"a processing instruction", sheetXml("<row><?mso x?><c><v>1</v></c></row>"), "[1]"},
        {"white space after the root", sheetXml("<row><c><v>1</v></c></row>") + " \n", "[1]"},
        {"mismatched end tags", sheetXml("<row><c><v>1</c></v></row>"), "refused bad-xml"},
        {"an unclosed root", "<worksheet><sheetData><row><c><v>1</v></c></row></sheetData>", "refused bad-xml"},
        {"an attribute twice", sheetXml(R"(<row><c r="A1" r="B1"><v>1</v></c></row>)"), "refused bad-xml"},
        {"attributes without a blank between them", sheetXml(R"(<row><c r="A1"t="s"><v>1</v></c></row>)"), "refused bad-xml"},
        {"an attribute without a value", sheetXml(R"(<row><c hidden><v>1</v></c></row>)"), "refused bad-xml"},
        {"a second root", sheetXml("<row><c><v>1</v></c></row>") + "<worksheet/>", "refused bad-xml"},
        {"text after the root", sheetXml("<row><c><v>1</v></c></row>") + "x", "refused bad-xml"},
        {"\"<\" in an attribute", sheetXml(R"(<row><c r="<"><v>1</v></c></row>)"), "refused bad-xml"},
        {"a control character", sheetXml("<row><c><v>1\x01</v></c></row>"), "refused bad-xml"},
        {"a reference to no character", sheetXml("<row><c><v>&#0;</v></c></row>"), "refused bad-xml"},
        {"a reference without its semicolon", sheetXml("<row><c><v>&amp</v></c></row>"), "refused bad-xml"},
        {"an undeclared prefix", sheetXml(R"(<row x:a="1"><c><v>1</v></c></row>)"), "refused bad-xml"},
        {"a declaration not at the start", " " + kUtf8Declaration + sheetXml("<row/>"), "refused bad-xml"},
        {"an empty part", "", "refused bad-xml"},
    };
    for (const auto& c : cases) {
        const QString plain = sheetOutcomeOf(c.part);
        EXPECT_EQ(plain, QString::fromUtf8(c.outcome)) << c.name;
        EXPECT_EQ(sheetOutcomeOf(withComment(c.part)), plain) << c.name << " (full reader)";
    }
}

// Small changes of a sheet, byte by byte, each read both ways: whatever a
// change breaks or keeps, both readings come to the same rows or refusal.
TEST(SheetReaderTest, ChangedSheetsReadAsTheFullXmlReaderReadsThem) {
    const QByteArray rows =
        R"(<row r="1"><c r="A1" t="inlineStr"><is><t xml:space="preserve">Ali &amp; Vali</t></is></c>)"
        R"(<c r="B1" t='s'><v>0</v></c><c r="C1"><v>1500.5</v></c><c t="b"><v>1</v></c></row>)"
        R"(<row><c r="AB2"/><c t="inlineStr"><is><r><t>x&#x41;</t></r><r><t>y</t></r></is></c></row>)";
    const QByteArray part = kUtf8Declaration + sheetXml(rows);
    const QByteArray alphabet = "<>/=\"'&;#x: \r\n\x01\xC3\xA9\xFF]!?-acrtv0";
    std::mt19937 random(20261217);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray changed = part;
        // One to three changes inside the sheet data, the root left whole.
        const qsizetype from = changed.indexOf("<sheetData>");
        const qsizetype to = changed.indexOf("</sheetData>");
        const int changes = 1 + int(random() % 3);
        for (int k = 0; k < changes; ++k) {
            const qsizetype at = from + qsizetype(random() % quint32(to - from));
            const char ch = alphabet[qsizetype(random() % quint32(alphabet.size()))];
            switch (random() % 3) {
            case 0: changed[at] = ch; break;
            case 1: changed.insert(at, ch); break;
            default: changed.remove(at, 1); break;
            }
        }
        const QString plain = sheetOutcomeOf(changed);
        if (!plain.startsWith(u"refused")) ++read;
        ASSERT_EQ(plain, sheetOutcomeOf(withComment(changed))) << changed.toStdString();
    }
    // Both kinds of outcome were met: the changes did not all break the sheet.
    EXPECT_GT(read, 300);
    EXPECT_LT(read, 2700);
}

// A large file's reading stops once cancelled, between pieces of the file,
// whatever reads it: CSV in parts, a sheet by the quick reader or, for
// markup only the full XML reader reads, by that one. A sheet cancelled
// after its first row hands on no more than one piece's rows.
TEST(SheetReaderTest, AReadingStopsOnceCancelled) {
    constexpr int kRows = 60000;
    QByteArray csv = "Customer;Amount\n";
    QByteArray rows = "<row><c t=\"inlineStr\"><is><t>Customer</t></is></c><c t=\"inlineStr\"><is><t>Amount</t></is></c></row>";
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        csv += "Mijoz " + n + ";" + n + "\n";
        rows += "<row><c t=\"inlineStr\"><is><t>Mijoz " + n + "</t></is></c><c><v>" + n + "</v></c></row>";
    }
    const QByteArray plainSheet = oneSheet(rows);
    const QByteArray commentedSheet = oneSheet("<!-- made by hand -->" + rows);
    for (const QByteArray* file : std::initializer_list<const QByteArray*>{&csv, &plainSheet, &commentedSheet}) {
        SCOPED_TRACE(file == &csv ? "CSV" : file == &plainSheet ? "plain sheet" : "sheet for the full reader");
        std::atomic<bool> cancel(false);
        EXPECT_EQ(readSheet(*file, &cancel).size(), kRows + 1);
        cancel.store(true);
        EXPECT_THROW(readSheet(*file, &cancel), ImportCancelled);
        if (file == &csv) continue;
        cancel.store(false);
        qint64 handed = 0;
        EXPECT_THROW(sheet::forEachXlsxSheetRow(
                         *file, QStringLiteral("Sheet1"),
                         [&](QStringList&&) {
                             ++handed;
                             cancel.store(true);
                         },
                         [&] { handed = 0; }, sheet::kMaxInflatedBytes, &cancel),
                     ImportCancelled);
        EXPECT_GE(handed, 1);
        EXPECT_LT(handed, kRows / 10);
    }
}

TEST(SheetReaderTest, ExceptionTextNamesTheCode) {
    EXPECT_EQ(SheetReadException(QStringLiteral("no-sheets")).toString(), "SheetReadException: no-sheets");
}

}  // namespace
}  // namespace borvik
