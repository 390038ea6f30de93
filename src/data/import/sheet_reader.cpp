#include "data/import/sheet_reader.h"

#include "data/archive/archive_routines.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <exception>
#include <memory>
#include <numeric>
#include <vector>

namespace borvik {

SheetReadException::SheetReadException(QString code, QString detail)
    : std::runtime_error(("SheetReadException: " + code + (detail.isEmpty() ? QString() : ": " + detail)).toStdString()),
      m_code(std::move(code)) {}

QString SheetReadException::toString() const { return QStringLiteral("SheetReadException: ") + m_code; }

namespace sheet {

bool isWhite(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

namespace {

// The part of the text between white space at its ends. All the white space
// characters are in the Basic Multilingual Plane.
QStringView trimmedView(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhite(text[begin].unicode())) ++begin;
    while (end > begin && isWhite(text[end - 1].unicode())) --end;
    return text.sliced(begin, end - begin);
}

}  // namespace

QString trimWhite(QStringView text) { return trimmedView(text).toString(); }

QString trimWhite(const QString& text) {
    const QStringView kept = trimmedView(text);
    return kept.size() == text.size() ? text : kept.toString();
}

}  // namespace sheet

// ---------------------------------------------------------------- CSV

namespace {

SheetReadException tooLarge(const QString& what) { return SheetReadException(QStringLiteral("too-large"), what); }

SheetReadException tooManyRows() {
    return SheetReadException(QStringLiteral("too-many-rows"), QString::number(sheet::kMaxRows));
}

void checkCellSize(qsizetype chars) {
    if (chars > sheet::kMaxCellChars) throw tooLarge(QStringLiteral("cell"));
}

// The rows of `text`, which starts a row outside quotes and ends after a
// row's line break or at the end of the file. `cells` counts the cells read
// by every part, against the table's cap.
SheetRows readCsvRows(QStringView text, QChar delimiter, std::atomic<qint64>& cells) {
    SheetRows rows;
    QStringList row;
    // Each cell is gathered here and copied out trimmed, so the one buffer
    // serves every cell.
    QString field;
    const auto endCell = [&] {
        if (cells.fetch_add(1, std::memory_order_relaxed) >= sheet::kMaxCells) throw tooLarge(QStringLiteral("cells"));
        row.append(sheet::trimWhite(QStringView(field)));
        field.resize(0);
    };
    bool quoted = false;
    const QChar* const chars = text.data();
    const qsizetype n = text.size();
    // Where the run of ordinary characters from `from` ends: they go into
    // the cell together.
    const auto runEnd = [&](qsizetype from) {
        while (from < n) {
            const QChar ch = chars[from];
            if (ch == u'"' || (!quoted && (ch == delimiter || ch == u'\n' || ch == u'\r'))) break;
            ++from;
        }
        return from;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = chars[i];
        if (quoted) {
            if (ch == u'"') {
                if (i + 1 < n && chars[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                const qsizetype end = runEnd(i);
                checkCellSize(field.size() + end - i);
                field += QStringView(chars + i, end - i);
                i = end - 1;
            }
            continue;
        }
        if (ch == u'"') {
            quoted = true;
        } else if (ch == delimiter) {
            endCell();
        } else if (ch == u'\n') {
            endCell();
            const qsizetype width = row.size();
            rows.append(std::move(row));
            row = QStringList();
            row.reserve(width);
        } else if (ch != u'\r') {
            const qsizetype end = runEnd(i);
            checkCellSize(field.size() + end - i);
            field += QStringView(chars + i, end - i);
            i = end - 1;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        endCell();
        rows.append(std::move(row));
    }
    return rows;
}

// Characters per part of a long file read side by side.
constexpr qsizetype kCsvPartChars = 128 * 1024;

// Where the parts of a long text start: each just after a line break that
// ends a row, about kCsvPartChars apart. A quote opens or closes a quoted
// cell each time (a doubled one inside a cell opens and closes), so a line
// break is outside quotes exactly when an even number of quotes precede it.
// The same pass counts the rows, so a file with too many is refused before
// any is read.
QList<qsizetype> csvPartStarts(QStringView text) {
    QList<qsizetype> starts{0};
    bool quoted = false;
    qsizetype next = kCsvPartChars;
    qint64 rows = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        if (ch == u'"') {
            quoted = !quoted;
        } else if (ch == u'\n' && !quoted) {
            if (++rows > sheet::kMaxRows) throw tooManyRows();
            if (i >= next && i + 1 < text.size()) {
                starts.append(i + 1);
                next = i + 1 + kCsvPartChars;
            }
        }
    }
    if (!text.isEmpty() && text.back() != u'\n' && rows + 1 > sheet::kMaxRows) throw tooManyRows();
    return starts;
}

}  // namespace

SheetRows readCsv(const QByteArray& bytes) {
    if (bytes.size() > sheet::kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    // Text, or not a table: a NUL or a byte sequence UTF-8 does not allow
    // means a binary file (or text in another encoding, read wrong).
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decode(bytes);
    if (decode.hasError() || bytes.contains('\0')) throw SheetReadException(QStringLiteral("not-a-table"));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    if (sheet::trimWhite(text).isEmpty()) throw SheetReadException(QStringLiteral("empty"));

    const qsizetype lineEnd = text.indexOf(u'\n');
    const QStringView first = QStringView(text).first(lineEnd < 0 ? text.size() : lineEnd);
    const qsizetype semicolons = first.count(u';');
    const qsizetype commas = first.count(u',');
    QChar delimiter = u',';
    if (semicolons > commas) {
        delimiter = u';';
    } else if (first.contains(u'\t') && commas == 0) {
        delimiter = u'\t';
    }

    // A long file is read in parts on the cores side by side: each part
    // starts a row, so its rows are what reading the whole would give.
    const QList<qsizetype> starts = csvPartStarts(text);
    std::atomic<qint64> cells = 0;
    if (starts.size() == 1) return readCsvRows(text, delimiter, cells);
    std::vector<SheetRows> parts(size_t(starts.size()));
    std::vector<qsizetype> indices(size_t(starts.size()));
    std::iota(indices.begin(), indices.end(), 0);
    // A part's refusal is passed on as it is, not wrapped by the thread pool.
    std::vector<std::exception_ptr> refusals(size_t(starts.size()));
    QtConcurrent::blockingMap(indices, [&](qsizetype k) {
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : text.size();
        try {
            parts[size_t(k)] = readCsvRows(QStringView(text).sliced(starts[k], end - starts[k]), delimiter, cells);
        } catch (...) {
            refusals[size_t(k)] = std::current_exception();
        }
    });
    for (const std::exception_ptr& refusal : refusals) {
        if (refusal) std::rethrow_exception(refusal);
    }
    qsizetype count = 0;
    for (const SheetRows& part : parts) count += part.size();
    SheetRows rows;
    rows.reserve(count);
    for (SheetRows& part : parts) {
        for (QStringList& row : part) rows.append(std::move(row));
    }
    return rows;
}

// ---------------------------------------------------------------- xlsx

namespace {

// Opens the archive over the caller's bytes (no copy).
std::unique_ptr<ZipReader> openArchive(const QByteArray& bytes) {
    std::unique_ptr<ZipReader> archive = archive::openZip(bytes);
    if (!archive) throw SheetReadException(QStringLiteral("not-a-workbook"));
    return archive;
}

// The entry's bytes, or nothing when the archive has no entry of that exact
// name. The declared size is not trusted: reading stops at the cap.
std::optional<QByteArray> readEntry(ZipReader& archive, const char* name, qint64 cap) {
    ZipEntryRead read = archive.entry(QByteArray(name), cap);
    switch (read.outcome) {
    case ZipEntryRead::Outcome::read: return std::move(read.data);
    case ZipEntryRead::Outcome::absent: return std::nullopt;
    case ZipEntryRead::Outcome::tooLarge: throw tooLarge(QString::fromUtf8(name));
    case ZipEntryRead::Outcome::failed: break;
    }
    throw SheetReadException(QStringLiteral("not-a-workbook"), QString::fromUtf8(name));
}

// A reader that refuses DTDs: a workbook part never needs one, and a DTD is
// where entity bombs and external entities live.
class PartReader {
public:
    explicit PartReader(const QByteArray& data) : m_xml(data) {
        // Checked before parsing too: the parser may fail on an external
        // entity's declaration before it reports the DTD as a token.
        if (data.contains("<!DOCTYPE")) throw SheetReadException(QStringLiteral("unsafe-xml"));
    }
    QXmlStreamReader::TokenType next() {
        const auto token = m_xml.readNext();
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference) {
            throw SheetReadException(QStringLiteral("unsafe-xml"));
        }
        if (token == QXmlStreamReader::Invalid) {
            throw SheetReadException(QStringLiteral("bad-xml"), m_xml.errorString());
        }
        return token;
    }
    bool atEnd() const { return m_xml.atEnd(); }
    QXmlStreamReader& xml() { return m_xml; }

private:
    QXmlStreamReader m_xml;
};

QString attribute(const QXmlStreamAttributes& attributes, QStringView qualified) {
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.qualifiedName() == qualified) return a.value().toString();
    }
    return {};
}

bool hasAttribute(const QXmlStreamAttributes& attributes, QStringView qualified) {
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.qualifiedName() == qualified) return true;
    }
    return false;
}

