#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace borvik {

using SheetRows = QList<QStringList>;

// Why a picked file could not be read as a table. Besides the ordinary
// codes ("empty", "not-a-workbook", "no-sheets", "not-a-table": neither a
// workbook nor UTF-8 text) a file from outside is refused when it is
// malformed or hostile: "bad-xml" (a syntax error), "unsafe-xml" (a DTD,
// which could declare entities), "too-large" (the file, a part, a cell or the
// table beyond the caps, e.g. a zip bomb), "too-many-rows" (more rows than a
// shop's import has) and "bad-reference" (a cell reference past the last
// column a sheet can have).
class SheetReadException : public std::runtime_error {
public:
    explicit SheetReadException(QString code, QString detail = {});
    const QString& code() const { return m_code; }
    // "SheetReadException: " and the code.
    QString toString() const;

private:
    QString m_code;
};

namespace sheet {
// Caps on what one picked file may expand to. A shop's import is at most some
// hundred thousand debts; the caps keep what a file can make the reader hold
// near that, whatever the file claims.
inline constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;
inline constexpr qint64 kMaxPartBytes = 256ll * 1024 * 1024;
inline constexpr qint64 kMaxRows = 200'000;
inline constexpr qint64 kMaxCells = 4'000'000;
inline constexpr qsizetype kMaxCellChars = 32'767;  // what a spreadsheet cell holds
inline constexpr int kMaxColumns = 16384;           // A to XFD

// Trims the white space of the import rules (Unicode spaces, U+0085,
// U+FEFF ...) from both ends.
QString trimWhite(QStringView text);
// The same; a text with nothing to trim comes back shared, not copied.
QString trimWhite(const QString& text);
bool isWhite(char32_t c);
}  // namespace sheet

// The rows of a picked file: an xlsx workbook when it starts like a ZIP
// archive, CSV when it is UTF-8 text, else refused. Every cell is trimmed.
SheetRows readSheet(const QByteArray& bytes);
SheetRows readCsv(const QByteArray& bytes);
SheetRows readXlsx(const QByteArray& bytes);

namespace sheet {
// The rows of one worksheet part of a workbook, whatever its name; for
// tools and tests that look at every sheet. `maxPartBytes` caps how far any
// part may inflate.
SheetRows readXlsxPart(const QByteArray& bytes, const QString& part, qint64 maxPartBytes = kMaxPartBytes);
// readXlsx with a cap of its own on how far a part may inflate.
SheetRows readXlsx(const QByteArray& bytes, qint64 maxPartBytes);
}  // namespace sheet

}  // namespace borvik
