/*
 * Lays out a customer's statement on A4 pages and draws it to a paged device or to images. Both
 * ways run layOutStatement, which measures the body as a list of blocks, spreads them over pages
 * and asks a callback for a painter page by page, so the images break where the PDF does.
 * Positions are in points and the callers scale the painter. The fonts folder has to be set before
 * the first layout, since loadFonts keeps the family it registered for all later calls.
 */
#include "features/reports/statement_pdf.h"

#include "core/utils/phone.h"
#include "core/utils/money.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QMutex>
#include <QtMath>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QtConcurrent>

#include <optional>
#include <utility>
#include <vector>

namespace borvik {

namespace {

// A4, 210 × 297 mm, in points of 1/72 inch. With both side margins taken off, 531.28 points of
// width remain.
constexpr double kPageW = 595.28;
constexpr double kPageH = 841.89;
constexpr double kMarginX = 32;
constexpr double kMarginY = 28;
constexpr double kContentW = kPageW - 2 * kMarginX;

const QColor kSecondary(0x61, 0x61, 0x61);
const QColor kHeaderFill(0xEE, 0xEE, 0xEE);
const QColor kTotalFill(0xF5, 0xF5, 0xF5);
const QColor kLine(0xBD, 0xBD, 0xBD);
const QColor kSignature(0x75, 0x75, 0x75);

// Guards the folder and the family below, because layouts can run on pool threads (buildAsync)
// while another thread sets the folder.
QMutex g_fontMutex;
QString g_fontsDir;
std::optional<QString> g_family;  // set once both faces are registered

QString loadFonts() {
    QMutexLocker lock(&g_fontMutex);
    // Once the family is known, a new folder changes nothing. A throw below leaves it unset, so
    // the next call tries again.
    if (g_family) return *g_family;
    QString family;
    for (const char* file : {"Inter-400.ttf", "Inter-700.ttf"}) {
        const QString path = g_fontsDir + QLatin1Char('/') + QLatin1String(file);
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) throw StatementFontError("cannot read the font " + path.toStdString());
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // Both files end up behind one family name, the last one reported; Fonts::make tells
        // regular from bold by weight.
        if (!families.isEmpty()) family = families.first();
    }
    g_family = family;
    return family;
}

// Text styles of the document.
struct Fonts {
    QString family;
    QFont make(double size, bool bold = false) const {
        QFont f(family);
        f.setPointSizeF(size);
        f.setWeight(bold ? QFont::Bold : QFont::Normal);
        // Inter's contextual alternates (a raised colon between digits, a
        // case-shaped dash) have no character of their own, so text copied
        // or extracted from the PDF would lose them; plain glyphs keep every
        // character findable.
        // No font of the machine's stands in for a missing character: the
        // document looks the same everywhere and embeds Inter alone.
        f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferNoShaping | QFont::NoFontMerging));
        return f;
    }
};

bool joinsTheCharacterBefore(char32_t c) {
    // Zero-width joiner, variation selectors, skin tones, combining marks for
    // symbols: parts of one picture with the character before them.
    return c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F) || (c >= 0x20D0 && c <= 0x20FF);
}

double lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

// One piece of the flowing body: its height and how to draw it at a top.
struct Block {
    // Pagination sees only this number, so whatever draw puts on the page has to fit in it.
    double height = 0;
    std::function<void(QPainter&, double)> draw;
    // Set for the table's header, its rows and its total, so that pagination can tell a break
    // inside the table from one elsewhere.
    bool tableRow = false;
};

struct Columns {
    double x[6];  // left edges and the right end
};

Columns tableColumns() {
    // The note column takes what the four fixed columns leave: 531.28 − 280 = 251.28 points. The
    // last edge therefore falls on the right margin.
    const double noteW = kContentW - 58 - 72 - 72 - 78;
    Columns c;
    c.x[0] = kMarginX;
    c.x[1] = c.x[0] + 58;
    c.x[2] = c.x[1] + noteW;
    c.x[3] = c.x[2] + 72;
    c.x[4] = c.x[3] + 72;
    c.x[5] = c.x[4] + 78;
    return c;
}

}  // namespace

