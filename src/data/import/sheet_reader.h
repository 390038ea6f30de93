#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <stdexcept>

namespace borvik {

using SheetRows = QList<QStringList>;

// Why a picked file could not be read as a table. Besides the ordinary
// codes ("empty", "not-a-workbook", "no-sheets", "not-a-table": neither a
// workbook nor UTF-8 text) a file from outside is refused when it is
// malformed or hostile: "bad-xml" (a syntax error), "unsafe-xml" (a DTD,
// which could declare entities), "too-deep" (elements nested deeper than
// kMaxDepth), "too-large" (the file, the inflated parts, a piece of markup,
// a cell, the cells or the texts beyond the caps; the detail says which),
// "too-many-rows" (more rows than a shop's import has) and "bad-reference"
// (a cell reference past the last column a sheet can have).
class SheetReadException : public std::runtime_error {
public:
    explicit SheetReadException(QString code, QString detail = {});
    const QString& code() const { return m_code; }
    // Which cap or what part, when the code has one: "file", "inflated",
    // "markup", "cell", "cells", "text" for "too-large".
    const QString& detail() const { return m_detail; }
    // "SheetReadException: " and the code.
    QString toString() const;

private:
    QString m_code;
    QString m_detail;
};

// The user stopped the reading of a file, or the program is ending.
class ImportCancelled : public std::runtime_error {
public:
    ImportCancelled() : std::runtime_error("import reading cancelled") {}
};

namespace sheet {
// What one picked file may make the import hold, whatever the file claims.
// A shop's import is at most 200 000 debts; every stage is bounded by these:
// - the file itself: kMaxFileBytes;
// - a workbook's parts are inflated and parsed piece by piece, never held
//   whole: all the parts read together inflate to at most kMaxInflatedBytes,
//   counted as they are read, and the parser holds one piece of markup or
//   text of at most kMaxMarkupBytes and elements nested kMaxDepth deep;
// - the table: kMaxRows rows (kMaxDataRows and a header), kMaxCells cells, each of at most kMaxCellChars
//   characters, and kMaxTableChars characters of text in all (a shared
//   string is held once, however many cells show it);
// - the plan refers to the table's texts and makes a new text only where it
//   changes one, once per distinct text; the writer prepares and writes its
//   debts in batches.
inline constexpr qint64 kMaxFileBytes = 32ll * 1024 * 1024;
inline constexpr qint64 kMaxInflatedBytes = 128ll * 1024 * 1024;
inline constexpr qint64 kMaxMarkupBytes = 1024 * 1024;
inline constexpr int kMaxDepth = 64;
// A shop's import: 200 000 debts, under a header that may be any of the
// first ten rows.
inline constexpr qint64 kMaxDataRows = 200'000;
inline constexpr qint64 kMaxRows = kMaxDataRows + 10;
inline constexpr qint64 kMaxCells = 2'000'000;
inline constexpr qsizetype kMaxCellChars = 32'767;  // what a spreadsheet cell holds
inline constexpr qint64 kMaxTableChars = 32ll * 1024 * 1024;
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
// `cancel`, when given, is polled as the file is read, a piece of it at a
// time: once set, the reading stops with ImportCancelled.
SheetRows readSheet(const QByteArray& bytes, const std::atomic<bool>* cancel = nullptr);
SheetRows readCsv(const QByteArray& bytes, const std::atomic<bool>* cancel = nullptr);
SheetRows readXlsx(const QByteArray& bytes, const std::atomic<bool>* cancel = nullptr);

namespace sheet {
// The rows of one worksheet part of a workbook, whatever its name; for
// tools and tests that look at every sheet. `maxInflatedBytes` caps how far
// the parts read may inflate together.
SheetRows readXlsxPart(const QByteArray& bytes, const QString& part, qint64 maxInflatedBytes = kMaxInflatedBytes);
// readXlsx with a cap of its own on how far the parts may inflate together.
SheetRows readXlsx(const QByteArray& bytes, qint64 maxInflatedBytes, const std::atomic<bool>* cancel = nullptr);
// The names of a workbook's sheets, in their order.
QStringList xlsxSheetNames(const QByteArray& bytes);
// The rows of the sheet of that name (trimmed as in the workbook); throws
// "no-sheets" when the workbook has none of that name.
SheetRows readXlsxSheet(const QByteArray& bytes, const QString& name, qint64 maxInflatedBytes = kMaxInflatedBytes,
                        const std::atomic<bool>* cancel = nullptr);
// The rows of that sheet as readXlsxSheet gives them, each handed to `row`
// as it is read rather than all kept: the caller holds only what it keeps of
// them. Should the reading start over (markup that only the full XML reader
// reads), `restart` is called first and the rows come again from the first.
void forEachXlsxSheetRow(const QByteArray& bytes, const QString& name, const std::function<void(QStringList&&)>& row,
                         const std::function<void()>& restart, qint64 maxInflatedBytes = kMaxInflatedBytes,
                         const std::atomic<bool>* cancel = nullptr);
}  // namespace sheet

}  // namespace borvik
