#pragma once

#include "data/export/zip_stream_writer.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>
#include <variant>

class QIODevice;

namespace borvik {

// One cell of a written sheet: nothing, a text or a number. An integer is
// written as plain digits, a real as its shortest round-trip text with ".0"
// when whole, so a money column reads as 15000.0 and a day count as 12.
class XlsxCell {
public:
    XlsxCell() = default;  // empty: no cell element at all
    static XlsxCell text(QString value);
    static XlsxCell integer(qint64 value);
    static XlsxCell real(double value);
    // The day as "yyyy-MM-dd" text; days are text in our workbooks, not
    // spreadsheet serials.
    static XlsxCell day(const QDate& date);
    // A text cell, or an empty cell when the text is missing or empty.
    static XlsxCell textOrEmpty(const QString& value);
    static XlsxCell dayOrEmpty(const std::optional<QDate>& date);

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    const QString* asText() const { return std::get_if<QString>(&m_value); }
    const qint64* asInteger() const { return std::get_if<qint64>(&m_value); }
    const double* asReal() const { return std::get_if<double>(&m_value); }

private:
    std::variant<std::monostate, QString, qint64, double> m_value;
};

using XlsxRow = QList<XlsxCell>;

struct XlsxSheet {
    QString name;
    QStringList header;
    QList<XlsxRow> rows;
};

struct XlsxWorkbook {
    QList<XlsxSheet> sheets;
    // The finished xlsx file.
    QByteArray save() const;
};

// Writes a workbook straight onto a device, one row at a time, so a sheet of
// any length costs a fixed amount of memory. The sheet names are known up
// front because the workbook part that lists them comes before the sheets.
//
//   XlsxStreamWriter out(&file, {"Debts"});
//   out.beginSheet({"Date", "Amount"});
//   out.addRow({XlsxCell::day(d), XlsxCell::real(1500)});
//   out.endSheet();
//   out.finish();
class XlsxStreamWriter {
public:
    XlsxStreamWriter(QIODevice* device, const QStringList& sheetNames);
    void beginSheet(const QStringList& header);
    void addRow(std::span<const XlsxCell> cells);
    void addRow(std::initializer_list<XlsxCell> cells) { addRow(std::span(cells.begin(), cells.size())); }
    void endSheet();
    void finish();

private:
    void flush(bool force);
    ZipStreamWriter m_zip;
    int m_sheetCount;
    int m_nextSheet = 0;
    bool m_inSheet = false;
    qint64 m_rowNumber = 0;
    QByteArray m_buffer;
};

namespace xlsx {
// Bijective base 26: 0 is A, 25 Z, 26 AA, 701 ZZ, 702 AAA.
QByteArray columnLetters(int index);
// Drops control characters (keeps TAB, LF, CR) and escapes & < > ".
QString cleanText(const QString& text);
QString cleanSheetName(const QString& name);
QByteArray formatReal(double value);
}  // namespace xlsx

}  // namespace borvik