// Walks the text by code point, keeps what the font can show, swaps some marks for a look-alike
// and puts one square for anything else. A picture of three people joined by zero-width joiners,
// none of them in the font, gives a single square: the first becomes the square, each joiner sets
// `joining`, and each further person is skipped.
QString StatementPdf::printable(const QString& text, const QRawFont& font) {
    // Marks without a glyph of their own in Inter that it draws alike.
    static const std::pair<char32_t, char32_t> kLookalikes[] = {
        {0x2714, 0x2713}, {0x2705, 0x2713}, {0x2611, 0x2713}, {0x2716, 0x2717}, {0x274C, 0x2717}, {0x274E, 0x2717}};
    constexpr char32_t kMissing = 0x25A1;  // a white square: "a character the statement cannot show"
    QString out;
    out.reserve(text.size());
    bool replaced = false;  // the last character kept or replaced was replaced
    bool joining = false;   // a zero-width joiner follows a replaced character
    for (const char32_t c : text.toUcs4()) {
        const bool shown = font.supportsCharacter(c);
        // A joining character is kept only when the font has it and the character before it was
        // kept. So a replaced check mark followed by a variation selector leaves just the
        // look-alike.
        if (joinsTheCharacterBefore(c) && (!shown || replaced)) {
            // Invisible by itself; after a replaced picture, part of it.
            joining = replaced && c == 0x200D;
            continue;
        }
        if (joining && !shown) {
            joining = false;
            // `replaced` stays true here, so a further joiner or skin tone still counts as part of
            // the same square.
            continue;  // the next part of a picture already replaced
        }
        joining = false;
        if (shown) {
            out += QString::fromUcs4(&c, 1);
            replaced = false;
            continue;
        }
        char32_t stand = kMissing;
        for (const auto& [from, to] : kLookalikes) {
            // The look-alike has to be in the font too; otherwise the square stands.
            if (from == c && font.supportsCharacter(to)) stand = to;
        }
        out += QString::fromUcs4(&stand, 1);
        replaced = true;
    }
    return out;
}

void StatementPdf::setFontsDir(const QString& dir) {
    QMutexLocker lock(&g_fontMutex);
    g_fontsDir = dir;
}

QByteArray StatementPdf::build(const FormatDay& formatDay, const FormatDayTime& formatDayTime,
                               const StatementLabels& labels, const QString& shopName,
                               const CustomerStatement& statement) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the writer before the buffer it writes to is closed and the bytes
        // are returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setTitle(labels.title + QStringLiteral(" — ") + statement.customer.fullName);
        writer.setCreator(shopName);
        paint(writer, formatDay, formatDayTime, labels, shopName, statement);
    }
    buffer.close();
    return bytes;
}

