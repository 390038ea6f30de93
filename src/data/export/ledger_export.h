#pragma once

#include "data/export/export_labels.h"
#include "domain/entities/report.h"
#include "l10n/app_l10n.h"

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QString>

#include <functional>

class QIODevice;

namespace borvik {

class AppDatabase;
class Connection;


// A name's part of a file name: lower-cased, apostrophes dropped, every run
// of characters other than a-z and 0-9 one "-", no "-" at either end.
QString fileNameSlug(const QString& text);
// The same for a person's name, which may be written in Cyrillic or with
// the Uzbek letters o‘ and g‘: Cyrillic is written in Latin letters, every
// apostrophe-like sign is dropped (the letter it belongs to stays whole),
// and accents go from their letters.
QString latinSlug(const QString& text);

// "borvik-<slug>-yyyy-MM-dd.xlsx"; the slug keeps a-z and 0-9 of the shop's
// name and is left out when nothing is left.
QString exportFileName(const QString& shopName, const QDate& today);

// The four-sheet ledger workbook: customers, debts, payments, debtors.
class LedgerExcel {
public:
    // From a bundle held in memory.
    static QByteArray build(const ExportBundle& bundle, const ExportLabels& labels);

    // Straight from the database onto a device, row by row: the debts and
    // payments of a shop of any size pass through without being held, so the
    // export holds every row and its memory does not grow with the ledger.
    // Runs on the connection's thread, inside one read so the four sheets
    // agree. Returns false, writing nothing, when there is nothing to export.
    static bool write(Connection& c, const QString& shopId, const QDate& today, const ExportLabels& labels,
                      QIODevice* device);

    // The same into the file at `path`, read beside the database's worker
    // (AppDatabase::readAside), so a large ledger's export holds up no
    // screen. False, with the file left empty, when there is nothing to export.
    static QFuture<bool> writeFile(AppDatabase& db, const QString& shopId, const QDate& today,
                                   const ExportLabels& labels, const QString& path);
};

}  // namespace borvik
