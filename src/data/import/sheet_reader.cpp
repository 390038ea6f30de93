#include "data/import/sheet_reader.h"

#include "data/archive/archive_routines.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentMap>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace borvik {

SheetReadException::SheetReadException(QString code, QString detail)
    : std::runtime_error(("SheetReadException: " + code + (detail.isEmpty() ? QString() : ": " + detail)).toStdString()),
      m_code(std::move(code)), m_detail(std::move(detail)) {}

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

// Bytes per part of a long file read side by side.
constexpr qsizetype kCsvPartBytes = 128 * 1024;

// Where the parts of a long file start: each just after a line break that
// ends a row, about kCsvPartBytes apart. A quote opens or closes a quoted
// cell each time (a doubled one inside a cell opens and closes), so a line
// break is outside quotes exactly when an even number of quotes precede it.
// Quotes and line breaks are single bytes that never occur inside another
// character's UTF-8 form, so the bytes are scanned as they are. The same
// pass counts the rows, so a file with too many is refused before any is
// read.
QList<qsizetype> csvPartStarts(QByteArrayView bytes) {
    QList<qsizetype> starts{0};
    bool quoted = false;
    qsizetype next = kCsvPartBytes;
    qint64 rows = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char ch = bytes[i];
        if (ch == '"') {
            quoted = !quoted;
        } else if (ch == '\n' && !quoted) {
            if (++rows > sheet::kMaxRows) throw tooManyRows();
            if (i >= next && i + 1 < bytes.size()) {
                starts.append(i + 1);
                next = i + 1 + kCsvPartBytes;
            }
        }
    }
    if (!bytes.isEmpty() && bytes.back() != '\n' && rows + 1 > sheet::kMaxRows) throw tooManyRows();
    return starts;
}

// What reading one part of a CSV file came to.
struct CsvPart {
    SheetRows rows;
    bool white = true;       // nothing but white space
    bool malformed = false;  // not UTF-8
    std::exception_ptr refusal;
};

}  // namespace