namespace {

// Where each laid-out page is drawn: a painter already scaled to points, or
// none to lay the page out without drawing it.
using PagePainter = std::function<QPainter*(int page)>;

// Measures and paginates everything first, because each footer names the total number of pages.
// Then it calls pageAt once per page in rising order, also for pages that end up not drawn, and
// returns the page count. Some blocks refer to locals of this function, so they must not outlive
// the call.
int layOutStatement(const PagePainter& pageAt, const StatementPdf::FormatDay& formatDay,
                    const StatementPdf::FormatDayTime& formatDayTime, const StatementLabels& labels,
                    const QString& shopName, const CustomerStatement& statement) {
    // Comes first, so a font that cannot be read throws before pageAt has opened any painter.
    const Fonts fonts{loadFonts()};
    // The user's words may hold what Inter cannot draw (emoji, symbols).
    const QRawFont inter = QRawFont::fromFont(fonts.make(10));
    const auto shown = [&inter](const QString& text) { return StatementPdf::printable(text, inter); };
    const QString fullName = shown(statement.customer.fullName);
    const QString shop = shown(shopName);
    const QString currency = QLatin1Char(' ') + labels.currency;

    // ---- first-page header and the later pages' one line
    const QFont shopFont = fonts.make(15, true);
    QFont titleFont = fonts.make(11, true);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    const QFont fieldLabel = fonts.make(9.5);
    const QFont fieldValue = fonts.make(9.5, true);
    const double fieldH = lineHeight(fieldValue) + 3;
    // The phone line exists only for a customer with a phone. The period stands in the right half
    // beside the customer's name and adds no height.
    const int leftFields = statement.customer.phone ? 2 : 1;
    // Repeats the distances drawFirstHeader uses: 2 under the shop, 14 around the rule, one line
    // per field and 14 before the body. A distance changed in one place has to change in the
    // other, or the body starts too high or too low.
    const double firstHeaderH = lineHeight(shopFont) + 2 + lineHeight(titleFont) + 14 + leftFields * fieldH + 14;
    const QFont laterFont = fonts.make(10, true);
    const double laterHeaderH = lineHeight(laterFont) + 10;
    const QFont footerFont = fonts.make(8);
    // The gap of 8 above the footer and its one line; the same 8 is used where the footer is
    // drawn.
    const double footerH = 8 + lineHeight(footerFont);

    const auto drawField = [&](QPainter& p, double x, double y, const QString& label, const QString& value) {
        const QString lead = label + QStringLiteral(": ");
        p.setFont(fieldLabel);
        p.setPen(kSecondary);
        const QFontMetricsF m(fieldLabel);
        // Drawing at a point takes the baseline, so the ascent is added to turn the top of the
        // line into it.
        p.drawText(QPointF(x, y + m.ascent()), lead);
        p.setFont(fieldValue);
        p.setPen(Qt::black);
        p.drawText(QPointF(x + m.horizontalAdvance(lead), y + QFontMetricsF(fieldValue).ascent()), value);
    };
    const auto drawFirstHeader = [&](QPainter& p) {
        double y = kMarginY;
        p.setPen(Qt::black);
        p.setFont(shopFont);
        p.drawText(QPointF(kMarginX, y + QFontMetricsF(shopFont).ascent()), shop);
        y += lineHeight(shopFont) + 2;
        p.setFont(titleFont);
        p.drawText(QPointF(kMarginX, y + QFontMetricsF(titleFont).ascent()), labels.title.toUpper());
        y += lineHeight(titleFont);
        // The rule is 0.8 thick and centred in the 14 points between the title and the fields.
        p.fillRect(QRectF(kMarginX, y + 7 - 0.4, kContentW, 0.8), Qt::black);
        y += 14;
        drawField(p, kMarginX, y, labels.customer, fullName);
        if (statement.customer.phone) drawField(p, kMarginX, y + fieldH, labels.phone, shown(displayPhone(*statement.customer.phone)));
        drawField(p, kMarginX + kContentW / 2, y, labels.period,
                  formatDay(statement.from) + QStringLiteral(" — ") + formatDay(statement.to));
    };
    const auto drawLaterHeader = [&](QPainter& p) {
        p.setFont(laterFont);
        p.setPen(kSecondary);
        p.drawText(QPointF(kMarginX, kMarginY + QFontMetricsF(laterFont).ascent()),
                   labels.title + QStringLiteral(" — ") + fullName);
    };

    // ---- body blocks
    std::vector<Block> body;
    // Spacing is a block that draws nothing, so it takes part in pagination like the rest of the
    // body.
    const auto gap = [&](double h) { body.push_back({h, [](QPainter&, double) {}}); };

    const QFont openingFont = fonts.make(10);
    const QFont openingValue = fonts.make(10, true);
    body.push_back({lineHeight(openingValue), [&](QPainter& p, double y) {
                        const QRectF row(kMarginX, y, kContentW, lineHeight(openingValue));
                        p.setPen(Qt::black);
                        p.setFont(openingFont);
                        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, labels.opening);
                        p.setFont(openingValue);
                        p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, Money::format(statement.opening) + currency);
                    }});
    gap(8);

    const Columns cols = tableColumns();
    const QFont cellFont = fonts.make(9);
    const QFont headFont = fonts.make(9, true);
    const double padX = 5;
    const double padY = 3.5;
    const auto rowHeight = [&](const QFont& font, const QString& note) {
        // The height of 10000 stands for no limit, so the wrapped text decides. The width and the
        // wrap flag have to match the note cell in drawRow, or the drawn text would not fit the
        // measured row.
        const QRectF noteBox = QFontMetricsF(font).boundingRect(
            QRectF(0, 0, cols.x[2] - cols.x[1] - 2 * padX, 10000), Qt::TextWordWrap, note);
        // An empty or short note still gets a full line, because the date and the amounts need
        // one.
        return std::max(lineHeight(font), noteBox.height()) + 2 * padY;
    };
    // Draws one table row; `fill` is its background, if any.
    const auto drawRow = [cols, padX](QPainter& p, double y, double h, const QFont& font, const QStringList& cells,
                                      std::optional<QColor> fill) {
        // The background goes first and the grid last, so the fill covers neither text nor lines.
        if (fill) p.fillRect(QRectF(cols.x[0], y, cols.x[5] - cols.x[0], h), *fill);
        p.setFont(font);
        p.setPen(Qt::black);
        for (int i = 0; i < 5; ++i) {
            const QRectF cell(cols.x[i] + padX, y, cols.x[i + 1] - cols.x[i] - 2 * padX, h);
            // The date and the note are aligned left, the three amounts right. Only the note
            // wraps, which is why rowHeight measures that cell alone.
            const Qt::Alignment align = (i < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            p.drawText(cell, int(align) | (i == 1 ? Qt::TextWordWrap : 0), cells[i]);
        }
        QPen pen(kLine, 0.5);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(cols.x[0], y, cols.x[5] - cols.x[0], h));
        for (int i = 1; i < 5; ++i) p.drawLine(QPointF(cols.x[i], y), QPointF(cols.x[i], y + h));
    };
    const QStringList headCells = {labels.date, labels.note, labels.credit, labels.payment, labels.balance};
    const double headH = rowHeight(headFont, labels.note);
    const auto drawHead = [=](QPainter& p, double y) { drawRow(p, y, headH, headFont, headCells, kHeaderFill); };

    // Without rows a single line of text takes the table's place; the opening balance, the closing
    // box and the signatures are still drawn.
    if (statement.isEmpty()) {
        const QFont emptyFont = fonts.make(10);
        body.push_back({24 + lineHeight(emptyFont) + 24, [&, emptyFont](QPainter& p, double y) {
                            p.setFont(emptyFont);
                            p.setPen(Qt::black);
                            p.drawText(QPointF(kMarginX, y + 24 + QFontMetricsF(emptyFont).ascent()), labels.empty);
                        }});
    } else {
        body.push_back({headH, drawHead, true});
        for (const StatementRow& row : statement.rows) {
            // Each row says what it is: a debt its number and kind, a payment
            // that it is one; then its own note.
            QString what;
            if (row.debtNumber || row.debtKind) {
                // The number is padded with zeros to six digits: 42 becomes N-000042, and a longer
                // number is printed in full.
                if (row.debtNumber) what = QStringLiteral("N-%1").arg(*row.debtNumber, 6, 10, QLatin1Char('0'));
                if (row.debtKind) {
                    if (!what.isEmpty()) what += QStringLiteral("  ");
                    what += *row.debtKind == DebtKind::qemdo ? labels.kindQemdo : labels.kindQarz;
                }
            } else {
                what = labels.payment;
            }
            const QString own = shown(row.note.value_or(QString())).trimmed();
            QString note = what.trimmed();
            // The dot separates the two parts only when both are there: a payment with its own
            // note reads as the payment label, the dot and the note.
            if (!own.isEmpty()) note = note.isEmpty() ? own : note + QStringLiteral(" · ") + own;
            // A zero debit or credit leaves its cell empty, while the balance is printed even when
            // it is zero.
            const QStringList cells = {formatDay(row.day), note, row.debit ? Money::format(row.debit) : QString(),
                                       row.credit ? Money::format(row.credit) : QString(), Money::format(row.balance)};
            const double h = rowHeight(cellFont, note);
            // Captures by value, since the cells and the height belong to this turn of the loop
            // and the block is drawn after the loop has ended.
            body.push_back({h, [=](QPainter& p, double y) { drawRow(p, y, h, cellFont, cells, std::nullopt); }, true});
        }
        // The label goes into the note column, and the balance column shows the closing balance,
        // not a sum of the rows' balances.
        const QStringList totals = {QString(), labels.total, Money::format(statement.totalDebit()),
                                    Money::format(statement.totalCredit()), Money::format(statement.closing())};
        const double totalH = rowHeight(cellFont, labels.total);
        body.push_back({totalH, [=](QPainter& p, double y) { drawRow(p, y, totalH, cellFont, totals, kTotalFill); },
                        true});
    }
    gap(14);

    const QFont closingLabel = fonts.make(11, true);
    const QFont closingValue = fonts.make(13, true);
    const QFont verdictFont = fonts.make(9);
    const double closingRowH = std::max(lineHeight(closingLabel), lineHeight(closingValue));
    const double boxH = 10 + closingRowH + 3 + lineHeight(verdictFont) + 10;
    const qint64 closing = statement.closing();
    // A positive closing balance is the customer's debt, a negative one is money paid ahead. The
    // box prints the amount without its minus sign, so this sentence alone tells the two apart.
    const QString verdict = closing > 0 ? labels.owes : closing < 0 ? labels.prepaid : labels.settled;
    body.push_back({boxH, [=](QPainter& p, double y) {
                        const QRectF box(kMarginX, y, kContentW, boxH);
                        p.fillRect(box, kTotalFill);
                        p.setPen(QPen(kLine, 0.5));
                        p.setBrush(Qt::NoBrush);
                        p.drawRect(box);
                        const QRectF row(kMarginX + 10, y + 10, kContentW - 20, closingRowH);
                        p.setPen(Qt::black);
                        p.setFont(closingLabel);
                        p.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, labels.closing);
                        p.setFont(closingValue);
                        p.drawText(row, Qt::AlignRight | Qt::AlignVCenter,
                                   Money::format(closing < 0 ? -closing : closing) + currency);
                        p.setFont(verdictFont);
                        p.setPen(kSecondary);
                        p.drawText(QPointF(kMarginX + 10, y + 10 + closingRowH + 3 + QFontMetricsF(verdictFont).ascent()),
                                   verdict);
                    }});
    gap(28);

    const QFont signFont = fonts.make(9);
    body.push_back({lineHeight(signFont) + 22 + 0.8, [=](QPainter& p, double y) {
                        // Two lines of (531.28 − 40) / 2 = 245.64 points, with 40 between them,
                        // fill the content width.
                        const double half = (kContentW - 40) / 2;
                        const auto line = [&](double x, const QString& label) {
                            p.setFont(signFont);
                            p.setPen(kSecondary);
                            p.drawText(QPointF(x, y + QFontMetricsF(signFont).ascent()), label);
                            p.fillRect(QRectF(x, y + lineHeight(signFont) + 22, half, 0.8), kSignature);
                        };
                        line(kMarginX, labels.ownerSignature);
                        line(kMarginX + half + 40, labels.customerSignature);
                    }});

    // ---- pagination: blocks onto pages; the table's header row again at
    // the top of each page the table continues on.
    struct Placed {
        // Points into `body` or at `repeatedHead`, so no block may be added to `body` once
        // pagination has begun: growing the vector would move the blocks.
        const Block* block;
        double y;
    };
    std::vector<std::vector<Placed>> pages(1);
    // Room for the footer is kept on every page, although it is drawn right under the page's last
    // block and not at the foot of the paper.
    const double bodyBottom = kPageH - kMarginY - footerH;
    double y = kMarginY + firstHeaderH;
    Block repeatedHead{headH, drawHead, true};
    for (size_t i = 0; i < body.size(); ++i) {
        const Block& block = body[i];
        const bool firstOnPage = pages.back().empty();
        // Blocks move to the next page whole and are never split. The second condition matters
        // only for the very first block, since a new page gets its block in the same turn.
        if (y + block.height > bodyBottom && !firstOnPage) {
            pages.emplace_back();
            y = kMarginY + laterHeaderH;
            // A table row that moves on takes the table's header with it
            // (unless it is the header itself).
            if (block.tableRow && i > 0 && body[i - 1].tableRow) {
                pages.back().push_back({&repeatedHead, y});
                y += headH;
            }
        }
        // `y` already lies below the repeated header if one was added, so the row that moved on
        // starts right under it.
        pages.back().push_back({&block, y});
        y += block.height;
    }

    // ---- drawing
    const int pageCount = int(pages.size());
    for (int page = 0; page < pageCount; ++page) {
        QPainter* target = pageAt(page);
        // A null painter skips the drawing of this page only; it is still part of the count.
        if (!target) continue;
        QPainter& painter = *target;
        if (page == 0) {
            drawFirstHeader(painter);
        } else {
            drawLaterHeader(painter);
        }
        double end = 0;
        for (const Placed& placed : pages[size_t(page)]) {
            placed.block->draw(painter, placed.y);
            // After the loop this holds the bottom of the page's last block, from which the footer
            // is placed.
            end = placed.y + placed.block->height;
        }
        painter.setFont(footerFont);
        painter.setPen(kSecondary);
        const QString footer = labels.generated + QStringLiteral(": ") + formatDayTime(statement.generatedAt)
                               + QStringLiteral("    ") + labels.pageOf(page + 1, pageCount);
        painter.drawText(QRectF(kMarginX, end + 8, kContentW, lineHeight(footerFont)), Qt::AlignRight | Qt::AlignTop,
                         footer);
    }
    return pageCount;
}

}  // namespace