struct SheetEntry {
    QString name;
    QString relationId;
};

QList<SheetEntry> readWorkbookSheets(const QByteArray& data) {
    QList<SheetEntry> sheets;
    PartReader reader(data);
    while (!reader.atEnd()) {
        if (reader.next() != QXmlStreamReader::StartElement) continue;
        QXmlStreamReader& xml = reader.xml();
        if (xml.qualifiedName() != u"sheet") continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        SheetEntry entry{attribute(attributes, u"name"), {}};
        if (hasAttribute(attributes, u"r:id")) {
            entry.relationId = attribute(attributes, u"r:id");
        } else {
            for (const QXmlStreamAttribute& a : attributes) {
                if (a.name() == u"id") {
                    entry.relationId = a.value().toString();
                    break;
                }
            }
        }
        sheets.append(entry);
    }
    return sheets;
}

QHash<QString, QString> readRelations(const QByteArray& data) {
    QHash<QString, QString> targets;
    PartReader reader(data);
    while (!reader.atEnd()) {
        if (reader.next() != QXmlStreamReader::StartElement) continue;
        QXmlStreamReader& xml = reader.xml();
        if (xml.qualifiedName() != u"Relationship") continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (!hasAttribute(attributes, u"Id") || !hasAttribute(attributes, u"Target")) continue;
        const QString target = attribute(attributes, u"Target");
        targets.insert(attribute(attributes, u"Id"),
                       target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target);
    }
    return targets;
}

