#pragma once

#include "data/export/ledger_export.h"
#include "zip_parts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace borvik::testing {

// A workbook that looks like the ledger export (its four sheet names and the
// customers' and debts' headers in `l`'s language) whose every customer and
// debtor name is one shared string of 32 767 characters: `rows` customers
// and as many debts. Small as a file, it costs the reader what its names do.
inline QByteArray exportLookAlike(const ExportLabels& l, int rows) {
    const auto esc = [](const QString& text) { return text.toHtmlEscaped().toUtf8(); };
    QByteArray strings = "<sst>";
    const QStringList texts = {QString(32767, u'A'), l.name,   l.phone,     l.number, l.date,    l.customer,
                               l.amount,             l.remaining, l.status, l.type,   l.dueDate, l.description};
    for (const QString& text : texts) strings += "<si><t>" + esc(text) + "</t></si>";
    strings += "</sst>";
    const auto header = [](int from, int to) {
        QByteArray row = "<row>";
        for (int i = from; i <= to; ++i) row += "<c t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
        return row + "</row>";
    };
    QByteArray customers = header(1, 2);
    QByteArray debts = header(3, 11);
    for (int i = 0; i < rows; ++i) {
        customers += "<row><c t=\"s\"><v>0</v></c></row>";
        debts += "<row><c/><c>45352</c><c t=\"s\"><v>0</v></c><c>10</c><c>10</c></row>";
    }
    const auto sheetXml = [](const QByteArray& data) { return "<worksheet><sheetData>" + data + "</sheetData></worksheet>"; };
    QByteArray book = "<workbook xmlns:r=\"r\"><sheets>";
    QByteArray rels = "<Relationships>";
    const QStringList names = {l.customersSheet, l.debtsSheet, l.paymentsSheet, l.debtorsSheet};
    for (int i = 0; i < names.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        book += "<sheet name=\"" + esc(names[i]) + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    }
    return zipOfParts({{"xl/workbook.xml", book + "</sheets></workbook>"},
                       {"xl/_rels/workbook.xml.rels", rels + "</Relationships>"},
                       {"xl/sharedStrings.xml", strings},
                       {"xl/worksheets/sheet1.xml", sheetXml(customers)},
                       {"xl/worksheets/sheet2.xml", sheetXml(debts)},
                       {"xl/worksheets/sheet3.xml", sheetXml("")},
                       {"xl/worksheets/sheet4.xml", sheetXml("")}});
}

}  // namespace borvik::testing
