/*
 * Writes spreadsheets in the Office Open XML format as a stream of ZIP entries. The
 * XlsxStreamWriter constructor writes the parts that describe the workbook, with all its sheet
 * names, so the number and order of sheets are fixed from then on. Each sheet is then beginSheet,
 * addRow for its rows and endSheet, and finish closes the archive; calls out of that order throw
 * ZipWriteError. Rows collect as XML in m_buffer and go to m_zip in large pieces, so memory does
 * not grow with the sheet. XlsxWorkbook::save drives the same writer from sheets held in memory.
 */
#include "data/export/xlsx_writer.h"

#include <QBuffer>

#include <charconv>
#include <cmath>

namespace borvik {

namespace {

constexpr char kDeclaration[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)";
constexpr char kMainNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char kDocRelNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr char kPkgRelNs[] = "http://schemas.openxmlformats.org/package/2006/relationships";
// Size at which the collected XML is passed on. The buffer can exceed it by the row that crossed
// it, as the size is checked only after a whole row.
constexpr qsizetype kBufferLimit = 256 * 1024;

QByteArray contentTypes(int sheets) {
    QByteArray x = kDeclaration;
    x += R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)";
    // Sheets are numbered from 1 here, in workbookRels and in beginSheet; the three must agree, or
    // a declared part would not exist.
    for (int i = 1; i <= sheets; ++i) {
        x += R"(<Override PartName="/xl/worksheets/sheet)" + QByteArray::number(i)
             + R"(.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)";
    }
    x += "</Types>";
    return x;
}

QByteArray packageRels() {
    QByteArray x = kDeclaration;
    x += QByteArray("<Relationships xmlns=\"") + kPkgRelNs + "\">"
         + "<Relationship Id=\"rId1\" Type=\"" + kDocRelNs + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
         + "</Relationships>";
    return x;
}

QByteArray workbook(const QStringList& names) {
    QByteArray x = kDeclaration;
    x += QByteArray("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kDocRelNs + "\"><sheets>";
    for (int i = 0; i < names.size(); ++i) {
        // The same number serves as sheetId and as relationship id, and workbookRels must give
        // that id to the same sheet. The name arrives from cleanSheetName already escaped.
        const QByteArray n = QByteArray::number(i + 1);
        x += "<sheet name=\"" + xlsx::cleanSheetName(names[i]).toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" + n
             + "\"/>";
    }
    x += "</sheets></workbook>";
    return x;
}

QByteArray workbookRels(int sheets) {
    QByteArray x = kDeclaration;
    x += QByteArray("<Relationships xmlns=\"") + kPkgRelNs + "\">";
    for (int i = 1; i <= sheets; ++i) {
        const QByteArray n = QByteArray::number(i);
        x += "<Relationship Id=\"rId" + n + "\" Type=\"" + kDocRelNs + "/worksheet\" Target=\"worksheets/sheet" + n
             + ".xml\"/>";
    }
    // The styles take the first id after the sheets: with four sheets they are rId5.
    x += "<Relationship Id=\"rId" + QByteArray::number(sheets + 1) + "\" Type=\"" + kDocRelNs
         + "/styles\" Target=\"styles.xml\"/></Relationships>";
    return x;
}

// Defines two cell formats, counted from 0: the plain one and the bold one. appendCell refers to
// the bold one by its position, s="1", so a new format belongs after them.
QByteArray styles() {
    QByteArray x = kDeclaration;
    x += QByteArray("<styleSheet xmlns=\"") + kMainNs + "\">"
         + R"(<fonts count="2"><font><sz val="11"/><name val="Calibri"/></font>)"
           R"(<font><b/><sz val="11"/><name val="Calibri"/></font></fonts>)"
           R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills>)"
           R"(<borders count="1"><border/></borders>)"
           R"(<cellStyleXfs count="1"><xf/></cellStyleXfs>)"
           R"(<cellXfs count="2"><xf xfId="0"/><xf xfId="0" fontId="1" applyFont="1"/></cellXfs>)"
           R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
           "</styleSheet>";
    return x;
}

void appendCleanUtf8(QByteArray& out, const QString& text) {
    // Fast path for the common case: nothing to drop or escape.
    bool plain = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Tabs, line breaks and surrogate pairs also leave the fast path, though cleanText keeps
        // them: this test only has to catch whatever might need work.
        if (u < 32 || u == u'&' || u == u'<' || u == u'>' || u == u'"' || u >= 0xFFFE || QChar::isSurrogate(u)) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text.toUtf8();
        return;
    }
    out += xlsx::cleanText(text).toUtf8();
}