QStringList readSharedStrings(const QByteArray& data) {
    QStringList table;
    PartReader reader(data);
    int siDepth = -1;  // depth of the open si element
    int tOpen = 0;     // t elements open inside it
    int depth = 0;
    QString current;
    while (!reader.atEnd()) {
        const auto token = reader.next();
        QXmlStreamReader& xml = reader.xml();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (siDepth < 0 && xml.qualifiedName() == u"si") {
                siDepth = depth;
                current.clear();
            } else if (siDepth >= 0 && xml.qualifiedName() == u"t") {
                ++tOpen;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (siDepth >= 0 && depth == siDepth) {
                table.append(current);
                siDepth = -1;
                tOpen = 0;
            } else if (siDepth >= 0 && xml.qualifiedName() == u"t" && tOpen > 0) {
                --tOpen;
            }
            --depth;
        } else if (token == QXmlStreamReader::Characters && tOpen > 0) {
            checkCellSize(current.size() + xml.text().size());
            current += xml.text();
        }
    }
    return table;
}

// The 0-based column of a reference such as "AB12"; -1 without letters.
int columnOf(QStringView reference) {
    qint64 number = 0;
    for (QChar ch : reference) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z') break;
        number = number * 26 + (u - u'A' + 1);
        if (number > sheet::kMaxColumns) {
            throw SheetReadException(QStringLiteral("bad-reference"), reference.toString());
        }
    }
    return int(number) - 1;
}