// Opens one painter for the first page and keeps it through the later ones, so the scale and the
// render hint are set once. The device's own page layout is replaced, so callers need not prepare
// it.
int StatementPdf::paint(QPagedPaintDevice& device, const FormatDay& formatDay, const FormatDayTime& formatDayTime,
                        const StatementLabels& labels, const QString& shopName, const CustomerStatement& statement) {
    std::optional<QPainter> painter;
    const int pageCount = layOutStatement(
        [&](int page) {
            if (page > 0) {
                device.newPage();
                return &*painter;
            }
            // Always A4 from the paper's corner, in points, whatever the
            // device's resolution (the PDF writer at 72 dpi, a printer at its own).
            device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                             QPageLayout::Point));
            // Opened only after the page layout is set, because a new layout does not apply to a
            // page already being painted.
            painter.emplace(&device);
            painter->setRenderHint(QPainter::Antialiasing);
            // At 72 dpi the scale is 1; a printer at 600 dpi gets about 8.33 device units to a
            // point.
            painter->scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
            return &*painter;
        },
        formatDay, formatDayTime, labels, shopName, statement);
    // Ended before returning, so the device has received the whole document when the caller goes
    // on to close its buffer.
    if (painter) painter->end();
    return pageCount;
}

QSizeF StatementPdf::pageSizePoints() { return {kPageW, kPageH}; }

