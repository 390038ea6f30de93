#include "data/import/sheet_reader.h"

#include "data/archive/archive_routines.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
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

SheetRows readCsv(const QByteArray& bytes, const std::atomic<bool>* cancel) {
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
    const auto stopped = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const auto readPart = [&](qsizetype k) {
        CsvPart& part = parts[size_t(k)];
        // Each part is a moment's work: the parts not begun when the reading
        // is cancelled are never read.
        if (stopped()) return;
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
    if (stopped()) throw ImportCancelled();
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
    // Polled with each piece inflated: a large sheet's reading stops within
    // a piece of the cancel.
    const std::atomic<bool>* cancel = nullptr;

    void holdInflated(qint64 count) {
        inflated += count;
        if (inflated > inflatedCap) throw tooLarge(QStringLiteral("inflated"));
        if (cancel && cancel->load(std::memory_order_relaxed)) throw ImportCancelled();
    }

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
        const char* const data = bytes.data();
        const qsizetype size = bytes.size();
        for (qsizetype i = 0; i < size; ++i) {
            if (!m_closer && !m_opening) {
                // Plain text or a tag's inside: only the next "<" matters.
                const void* lt = std::memchr(data + i, '<', size_t(size - i));
                const qsizetype next = lt ? static_cast<const char*>(lt) - data : size;
                m_run += next - i;
                if (m_run > sheet::kMaxMarkupBytes) throw tooLarge(QStringLiteral("markup"));
                if (!lt) return;
                i = next;
            }
            const char ch = data[i];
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
            if (m_opened == 0 && ch != '!' && ch != '?') {
                m_opening = false;
                continue;
            }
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
        m_budget.holdInflated(got);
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

// What the rows of a sheet are made of: the four elements the table reads,
// by their name as written (a prefixed name such as x:row is none of them).
enum class SheetTag { row, cell, value, text, other };

SheetTag tagOf(QStringView name) {
    if (name == u"c") return SheetTag::cell;
    if (name == u"v") return SheetTag::value;
    if (name == u"t") return SheetTag::text;
    if (name == u"row") return SheetTag::row;
    return SheetTag::other;
}

SheetTag tagOf(QByteArrayView name) {
    if (name.size() == 1) {
        switch (name[0]) {
        case 'c': return SheetTag::cell;
        case 'v': return SheetTag::value;
        case 't': return SheetTag::text;
        default: return SheetTag::other;
        }
    }
    return name.size() == 3 && name[0] == 'r' && name[1] == 'o' && name[2] == 'w' ? SheetTag::row : SheetTag::other;
}

// Where each finished row of a sheet goes.
using RowSink = std::function<void(QStringList&&)>;

// Builds a sheet's rows from its elements as they are read, whichever
// reader reads the markup: each row handed to the sink as it ends.
class RowsBuilder {
public:
    RowsBuilder(const QStringList& shared, WorkbookBudget& budget, RowSink sink)
        : m_shared(shared), m_budget(budget), m_sink(std::move(sink)) {}

    // `cellAttributes(type, reference)` sets the cell's t and r attributes
    // and says whether it has an r; it is called only for a cell of a row,
    // so other elements' attributes are never looked at.
    template <typename Attributes>
    void start(SheetTag tag, Attributes&& cellAttributes) {
        ++m_depth;
        if (m_rowDepth < 0) {
            if (tag == SheetTag::row) {
                m_rowDepth = m_depth;
                m_lastColumn = -1;
            }
        } else if (m_cellDepth < 0) {
            if (m_depth == m_rowDepth + 1 && tag == SheetTag::cell) {
                m_cellDepth = m_depth;
                m_column = cellAttributes(m_cellType, m_reference) ? columnOf(m_reference) : m_lastColumn + 1;
                if (m_column >= sheet::kMaxColumns) throw SheetReadException(QStringLiteral("bad-reference"));
                m_lastColumn = m_column;
                m_vText.resize(0);
                m_inlineText.resize(0);
                m_vSeen = false;
                m_tOpen = 0;
            }
        } else {
            if (m_depth == m_cellDepth + 1 && tag == SheetTag::value && !m_vSeen) {
                m_vDepth = m_depth;
                m_vSeen = true;
            }
            if (tag == SheetTag::text) ++m_tOpen;
        }
    }

    void end(SheetTag tag) {
        if (m_cellDepth >= 0 && m_depth == m_cellDepth) {
            endCell();
        } else if (m_cellDepth >= 0) {
            if (m_depth == m_vDepth) m_vDepth = -1;
            if (tag == SheetTag::text && m_tOpen > 0) --m_tOpen;
        } else if (m_rowDepth >= 0 && m_depth == m_rowDepth) {
            endRow();
            m_rowDepth = -1;
        }
        --m_depth;
    }

    // Whether text read now is part of a cell's value.
    bool collecting() const { return m_cellDepth >= 0 && (m_vDepth >= 0 || m_tOpen > 0); }

    template <typename Text>
    void characters(Text text) {
        if (m_cellDepth < 0) return;
        if (m_vDepth >= 0) {
            checkCellSize(m_vText.size() + text.size());
            m_vText.append(text);
        }
        if (m_tOpen > 0) {
            checkCellSize(m_inlineText.size() + text.size());
            m_inlineText.append(text);
        }
    }

private:
    void endCell() {
        // A shared string is stored trimmed and taken as it is; any other
        // value is a text of the cell's own, counted.
        QString value;
        bool own = true;
        if (m_cellType == u"s") {
            bool ok = false;
            const qlonglong index = sheet::trimWhite(QStringView(m_vText)).toLongLong(&ok);
            if (m_vSeen && ok && index >= 0 && index < m_shared.size()) value = m_shared[qsizetype(index)];
            own = false;
        } else if (m_cellType == u"inlineStr") {
            value = sheet::trimWhite(QStringView(m_inlineText));
        } else if (m_cellType == u"b") {
            value = m_vText == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
            own = false;
        } else {
            value = sheet::trimWhite(QStringView(m_vText));
        }
        if (m_column >= 0) {
            if (own) m_budget.holdChars(value.size());
            if (m_column >= m_values.size()) {
                // The row is counted whole when it ends; a cell past the cap
                // is refused before the row is widened to it.
                if (m_cells + m_column + 1 > sheet::kMaxCells) throw tooLarge(QStringLiteral("cells"));
                m_values.resize(m_column + 1);
            }
            m_values[m_column] = std::move(value);
            m_widest = std::max(m_widest, m_column);
        }
        m_cellDepth = -1;
        m_vDepth = -1;
    }

    void endRow() {
        if (m_rows >= sheet::kMaxRows) throw tooManyRows();
        ++m_rows;
        QStringList row;
        if (m_widest >= 0) {
            m_cells += m_widest + 1;
            if (m_cells > sheet::kMaxCells) throw tooLarge(QStringLiteral("cells"));
            // A list of the row's exact width: the scratch row keeps its room.
            row.reserve(m_widest + 1);
            for (int i = 0; i <= m_widest; ++i) row.append(std::move(m_values[i]));
        }
        m_values.resize(0);
        m_widest = -1;
        m_sink(std::move(row));
    }

    const QStringList& m_shared;
    WorkbookBudget& m_budget;
    RowSink m_sink;
    qint64 m_rows = 0;
    qint64 m_cells = 0;
    int m_depth = 0;
    int m_rowDepth = -1;
    int m_cellDepth = -1;
    int m_vDepth = -1;  // the first v directly in the cell, while open
    bool m_vSeen = false;
    int m_tOpen = 0;  // t elements open anywhere in the cell
    QString m_cellType, m_reference, m_vText, m_inlineText;
    int m_column = -1, m_lastColumn = -1;
    QStringList m_values;  // the open row's cells, by column
    int m_widest = -1;
};

void readRows(PartReader& reader, RowsBuilder& rows) {
    while (!reader.atEnd()) {
        const auto token = reader.next();
        QXmlStreamReader& xml = reader.xml();
        if (token == QXmlStreamReader::StartElement) {
            rows.start(tagOf(xml.qualifiedName()), [&xml](QString& type, QString& reference) {
                const QXmlStreamAttributes attributes = xml.attributes();
                type = attribute(attributes, u"t");
                if (!hasAttribute(attributes, u"r")) return false;
                reference = attribute(attributes, u"r");
                return true;
            });
        } else if (token == QXmlStreamReader::EndElement) {
            rows.end(tagOf(xml.qualifiedName()));
        } else if (token == QXmlStreamReader::Characters && rows.collecting()) {
            rows.characters(xml.text());
        }
    }
}

// The markup of a sheet as spreadsheet programs and our own export write
// it, read straight from its UTF-8 bytes: elements with plain names,
// attributes, text with the five predefined entities and character
// references, and an XML declaration of UTF-8 at the start. QXmlStreamReader
// spends most of an import's time on a large sheet; this reading is several
// times quicker. Anything else (a comment, a CDATA section, a processing
// instruction, a prefixed name, a carriage return in a cell's text, bytes
// that are not UTF-8, markup that is not well formed) stops it with
// NotPlainMarkup, and the part is read again by QXmlStreamReader from its
// start, which reads or refuses it as it always has.
//
// 17 Dec 2026, the own export of 50 000 debts (35 MB of sheet markup): read
// and planned in 1.15 s with QXmlStreamReader, 0.65 s of it in its parser,
// against 0.46 s to write the file.
struct NotPlainMarkup {};

class PlainSheetReader {
public:
    PlainSheetReader(std::unique_ptr<ZipEntryStream> stream, WorkbookBudget& budget)
        : m_stream(std::move(stream)), m_budget(budget) {}

    void read(RowsBuilder& rows) {
        while (true) {
            if (m_pos == m_buffer.size() && !more()) break;
            const qsizetype start = m_pos;
            if (!(m_buffer[m_pos] == '<' ? markup(rows) : text(rows))) {
                // The piece goes on past what is inflated so far.
                m_pos = start;
                if (!more()) throw NotPlainMarkup();
            }
        }
        if (!m_rootSeen || !m_open.empty()) throw NotPlainMarkup();
    }

private:
    // The next piece of the part after what is left unread; false at its end.
    bool more() {
        if (m_ended) return false;
        // What is left unread moves to the front; the buffer keeps its room.
        m_offset += m_pos;
        const qsizetype kept = m_buffer.size() - m_pos;
        if (m_pos > 0) std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(kept));
        m_pos = 0;
        m_buffer.resize(kept + kChunkBytes);
        const qint64 got = m_stream->read(m_buffer.data() + kept, kChunkBytes);
        if (got < 0) throw SheetReadException(QStringLiteral("not-a-workbook"), QStringLiteral("damaged entry"));
        m_buffer.resize(kept + qsizetype(got));
        if (got == 0) {
            m_ended = true;
            return false;
        }
        m_budget.holdInflated(got);
        m_scanner.scan(QByteArrayView(m_buffer).sliced(kept));
        return true;
    }

    static bool isSpace(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r'; }
    static bool isNameStart(char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_'; }
    static bool isNameChar(char ch) {
        return isNameStart(ch) || (ch >= '0' && ch <= '9') || ch == '-' || ch == '.';
    }

    // Text up to the next "<", or to the end of the part. False when more
    // of it may follow.
    bool text(RowsBuilder& rows) {
        const qsizetype from = m_pos;
        qsizetype to = m_buffer.indexOf('<', from);
        if (to < 0) {
            if (!m_ended) return false;
            to = m_buffer.size();
        }
        const QByteArrayView raw = QByteArrayView(m_buffer).sliced(from, to - from);
        m_pos = to;
        if (m_open.empty()) {
            // Outside the root element only white space.
            for (const char ch : raw) {
                if (!isSpace(ch)) throw NotPlainMarkup();
            }
            return true;
        }
        const bool collecting = rows.collecting();
        bool plain = true;  // ASCII without references
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const auto ch = quint8(raw[i]);
            if (ch == '&' || ch >= 0x80) {
                plain = false;
            } else if (ch < 0x20 && ch != '\t' && ch != '\n' && (ch != '\r' || collecting)) {
                // A control character is not XML; a carriage return would be
                // turned into a line feed, which this reading leaves to the
                // full reader.
                throw NotPlainMarkup();
            } else if (ch == '>' && i >= 2 && raw[i - 1] == ']' && raw[i - 2] == ']') {
                throw NotPlainMarkup();
            }
        }
        if (plain) {
            if (collecting) rows.characters(QLatin1StringView(raw.data(), raw.size()));
            return true;
        }
        decode(raw, m_text);
        if (collecting) rows.characters(QStringView(m_text));
        return true;
    }

    // Markup starting at "<": a start tag, an end tag or the declaration.
    // False when it goes on past what is inflated so far.
    bool markup(RowsBuilder& rows) {
        const char* const d = m_buffer.constData();
        const qsizetype n = m_buffer.size();
        qsizetype i = m_pos + 1;
        if (i >= n) return false;
        if (d[i] == '?') return declaration();
        if (d[i] == '/') {
            const qsizetype nameStart = ++i;
            while (i < n && isNameChar(d[i])) ++i;
            const QByteArrayView name(d + nameStart, i - nameStart);
            while (i < n && isSpace(d[i])) ++i;
            if (i >= n) return false;
            if (d[i] != '>' || m_open.empty() || name.size() != qsizetype(m_open.back().size()) ||
                std::memcmp(name.data(), m_open.back().data(), size_t(name.size())) != 0) {
                throw NotPlainMarkup();
            }
            m_open.pop_back();
            m_pos = i + 1;
            rows.end(tagOf(name));
            return true;
        }
        if (!isNameStart(d[i])) throw NotPlainMarkup();  // "<!": a comment, CDATA or DTD
        const qsizetype nameStart = i;
        while (i < n && isNameChar(d[i])) ++i;
        if (i >= n) return false;
        const QByteArrayView name(d + nameStart, i - nameStart);
        std::optional<QByteArrayView> type, reference;
        m_attributes.clear();
        bool empty = false;
        while (true) {
            const qsizetype before = i;
            while (i < n && isSpace(d[i])) ++i;
            if (i >= n) return false;
            if (d[i] == '>') break;
            if (d[i] == '/') {
                if (i + 1 >= n) return false;
                if (d[i + 1] != '>') throw NotPlainMarkup();
                empty = true;
                ++i;
                break;
            }
            if (i == before || !isNameStart(d[i])) throw NotPlainMarkup();
            const qsizetype attributeStart = i;
            while (i < n && (isNameChar(d[i]) || d[i] == ':')) ++i;
            const QByteArrayView attributeName(d + attributeStart, i - attributeStart);
            while (i < n && isSpace(d[i])) ++i;
            if (i + 1 >= n) return false;
            if (d[i] != '=') throw NotPlainMarkup();
            ++i;
            while (i < n && isSpace(d[i])) ++i;
            if (i >= n) return false;
            const char quote = d[i];
            if (quote != '"' && quote != '\'') throw NotPlainMarkup();
            const qsizetype valueStart = ++i;
            while (i < n && d[i] != quote) ++i;
            if (i >= n) return false;
            const QByteArrayView value(d + valueStart, i - valueStart);
            ++i;
            checkAttribute(attributeName, value);
            if (attributeName.size() == 1 && attributeName[0] == 't') type = value;
            if (attributeName.size() == 1 && attributeName[0] == 'r') reference = value;
        }
        if (!m_open.empty() || !m_rootSeen) {
            m_rootSeen = true;
        } else {
            throw NotPlainMarkup();  // a second root element
        }
        if (name.contains(':') || int(m_open.size()) >= sheet::kMaxDepth) throw NotPlainMarkup();
        m_pos = i + 1;
        const SheetTag tag = tagOf(name);
        rows.start(tag, [&](QString& cellType, QString& cellReference) {
            cellType.resize(0);
            if (type) decode(*type, cellType);
            if (!reference) return false;
            decode(*reference, cellReference);
            return true;
        });
        if (empty) {
            rows.end(tag);
        } else {
            m_open.emplace_back(name.data(), size_t(name.size()));
        }
        return true;
    }

    // An attribute of a start tag: its name plain or of the xml and xmlns
    // prefixes, never twice; its value without "<", without the white space
    // XML would turn into blanks, with known references only.
    void checkAttribute(QByteArrayView name, QByteArrayView value) {
        if (std::memchr(name.data(), ':', size_t(name.size()))) {
            const bool known = name.startsWith("xml:") || (name.startsWith("xmlns:") && !name.startsWith("xmlns:xml"));
            const qsizetype colon = name.indexOf(':');
            if (!known || name.lastIndexOf(':') != colon || colon + 1 == name.size()) throw NotPlainMarkup();
            if (name.startsWith("xmlns:") && value.isEmpty()) throw NotPlainMarkup();
        }
        for (const QByteArrayView seen : m_attributes) {
            if (seen.size() == name.size() && std::memcmp(seen.data(), name.data(), size_t(name.size())) == 0) {
                throw NotPlainMarkup();
            }
        }
        m_attributes.push_back(name);
        for (const char ch : value) {
            if (ch == '<' || (quint8(ch) < 0x20)) throw NotPlainMarkup();
        }
        if (value.contains('&') || std::any_of(value.begin(), value.end(), [](char ch) { return quint8(ch) >= 0x80; })) {
            decode(value, m_text);  // checks the references and the UTF-8
        }
    }

    // The XML declaration, read only as the part's first bytes and only of
    // UTF-8. False when it goes on past what is inflated so far.
    bool declaration() {
        const qsizetype end = m_buffer.indexOf("?>", m_pos);
        if (end < 0) return false;
        if (m_offset + m_pos != 0) throw NotPlainMarkup();
        const QByteArray inside = QByteArrayView(m_buffer).sliced(m_pos + 2, end - m_pos - 2).toByteArray();
        QList<QByteArray> words = inside.simplified().replace('\'', '"').split(' ');
        // "xml", the version, then an encoding of UTF-8 and a standalone
        // flag when given, in that order.
        if (words.size() < 2 || words[0] != "xml" || words[1] != "version=\"1.0\"") throw NotPlainMarkup();
        qsizetype k = 2;
        if (k < words.size() && words[k].toLower() == "encoding=\"utf-8\"") ++k;
        if (k < words.size() && (words[k] == "standalone=\"yes\"" || words[k] == "standalone=\"no\"")) ++k;
        if (k != words.size()) throw NotPlainMarkup();
        m_pos = end + 2;
        return true;
    }

    // `raw` (text or an attribute's value) as a text, its references
    // replaced; a reference other than the five entities and a character's
    // number, a character XML does not allow or bytes that are not UTF-8
    // stop the plain reading.
    void decode(QByteArrayView raw, QString& out) {
        out.resize(0);
        qsizetype from = 0;
        while (from < raw.size()) {
            const qsizetype amp = raw.indexOf('&', from);
            const qsizetype runEnd = amp < 0 ? raw.size() : amp;
            if (runEnd > from) appendUtf8(raw.sliced(from, runEnd - from), out);
            if (amp < 0) break;
            const qsizetype semi = raw.indexOf(';', amp);
            if (semi < 0) throw NotPlainMarkup();
            const QByteArrayView ref = raw.sliced(amp + 1, semi - amp - 1);
            if (ref == "lt") {
                out += u'<';
            } else if (ref == "gt") {
                out += u'>';
            } else if (ref == "amp") {
                out += u'&';
            } else if (ref == "quot") {
                out += u'"';
            } else if (ref == "apos") {
                out += u'\'';
            } else if (ref.startsWith('#') && ref.size() > 1 && ref.size() <= 9) {
                bool ok = false;
                const bool hex = ref[1] == 'x';
                const QByteArrayView digits = ref.sliced(hex ? 2 : 1);
                const bool digitsOnly = !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](char ch) {
                    return (ch >= '0' && ch <= '9') || (hex && ((ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F')));
                });
                const uint code = digitsOnly ? digits.toByteArray().toUInt(&ok, hex ? 16 : 10) : 0;
                const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                                     (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
                if (!ok || !allowed) throw NotPlainMarkup();
                const char32_t ch = code;
                out += QStringView(QChar::fromUcs4(ch));
            } else {
                throw NotPlainMarkup();
            }
            from = semi + 1;
        }
    }

    void appendUtf8(QByteArrayView bytes, QString& out) {
        if (std::all_of(bytes.begin(), bytes.end(), [](char ch) { return quint8(ch) < 0x80; })) {
            out.append(QLatin1StringView(bytes.data(), bytes.size()));
            return;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8(bytes);
        if (utf8.hasError()) throw NotPlainMarkup();
        for (const QChar ch : decoded) {
            if (ch.unicode() == 0xFFFE || ch.unicode() == 0xFFFF || (ch.unicode() < 0x20 && !isSpace(char(ch.unicode())))) {
                throw NotPlainMarkup();
            }
        }
        out += decoded;
    }

    static constexpr qsizetype kChunkBytes = 64 * 1024;
    std::unique_ptr<ZipEntryStream> m_stream;
    WorkbookBudget& m_budget;
    MarkupScanner m_scanner;
    QByteArray m_buffer;    // the part from m_offset on, read up to m_pos
    qsizetype m_pos = 0;
    qint64 m_offset = 0;
    bool m_ended = false;
    bool m_rootSeen = false;
    std::vector<std::string> m_open;  // the open elements' names
    std::vector<QByteArrayView> m_attributes;
    QString m_text;
};

}  // namespace

namespace {

std::unique_ptr<ZipEntryStream> openStream(ZipReader& archive, const QString& name) {
    bool absent = false;
    std::unique_ptr<ZipEntryStream> stream = archive.stream(name.toUtf8(), absent);
    if (!stream && !absent) throw SheetReadException(QStringLiteral("not-a-workbook"), name);
    return stream;
}

// The rows of the sheet part `part` of the open workbook, with its shared
// strings, each handed to `sink` as it is read. When the quick reading of
// plain markup gives way to the full XML reader, `restart` is called and the
// rows come again from the first.
void readSheetPart(ZipReader& archive, const QString& part, WorkbookBudget& budget, const RowSink& sink,
                   const std::function<void()>& restart) {
    std::unique_ptr<ZipEntryStream> stream = openStream(archive, part);
    if (!stream) throw SheetReadException(QStringLiteral("no-sheets"));
    QStringList shared;
    if (std::optional<PartReader> strings = openPart(archive, QStringLiteral("xl/sharedStrings.xml"), budget)) {
        shared = readSharedStrings(*strings, budget);
    }
    const WorkbookBudget before = budget;
    try {
        RowsBuilder builder(shared, budget, sink);
        PlainSheetReader(std::move(stream), budget).read(builder);
        return;
    } catch (const NotPlainMarkup&) {
        // Read again from the start, as if the plain reading had not been.
        budget = before;
        restart();
    }
    std::unique_ptr<ZipEntryStream> again = openStream(archive, part);
    if (!again) throw SheetReadException(QStringLiteral("no-sheets"));
    PartReader reader(std::move(again), budget);
    RowsBuilder builder(shared, budget, sink);
    readRows(reader, builder);
}

SheetRows readSheetPart(ZipReader& archive, const QString& part, WorkbookBudget& budget) {
    SheetRows rows;
    readSheetPart(
        archive, part, budget, [&rows](QStringList&& row) { rows.append(std::move(row)); },
        [&rows] { rows = SheetRows(); });
    return rows;
}

// The rows of the one sheet `choose` picks among the workbook's; none
// picked is "no-sheets".
void forEachChosenSheetRow(const QByteArray& bytes, qint64 cap, const std::atomic<bool>* cancel,
                           const std::function<const SheetEntry*(const QList<SheetEntry>&)>& choose,
                           const RowSink& sink, const std::function<void()>& restart) {
    const std::unique_ptr<ZipReader> archive = openArchive(bytes);
    WorkbookBudget budget;
    budget.inflatedCap = cap;
    budget.cancel = cancel;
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
    readSheetPart(*archive, targets.value(chosen->relationId, fallback), budget, sink, restart);
}

SheetRows readChosenSheet(const QByteArray& bytes, qint64 cap, const std::atomic<bool>* cancel,
                          const std::function<const SheetEntry*(const QList<SheetEntry>&)>& choose) {
    SheetRows rows;
    forEachChosenSheetRow(
        bytes, cap, cancel, choose, [&rows](QStringList&& row) { rows.append(std::move(row)); },
        [&rows] { rows = SheetRows(); });
    return rows;
}

// The sheet of exactly that name (trimmed).
const SheetEntry* sheetNamed(const QList<SheetEntry>& sheets, const QString& name) {
    for (const SheetEntry& entry : sheets) {
        if (sheet::trimWhite(entry.name) == name) return &entry;
    }
    return nullptr;
}

}  // namespace

namespace sheet {

SheetRows readXlsx(const QByteArray& bytes, qint64 cap, const std::atomic<bool>* cancel) {
    return readChosenSheet(bytes, cap, cancel, [](const QList<SheetEntry>& sheets) {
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

SheetRows readXlsxSheet(const QByteArray& bytes, const QString& name, qint64 cap, const std::atomic<bool>* cancel) {
    if (bytes.size() > kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    return readChosenSheet(bytes, cap, cancel, [&name](const QList<SheetEntry>& sheets) { return sheetNamed(sheets, name); });
}

void forEachXlsxSheetRow(const QByteArray& bytes, const QString& name, const std::function<void(QStringList&&)>& row,
                         const std::function<void()>& restart, qint64 cap, const std::atomic<bool>* cancel) {
    if (bytes.size() > kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    forEachChosenSheetRow(
        bytes, cap, cancel, [&name](const QList<SheetEntry>& sheets) { return sheetNamed(sheets, name); }, row, restart);
}

SheetRows readXlsxPart(const QByteArray& bytes, const QString& part, qint64 cap) {
    const std::unique_ptr<ZipReader> archive = openArchive(bytes);
    WorkbookBudget budget;
    budget.inflatedCap = cap;
    return readSheetPart(*archive, part, budget);
}

}  // namespace sheet

SheetRows readXlsx(const QByteArray& bytes, const std::atomic<bool>* cancel) {
    if (bytes.size() > sheet::kMaxFileBytes) throw tooLarge(QStringLiteral("file"));
    return sheet::readXlsx(bytes, sheet::kMaxInflatedBytes, cancel);
}

SheetRows readSheet(const QByteArray& bytes, const std::atomic<bool>* cancel) {
    if (bytes.size() > 4 && bytes[0] == 'P' && bytes[1] == 'K') return readXlsx(bytes, cancel);
    return readCsv(bytes, cancel);
}

}  // namespace borvik