SheetRows readCsv(const QByteArray& bytes) {
    if (bytes.size() > sheet::kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    // Text, or not a table: a NUL or a byte sequence UTF-8 does not allow
    // means a binary file (or text in another encoding, read wrong).
    if (bytes.contains('\0')) throw SheetReadException(QStringLiteral("not-a-table"), QStringLiteral("encoding"));
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);

    const qsizetype lineEnd = data.indexOf('\n');
    const QByteArrayView first = data.first(lineEnd < 0 ? data.size() : lineEnd);
    const qsizetype semicolons = std::count(first.begin(), first.end(), ';');
    const qsizetype commas = std::count(first.begin(), first.end(), ',');
    QChar delimiter = u',';
    if (semicolons > commas) {
        delimiter = u';';
    } else if (first.contains('\t') && commas == 0) {
        delimiter = u'\t';
    }

    // A long file is decoded and read in parts on the cores side by side:
    // each part starts a row, so its rows are what reading the whole would
    // give, and no part of the file is held decoded longer than its reading.
    const QList<qsizetype> starts = csvPartStarts(data);
    std::atomic<qint64> cells = 0;
    std::vector<CsvPart> parts(size_t(starts.size()));
    const auto readPart = [&](qsizetype k) {
        CsvPart& part = parts[size_t(k)];
        const qsizetype end = k + 1 < starts.size() ? starts[k + 1] : data.size();
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decode(data.sliced(starts[k], end - starts[k]));
        if (decode.hasError()) {
            part.malformed = true;
            return;
        }
        part.white = sheet::trimWhite(QStringView(text)).isEmpty();
        try {
            part.rows = readCsvRows(text, delimiter, cells);
        } catch (...) {
            part.refusal = std::current_exception();
        }
    };
    if (starts.size() == 1) {
        readPart(0);
    } else {
        std::vector<qsizetype> indices(size_t(starts.size()));
        std::iota(indices.begin(), indices.end(), 0);
        QtConcurrent::blockingMap(indices, readPart);
    }
    for (const CsvPart& part : parts) {
        if (part.malformed) throw SheetReadException(QStringLiteral("not-a-table"), QStringLiteral("encoding"));
    }
    if (std::all_of(parts.begin(), parts.end(), [](const CsvPart& part) { return part.white; })) {
        throw SheetReadException(QStringLiteral("empty"));
    }
    for (const CsvPart& part : parts) {
        if (part.refusal) std::rethrow_exception(part.refusal);
    }
    if (parts.size() == 1) return std::move(parts.front().rows);
    qsizetype count = 0;
    for (const CsvPart& part : parts) count += part.rows.size();
    SheetRows rows;
    rows.reserve(count);
    for (CsvPart& part : parts) {
        for (QStringList& row : part.rows) rows.append(std::move(row));
        part.rows = SheetRows();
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

// What one workbook's reading holds, counted as it goes against the caps:
// the bytes inflated from every part read, and the characters of the texts
// the table and its shared strings keep.
struct WorkbookBudget {
    qint64 inflatedCap = sheet::kMaxInflatedBytes;
    qint64 inflated = 0;
    qint64 chars = 0;

    void holdChars(qsizetype count) {
        chars += count;
        if (chars > sheet::kMaxTableChars) throw tooLarge(QStringLiteral("text"));
    }
};

// Watches the bytes of a part on their way to the XML reader, which keeps a
// whole piece of markup or text in memory until it has read to its end: no
// such piece (a tag, the text between two tags, a comment, a CDATA section,
// a processing instruction) may be longer than kMaxMarkupBytes. A DTD is
// refused where it starts.
class MarkupScanner {
public:
    void scan(QByteArrayView bytes) {
        for (const char ch : bytes) {
            ++m_run;
            if (m_run > sheet::kMaxMarkupBytes) throw tooLarge(QStringLiteral("markup"));
            if (m_closer) {
                // Inside a comment, CDATA section or instruction: only its own
                // closer ends it.
                m_tail = (m_tail << 8 | quint8(ch)) & 0xFFFFFF;
                if (m_closer == kCommentEnd ? m_tail == kCommentEnd
                                            : (m_tail & closerMask()) == m_closer) {
                    m_closer = 0;
                    m_run = 0;
                }
                continue;
            }
            if (ch == '<') {
                m_run = 0;
                m_opened = 0;
                m_opening = true;
                continue;
            }
            if (!m_opening) continue;
            // The characters just after "<": a comment, CDATA section,
            // instruction or DTD is told by them.
            m_prefix[m_opened++] = ch;
            const QByteArrayView seen(m_prefix, m_opened);
            if (seen == "!--") {
                startSection(kCommentEnd);
            } else if (seen == "![CDATA[") {
                startSection(kCdataEnd);
            } else if (seen == "?") {
                startSection(kInstructionEnd);
            } else if (seen == "!DOCTYPE") {
                throw SheetReadException(QStringLiteral("unsafe-xml"));
            } else if (!QByteArrayView("!--").startsWith(seen) && !QByteArrayView("![CDATA[").startsWith(seen) &&
                       !QByteArrayView("!DOCTYPE").startsWith(seen)) {
                m_opening = false;
            }
        }
    }

private:
    static constexpr quint32 kCommentEnd = ('-' << 16) | ('-' << 8) | '>';
    static constexpr quint32 kCdataEnd = (']' << 16) | (']' << 8) | '>';
    static constexpr quint32 kInstructionEnd = ('?' << 8) | '>';

    quint32 closerMask() const { return m_closer == kInstructionEnd ? 0xFFFF : 0xFFFFFF; }
    void startSection(quint32 closer) {
        m_closer = closer;
        m_tail = 0;
        m_opening = false;
    }

    qint64 m_run = 0;
    bool m_opening = false;
    char m_prefix[8] = {};
    qsizetype m_opened = 0;
    quint32 m_closer = 0;
    quint32 m_tail = 0;
};

// A part of the workbook read token by token as it is inflated: what the
// reader holds is one piece of the part at a time, never the whole of it,
// and the bytes are counted as they come, whatever size the archive
// declares. DTDs are refused (a workbook part never needs one, and a DTD is
// where entity bombs and external entities live), and so is nesting deeper
// than any workbook has.
class PartReader {
public:
    PartReader(std::unique_ptr<ZipEntryStream> stream, WorkbookBudget& budget)
        : m_stream(std::move(stream)), m_budget(budget) {}

    QXmlStreamReader::TokenType next() {
        while (true) {
            const auto token = m_xml.readNext();
            switch (token) {
            case QXmlStreamReader::Invalid:
                if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && !m_ended) {
                    feed();
                    continue;
                }
                throw SheetReadException(QStringLiteral("bad-xml"), m_xml.errorString());
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference: throw SheetReadException(QStringLiteral("unsafe-xml"));
            case QXmlStreamReader::StartElement:
                if (++m_depth > sheet::kMaxDepth) {
                    throw SheetReadException(QStringLiteral("too-deep"), QString::number(sheet::kMaxDepth));
                }
                break;
            case QXmlStreamReader::EndElement: --m_depth; break;
            case QXmlStreamReader::EndDocument: m_done = true; break;
            default: break;
            }
            return token;
        }
    }
    bool atEnd() const { return m_done; }
    QXmlStreamReader& xml() { return m_xml; }

private:
    void feed() {
        QByteArray chunk(kChunkBytes, Qt::Uninitialized);
        const qint64 got = m_stream->read(chunk.data(), chunk.size());
        if (got < 0) throw SheetReadException(QStringLiteral("not-a-workbook"), QStringLiteral("damaged entry"));
        if (got == 0) {
            m_ended = true;
            return;
        }
        m_budget.inflated += got;
        if (m_budget.inflated > m_budget.inflatedCap) throw tooLarge(QStringLiteral("inflated"));
        chunk.truncate(qsizetype(got));
        m_scanner.scan(chunk);
        m_xml.addData(chunk);
    }

    static constexpr qsizetype kChunkBytes = 64 * 1024;
    std::unique_ptr<ZipEntryStream> m_stream;
    WorkbookBudget& m_budget;
    MarkupScanner m_scanner;
    QXmlStreamReader m_xml;
    int m_depth = 0;
    bool m_ended = false;
    bool m_done = false;
};

// The part of exactly that name, or nothing when the archive has none.
std::optional<PartReader> openPart(ZipReader& archive, const QString& name, WorkbookBudget& budget) {
    bool absent = false;
    std::unique_ptr<ZipEntryStream> stream = archive.stream(name.toUtf8(), absent);
    if (absent) return std::nullopt;
    if (!stream) throw SheetReadException(QStringLiteral("not-a-workbook"), name);
    return std::optional<PartReader>(std::in_place, std::move(stream), budget);
}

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

QList<SheetEntry> readWorkbookSheets(PartReader& reader) {
    QList<SheetEntry> sheets;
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

QHash<QString, QString> readRelations(PartReader& reader) {
    QHash<QString, QString> targets;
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

// Each string is trimmed here, once: the cells that refer to it then share
// it, however many they are.
QStringList readSharedStrings(PartReader& reader, WorkbookBudget& budget) {
    QStringList table;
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
                // A copy of its own, not the buffer: the buffer's spare room
                // would stay with the table.
                QString kept = sheet::trimWhite(QStringView(current));
                budget.holdChars(kept.size());
                table.append(std::move(kept));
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

SheetRows readRows(PartReader& reader, const QStringList& shared, WorkbookBudget& budget) {
    SheetRows rows;
    qint64 cells = 0;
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
                // A shared string is stored trimmed and taken as it is; any
                // other value is a text of the cell's own, counted.
                QString value;
                bool own = true;
                if (cellType == u"s") {
                    bool ok = false;
                    const qlonglong index = sheet::trimWhite(QStringView(vText)).toLongLong(&ok);
                    if (vSeen && ok && index >= 0 && index < shared.size()) value = shared[qsizetype(index)];
                    own = false;
                } else if (cellType == u"inlineStr") {
                    value = sheet::trimWhite(QStringView(inlineText));
                } else if (cellType == u"b") {
                    value = vText == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    own = false;
                } else {
                    value = sheet::trimWhite(QStringView(vText));
                }
                if (column >= 0) {
                    if (own) budget.holdChars(value.size());
                    values.insert(column, std::move(value));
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

namespace {

// The rows of the sheet part `part` of the open workbook, with its shared
// strings.
SheetRows readSheetPart(ZipReader& archive, const QString& part, WorkbookBudget& budget) {
    std::optional<PartReader> sheetPart = openPart(archive, part, budget);
    if (!sheetPart) throw SheetReadException(QStringLiteral("no-sheets"));
    QStringList shared;
    if (std::optional<PartReader> strings = openPart(archive, QStringLiteral("xl/sharedStrings.xml"), budget)) {
        shared = readSharedStrings(*strings, budget);
    }
    return readRows(*sheetPart, shared, budget);
}

// The rows of the one sheet `choose` picks among the workbook's; none
// picked is "no-sheets".
SheetRows readChosenSheet(const QByteArray& bytes, qint64 cap,
                          const std::function<const SheetEntry*(const QList<SheetEntry>&)>& choose) {
    const std::unique_ptr<ZipReader> archive = openArchive(bytes);
    WorkbookBudget budget;
    budget.inflatedCap = cap;
    QList<SheetEntry> sheets;
    {
        std::optional<PartReader> workbook = openPart(*archive, QStringLiteral("xl/workbook.xml"), budget);
        if (!workbook) throw SheetReadException(QStringLiteral("not-a-workbook"));
        sheets = readWorkbookSheets(*workbook);
    }
    const SheetEntry* chosen = sheets.isEmpty() ? nullptr : choose(sheets);
    if (!chosen) throw SheetReadException(QStringLiteral("no-sheets"));

    QHash<QString, QString> targets;
    if (std::optional<PartReader> rels = openPart(*archive, QStringLiteral("xl/_rels/workbook.xml.rels"), budget)) {
        targets = readRelations(*rels);
    }
    const QString fallback = QStringLiteral("xl/worksheets/sheet%1.xml").arg(chosen - sheets.constData() + 1);
    return readSheetPart(*archive, targets.value(chosen->relationId, fallback), budget);
}

}  // namespace

namespace sheet {

SheetRows readXlsx(const QByteArray& bytes, qint64 cap) {
    return readChosenSheet(bytes, cap, [](const QList<SheetEntry>& sheets) {
        static const QStringList kPreferred = {QStringLiteral("qarzlar"), QStringLiteral("qemdolar"),
                                               QStringLiteral("долги"), QStringLiteral("debts")};
        for (const SheetEntry& entry : sheets) {
            if (kPreferred.contains(trimWhite(entry.name).toLower())) return &entry;
        }
        return &sheets.first();
    });
}

QStringList xlsxSheetNames(const QByteArray& bytes) {
    if (bytes.size() > kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    const std::unique_ptr<ZipReader> archive = openArchive(bytes);
    WorkbookBudget budget;
    std::optional<PartReader> workbook = openPart(*archive, QStringLiteral("xl/workbook.xml"), budget);
    if (!workbook) throw SheetReadException(QStringLiteral("not-a-workbook"));
    QStringList names;
    for (const SheetEntry& entry : readWorkbookSheets(*workbook)) names.append(trimWhite(entry.name));
    return names;
}

SheetRows readXlsxSheet(const QByteArray& bytes, const QString& name, qint64 cap) {
    if (bytes.size() > kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    return readChosenSheet(bytes, cap, [&name](const QList<SheetEntry>& sheets) -> const SheetEntry* {
        for (const SheetEntry& entry : sheets) {
            if (trimWhite(entry.name) == name) return &entry;
        }
        return nullptr;
    });
}

SheetRows readXlsxPart(const QByteArray& bytes, const QString& part, qint64 cap) {
    const std::unique_ptr<ZipReader> archive = openArchive(bytes);
    WorkbookBudget budget;
    budget.inflatedCap = cap;
    return readSheetPart(*archive, part, budget);
}

}  // namespace sheet

SheetRows readXlsx(const QByteArray& bytes) {
    if (bytes.size() > sheet::kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    return sheet::readXlsx(bytes, sheet::kMaxInflatedBytes);
}

SheetRows readSheet(const QByteArray& bytes) {
    if (bytes.size() > 4 && bytes[0] == 'P' && bytes[1] == 'K') return readXlsx(bytes);
    return readCsv(bytes);
}

}  // namespace borvik