// Draws up to `count` pages from the zero-based `firstPage`: 2 and 3 give the pages at 2, 3 and 4.
// The whole statement is laid out in any case, so pageCount is the full total, and pages outside
// the range or past the end simply give no image.
StatementPdf::PageImages StatementPdf::renderPages(const FormatDay& formatDay, const FormatDayTime& formatDayTime,
                                                   const StatementLabels& labels, const QString& shopName,
                                                   const CustomerStatement& statement, double pixelsPerPoint,
                                                   int firstPage, int count) {
    PageImages out;
    out.firstPage = firstPage;
    std::optional<QPainter> painter;
    // Rounded up so that a fraction of a pixel at the edge is not cut off: 1.5 pixels per point
    // gives 893 × 1263.
    const QSize pixels(qCeil(kPageW * pixelsPerPoint), qCeil(kPageH * pixelsPerPoint));
    out.pageCount = layOutStatement(
        [&](int page) -> QPainter* {
            // The painter of the previous page has to let go of its image before the append below
            // can move the images in the list.
            painter.reset();
            if (page < firstPage || page >= firstPage + count) return nullptr;
            QImage image(pixels, QImage::Format_RGB32);
            // Fonts are resolved at 72 dpi, a point to a pixel, as in the
            // PDF; the painter's scale gives the density.
            image.setDotsPerMeterX(qRound(72 / 0.0254));
            image.setDotsPerMeterY(qRound(72 / 0.0254));
            image.fill(Qt::white);
            out.images.append(image);
            // Paints on the image inside the list. `image` is a separate, implicitly shared copy,
            // so drawing on that one would leave the returned page white.
            painter.emplace(&out.images.last());
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setRenderHint(QPainter::TextAntialiasing);
            painter->scale(pixelsPerPoint, pixelsPerPoint);
            return &*painter;
        },
        formatDay, formatDayTime, labels, shopName, statement);
    // The last image still has an open painter at this point; it is closed before the images are
    // handed out.
    painter.reset();
    return out;
}

QFuture<QByteArray> StatementPdf::buildAsync(FormatDay formatDay, FormatDayTime formatDayTime, StatementLabels labels,
                                             QString shopName, CustomerStatement statement) {
    // Everything is captured by value, because the work runs on a pool thread after the arguments
    // of this call are gone. The two formatters are called on that thread as well, so they must
    // not rely on the UI thread.
    return QtConcurrent::run([=] { return build(formatDay, formatDayTime, labels, shopName, statement); });
}

}  // namespace borvik
