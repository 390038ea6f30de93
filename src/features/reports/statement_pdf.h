#pragma once

#include "domain/entities/report.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFuture>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

#include <functional>
#include <stdexcept>

class QPagedPaintDevice;
class QRawFont;

namespace borvik {

// The statement's texts in the active language, filled by the statement
// screen.
struct StatementLabels {
    QString title, customer, phone, period, opening, closing, date, note, credit, payment, balance, total, owes,
        prepaid, settled, ownerSignature, customerSignature, generated, empty, currency;
    // What a row is, before its note: a credit's or a loan's kind after its
    // number; `payment` names a payment's row.
    QString kindQemdo, kindQarz;
    std::function<QString(int page, int pages)> pageOf;
};

class StatementFontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A customer's reconciliation statement laid out as an A4 PDF with the
// Inter fonts embedded: header, opening balance, the period's rows with the
// running balance, totals, the closing box with its verdict, signatures, and
// a footer with the date and time it was made and the page count.
class StatementPdf {
public:
    using FormatDay = std::function<QString(const QDate&)>;
    using FormatDayTime = std::function<QString(const QDateTime&)>;

    // Where Inter-400.ttf and Inter-700.ttf are; read once, on first build.
    static void setFontsDir(const QString& dir);

    // Throws StatementFontError when a font cannot be read (nothing is kept,
    // so the next build tries again). Needs a QGuiApplication.
    static QByteArray build(const FormatDay& formatDay, const FormatDayTime& formatDayTime,
                            const StatementLabels& labels, const QString& shopName, const CustomerStatement& statement);
    // The same pages painted on any paged device (a printer, the print
    // preview's); returns the page count. Same fonts and failures as build.
    static int paint(QPagedPaintDevice& device, const FormatDay& formatDay, const FormatDayTime& formatDayTime,
                     const StatementLabels& labels, const QString& shopName, const CustomerStatement& statement);
    // Pages `firstPage` to `firstPage + count - 1` (those that exist) as
    // images of `pixelsPerPoint` pixels to a point, for showing the statement
    // on screen; the whole document is laid out to know them and the count.
    // Safe on a worker thread. Same fonts and failures as build.
    struct PageImages {
        int pageCount = 0;
        int firstPage = 0;
        QList<QImage> images;
    };
    static PageImages renderPages(const FormatDay& formatDay, const FormatDayTime& formatDayTime,
                                  const StatementLabels& labels, const QString& shopName,
                                  const CustomerStatement& statement, double pixelsPerPoint, int firstPage, int count);
    // A4 in points.
    static QSizeF pageSizePoints();
    // `text` with each character `font` has no glyph for replaced, so that
    // nothing is drawn from another font: a check or a cross by Inter's own
    // (✔ by ✓), anything else (an emoji with its skin tone and joined
    // parts) by one white square, □.
    static QString printable(const QString& text, const QRawFont& font);
    // The same on a worker thread, so the window stays responsive.
    static QFuture<QByteArray> buildAsync(FormatDay formatDay, FormatDayTime formatDayTime, StatementLabels labels,
                                          QString shopName, CustomerStatement statement);
};

}  // namespace borvik
