// Feeds arbitrary bytes to the import's readers: as a picked file (CSV or
// xlsx by its first bytes) and through the plan that reads its rows.
#include "data/import/import_plan.h"
#include "data/import/sheet_reader.h"

#include <QDate>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const borvik::SheetRows rows = borvik::readSheet(bytes);
        const borvik::ImportPlan plan = borvik::planImport(rows, QDate(2024, 3, 15));
        (void)plan.total();
    } catch (const borvik::SheetReadException&) {
        // A refused file is an answer, not a fault.
    }
    // Cells straight into the parsers, whatever the file's shape.
    const QString text = QString::fromUtf8(bytes.left(64));
    (void)borvik::parseImportAmount(text);
    (void)borvik::parseImportDate(text);
    return 0;
}