// The column counts from 0 and the row from 1, so column 1 of row 3 is "B3". Text is stored in the
// cell itself and not in a shared string table, which would have to be held until the last row.
void appendCell(QByteArray& out, const XlsxCell& cell, int column, qint64 row, bool header) {
    // Leaving an empty cell out does not shift the ones after it, because each written cell
    // carries its own reference.
    if (cell.isEmpty()) return;
    out += "<c r=\"";
    out += xlsx::columnLetters(column);
    out += QByteArray::number(row);
    out += '"';
    if (header) out += " s=\"1\"";
    if (const QString* text = cell.asText()) {
        out += " t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        appendCleanUtf8(out, *text);
        out += "</t></is></c>";
    } else if (const qint64* integer = cell.asInteger()) {
        out += "><v>";
        out += QByteArray::number(*integer);
        out += "</v></c>";
    } else {
        // Neither empty, text nor integer, so it must be a real. A further kind of value needs its
        // own branch above, or this would dereference a null pointer.
        out += "><v>";
        out += xlsx::formatReal(*cell.asReal());
        out += "</v></c>";
    }
}

}  // namespace

XlsxCell XlsxCell::text(QString value) {
    XlsxCell c;
    c.m_value = std::move(value);
    return c;
}

XlsxCell XlsxCell::integer(qint64 value) {
    XlsxCell c;
    c.m_value = value;
    return c;
}

XlsxCell XlsxCell::real(double value) {
    XlsxCell c;
    c.m_value = value;
    return c;
}

// A day is stored as text, not as a spreadsheet date number, so it needs no date format in
// styles().
XlsxCell XlsxCell::day(const QDate& date) {
    return text(QStringLiteral("%1-%2-%3")
                    .arg(date.year(), 4, 10, QLatin1Char('0'))
                    .arg(date.month(), 2, 10, QLatin1Char('0'))
                    .arg(date.day(), 2, 10, QLatin1Char('0')));
}

XlsxCell XlsxCell::textOrEmpty(const QString& value) { return value.isEmpty() ? XlsxCell() : text(value); }

// A missing date and an invalid one both give an empty cell.
XlsxCell XlsxCell::dayOrEmpty(const std::optional<QDate>& date) {
    return date && date->isValid() ? day(*date) : XlsxCell();
}

namespace xlsx {

QByteArray columnLetters(int index) {
    QByteArray letters;
    int k = index;
    while (true) {
        letters.prepend(char('A' + k % 26));
        if (k / 26 < 1) break;
        // Column letters have no zero digit, hence the minus one: 25 is "Z", 26 leaves 26 / 26 - 1
        // = 0 and gives "AA", and 702 gives "AAA". The index must not be negative.
        k = k / 26 - 1;
    }
    return letters;
}

// The result is already escaped, so it must go into the XML as it is: a second pass would turn
// "&amp;" into "&amp;amp;".
QString cleanText(const QString& text) {
    QString out;
    out.reserve(text.size());
    // What XML 1.0 forbids goes: control characters but tab and line breaks,
    // U+FFFE, U+FFFF and a surrogate without its other half.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        const char16_t u = ch.unicode();
        if (u < 32 && u != 9 && u != 10 && u != 13) continue;
        if (u >= 0xFFFE) continue;
        // Both halves of a pair are copied together and the index moves past the second. A half
        // that reaches the test below is therefore alone and is dropped.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += ch;
            out += text[++i];
            continue;
        }
        if (ch.isSurrogate()) continue;
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += ch;
        }
    }
    return out;
}

QString cleanSheetName(const QString& name) {
    QString n = name;
    for (QChar& ch : n) {
        // Spreadsheet programs refuse these characters in a sheet name, and names longer than 31
        // characters.
        if (QStringView(u":\\/?*[]").contains(ch)) ch = u' ';
    }
    n = n.trimmed();
    if (n.isEmpty()) n = QStringLiteral("Sheet");
    // Cut before escaping, so that the limit counts the characters a reader sees and cannot split
    // an entity such as "&amp;". Should the cut halve a surrogate pair, cleanText drops the half
    // left over.
    if (n.size() > 31) n.truncate(31);
    return cleanText(n);
}