SheetRows readRows(const QByteArray& data, const QStringList& shared) {
    SheetRows rows;
    qint64 cells = 0;
    PartReader reader(data);
    int depth = 0;
    int rowDepth = -1;
    int cellDepth = -1;
    int vDepth = -1;       // the first v directly in the cell, while open
    bool vSeen = false;
    int tOpen = 0;         // t elements open anywhere in the cell
    QString cellType, vText, inlineText;
    int column = -1, lastColumn = -1;
    QHash<int, QString> values;  // by column, for the open row
    int widest = -1;

    const auto endRow = [&] {
        if (rows.size() >= sheet::kMaxRows) throw tooManyRows();
        QStringList row;
        if (widest >= 0) {
            cells += widest + 1;
            if (cells > sheet::kMaxCells) throw tooLarge(QStringLiteral("cells"));
            row.resize(widest + 1);
            for (auto it = values.cbegin(); it != values.cend(); ++it) row[it.key()] = it.value();
        }
        rows.append(std::move(row));
        values.clear();
        widest = -1;
    };

    while (!reader.atEnd()) {
        const auto token = reader.next();
        QXmlStreamReader& xml = reader.xml();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            const QStringView name = xml.qualifiedName();
            if (rowDepth < 0) {
                if (name == u"row") {
                    rowDepth = depth;
                    lastColumn = -1;
                }
            } else if (cellDepth < 0) {
                if (depth == rowDepth + 1 && name == u"c") {
                    cellDepth = depth;
                    const QXmlStreamAttributes attributes = xml.attributes();
                    cellType = attribute(attributes, u"t");
                    column = hasAttribute(attributes, u"r") ? columnOf(attribute(attributes, u"r")) : lastColumn + 1;
                    if (column >= sheet::kMaxColumns) {
                        throw SheetReadException(QStringLiteral("bad-reference"));
                    }
                    lastColumn = column;
                    vText.clear();
                    inlineText.clear();
                    vSeen = false;
                    tOpen = 0;
                }
            } else {
                if (depth == cellDepth + 1 && name == u"v" && !vSeen) {
                    vDepth = depth;
                    vSeen = true;
                }
                if (name == u"t") ++tOpen;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (cellDepth >= 0 && depth == cellDepth) {
                QString value;
                if (cellType == u"s") {
                    bool ok = false;
                    const qlonglong index = sheet::trimWhite(vText).toLongLong(&ok);
                    if (vSeen && ok && index >= 0 && index < shared.size()) value = shared[qsizetype(index)];
                } else if (cellType == u"inlineStr") {
                    value = inlineText;
                } else if (cellType == u"b") {
                    value = vText == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                } else {
                    value = vText;
                }
                if (column >= 0) {
                    values.insert(column, sheet::trimWhite(value));
                    widest = std::max(widest, column);
                }
                cellDepth = -1;
                vDepth = -1;
            } else if (cellDepth >= 0) {
                if (depth == vDepth) vDepth = -1;
                if (xml.qualifiedName() == u"t" && tOpen > 0) --tOpen;
            } else if (rowDepth >= 0 && depth == rowDepth) {
                endRow();
                rowDepth = -1;
            }
            --depth;
        } else if (token == QXmlStreamReader::Characters && cellDepth >= 0) {
            if (vDepth >= 0) {
                checkCellSize(vText.size() + xml.text().size());
                vText += xml.text();
            }
            if (tOpen > 0) {
                checkCellSize(inlineText.size() + xml.text().size());
                inlineText += xml.text();
            }
        }
    }
    return rows;
}

}  // namespace

namespace sheet {

SheetRows readXlsx(const QByteArray& bytes, qint64 cap) {
    const std::unique_ptr<ZipReader> archive = openArchive(bytes);
    const std::optional<QByteArray> workbook = readEntry(*archive, "xl/workbook.xml", cap);
    if (!workbook) throw SheetReadException(QStringLiteral("not-a-workbook"));
    const QList<SheetEntry> sheets = readWorkbookSheets(*workbook);
    if (sheets.isEmpty()) throw SheetReadException(QStringLiteral("no-sheets"));

    QHash<QString, QString> targets;
    if (const auto rels = readEntry(*archive, "xl/_rels/workbook.xml.rels", cap)) {
        targets = readRelations(*rels);
    }

    static const QStringList kPreferred = {QStringLiteral("qarzlar"), QStringLiteral("qemdolar"),
                                           QStringLiteral("долги"), QStringLiteral("debts")};
    SheetEntry chosen = sheets.first();
    for (const SheetEntry& entry : sheets) {
        if (kPreferred.contains(trimWhite(entry.name).toLower())) {
            chosen = entry;
            break;
        }
    }
    const QString part = targets.value(chosen.relationId, QStringLiteral("xl/worksheets/sheet1.xml"));
    const std::optional<QByteArray> sheetData = readEntry(*archive, part.toUtf8().constData(), cap);
    if (!sheetData) throw SheetReadException(QStringLiteral("no-sheets"));

    QStringList shared;
    if (const auto strings = readEntry(*archive, "xl/sharedStrings.xml", cap)) {
        shared = readSharedStrings(*strings);
    }
    return readRows(*sheetData, shared);
}

SheetRows readXlsxPart(const QByteArray& bytes, const QString& part, qint64 cap) {
    const std::unique_ptr<ZipReader> archive = openArchive(bytes);
    const std::optional<QByteArray> sheetData = readEntry(*archive, part.toUtf8().constData(), cap);
    if (!sheetData) throw SheetReadException(QStringLiteral("no-sheets"));
    QStringList shared;
    if (const auto strings = readEntry(*archive, "xl/sharedStrings.xml", cap)) {
        shared = readSharedStrings(*strings);
    }
    return readRows(*sheetData, shared);
}

}  // namespace sheet

SheetRows readXlsx(const QByteArray& bytes) {
    if (bytes.size() > sheet::kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    return sheet::readXlsx(bytes, sheet::kMaxPartBytes);
}

SheetRows readSheet(const QByteArray& bytes) {
    if (bytes.size() > 4 && bytes[0] == 'P' && bytes[1] == 'K') return readXlsx(bytes);
    return readCsv(bytes);
}

}  // namespace borvik