QByteArray formatReal(double value) {
    char buffer[400];
    const double magnitude = std::fabs(value);
    // Plain decimals where a number prints that way; exponent form for the
    // very large and very small.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
    // Without a precision, std::to_chars writes the shortest digits that read back as the same
    // double, with a point whatever the locale: 1234.5 stays "1234.5".
    const auto result = fixed ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                              : std::to_chars(buffer, buffer + sizeof buffer, value);
    QByteArray text(buffer, int(result.ptr - buffer));
    // A whole number prints without a point, so 100 becomes "100.0". Negative zero becomes "-0.0"
    // in this step, which is why its sign is taken off only afterwards.
    if (fixed && !text.contains('.')) text += ".0";
    if (text == "-0.0") text = "0.0";
    return text;
}

}  // namespace xlsx

XlsxStreamWriter::XlsxStreamWriter(QIODevice* device, const QStringList& sheetNames)
    : m_zip(device), m_sheetCount(int(sheetNames.size())) {
    // Each part is a complete ZIP entry, closed before the next begins. The device must therefore
    // be ready for writing when the constructor runs.
    const auto entry = [this](const char* name, const QByteArray& content) {
        m_zip.beginEntry(QString::fromLatin1(name));
        m_zip.write(content);
        m_zip.endEntry();
    };
    entry("[Content_Types].xml", contentTypes(m_sheetCount));
    entry("_rels/.rels", packageRels());
    entry("xl/workbook.xml", workbook(sheetNames));
    entry("xl/_rels/workbook.xml.rels", workbookRels(m_sheetCount));
    entry("xl/styles.xml", styles());
    m_buffer.reserve(kBufferLimit + 4096);
}

void XlsxStreamWriter::beginSheet(const QStringList& header) {
    // Refuses a sheet begun inside another, and one beyond the names given to the constructor,
    // which the workbook part would not list.
    if (m_inSheet || m_nextSheet >= m_sheetCount) throw ZipWriteError("no sheet left to begin");
    ++m_nextSheet;
    m_zip.beginEntry(QStringLiteral("xl/worksheets/sheet%1.xml").arg(m_nextSheet));
    m_inSheet = true;
    // The header is row 1. addRow counts up before it writes, so the first data row is 2.
    m_rowNumber = 1;
    m_buffer = kDeclaration;
    m_buffer += QByteArray("<worksheet xmlns=\"") + kMainNs + "\"><sheetData><row r=\"1\">";
    for (int i = 0; i < header.size(); ++i) appendCell(m_buffer, XlsxCell::text(header[i]), i, 1, true);
    m_buffer += "</row>";
}

void XlsxStreamWriter::addRow(std::span<const XlsxCell> cells) {
    if (!m_inSheet) throw ZipWriteError("no sheet is open");
    ++m_rowNumber;
    m_buffer += "<row r=\"";
    m_buffer += QByteArray::number(m_rowNumber);
    m_buffer += "\">";
    for (size_t i = 0; i < cells.size(); ++i) appendCell(m_buffer, cells[i], int(i), m_rowNumber, false);
    m_buffer += "</row>";
    // Passes the buffer on only once it has reached the limit; until then the row waits in memory.
    flush(false);
}

void XlsxStreamWriter::flush(bool force) {
    if (force || m_buffer.size() >= kBufferLimit) {
        m_zip.write(m_buffer);
        m_buffer.clear();
    }
}

void XlsxStreamWriter::endSheet() {
    if (!m_inSheet) throw ZipWriteError("no sheet is open");
    m_buffer += "</sheetData></worksheet>";
    // Forced, because what is left in the buffer belongs to this entry and must be written before
    // endEntry closes it.
    flush(true);
    m_zip.endEntry();
    m_inSheet = false;
}

void XlsxStreamWriter::finish() {
    // A sheet still open is closed here, so the last endSheet may be left out.
    if (m_inSheet) endSheet();
    // The workbook part already names every sheet, so finishing with fewer would leave names that
    // point to parts not in the archive.
    if (m_nextSheet != m_sheetCount) throw ZipWriteError("a named sheet was never written");
    m_zip.finish();
}

QByteArray XlsxWorkbook::save() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QStringList names;
    // The names are gathered in a pass of their own because the writer needs them all before the
    // first sheet.
    for (const XlsxSheet& sheet : sheets) names << sheet.name;
    XlsxStreamWriter out(&buffer, names);
    for (const XlsxSheet& sheet : sheets) {
        out.beginSheet(sheet.header);
        // The span views the row's own cells, so none are copied; it is used only during the call.
        for (const XlsxRow& row : sheet.rows) out.addRow(std::span(row.constData(), size_t(row.size())));
        out.endSheet();
    }
    out.finish();
    buffer.close();
    return bytes;
}

}  // namespace borvik
