/*
 * Paints ledger rows directly with a painter, without a widget for each row. Both delegates work
 * alike: they check the model's type, draw a badge on the left, measure the amount on the right,
 * and give the texts the width left between the two. The RowPaint helpers change the painter's
 * font, pen and brush without putting them back, so each paint() wraps its work in save() and
 * restore(). Texts sit at fixed offsets from the row's middle line, so a changed height in
 * sizeHint() means checking those offsets too.
 */
#include "features/ledger/presentation/ledger_delegates.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_rows.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/status_chip.h"

#include <QPainter>

namespace borvik {

namespace t = texts::ledger;

namespace RowPaint {

// A weight of zero or less keeps the weight of the text role. The change is made on a local copy
// of the style.
QFont font(int role, int weight) {
    TextStyle style = AppTheme::current().textStyle(TextStyleRole(role));
    if (weight > 0) style.weight = weight;
    return style.font();
}

// Text wider than the rectangle ends in an ellipsis, measured with the same font it is drawn in.
// `align` need only give the horizontal side, as vertical centring is added here.
void text(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
          Qt::Alignment align, bool strike) {
    QFont f = font;
    f.setStrikeOut(strike);
    painter->setFont(f);
    painter->setPen(color);
    painter->drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine,
                      QFontMetrics(f).elidedText(text, Qt::ElideRight, rect.width()));
}

void badge(QPainter* painter, const QPointF& center, int radius, const QColor& fill, int icon, const QColor& ink) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawEllipse(center, radius, radius);
    const int size = 20;
    // The pixmap is requested for the device's pixel ratio to stay sharp on dense screens, then
    // drawn whole into a square of 20 logical pixels, whatever its own pixel size. With the centre
    // at y = 36 the square runs from 26 to 46.
    const QPixmap pixmap = appIconPixmap(AppIcon(icon), size, ink, painter->device()->devicePixelRatioF());
    painter->drawPixmap(QRectF(center.x() - size / 2.0, center.y() - size / 2.0, size, size), pixmap,
                        QRectF(pixmap.rect()));
}

}  // namespace RowPaint

namespace {

using TS = TextStyleRole;

}  // namespace

// DebtsScreen turns on uniform item sizes for its list, so this must stay the same for every
// index.
QSize DebtTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(240, 72);
}

void DebtTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const DebtsModel*>(index.model());
    // Nothing is drawn for another model type, such as a proxy put in between. The check comes
    // before save(), so this return leaves the painter's state stack balanced.
    if (!model) return;
    const Debt& debt = model->item(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintRowBackground(painter, option);
    const ThemeData& theme = AppTheme::current();
    const ColorScheme& c = theme.colors;
    const AppL10n& l10n = AppL10n::of();
    // The content is inset by 16 pixels on both sides, while the background above is painted with
    // the uncut option.
    const QRect r = option.rect.adjusted(16, 0, -16, 0);
    const int mid = r.center().y();
    RowPaint::badge(painter, QPointF(r.left() + 20, mid), 20, c.errorContainer,
                    int(debt.kind == DebtKind::qarz ? AppIcon::arrowUp : AppIcon::inventory), c.onErrorContainer);

    // A cancelled entry shows its full amount struck through and no total line. Any other shows
    // what remains, and the full amount below once something is paid: with an amount of 1000 and
    // 400 remaining, `paid` is 600, so 400 stands above a total of 1000.
    const bool cancelled = debt.status == DebtStatus::cancelled;
    const qint64 paid = debt.amount - debt.remaining;
    const QFont amountFont = RowPaint::font(int(TS::titleMedium), 700);
    const QString amount = Money::format(cancelled ? debt.amount : debt.remaining);
    const QString totalLine = !cancelled && paid > 0 ? l10n(t::total) + QStringLiteral(": ") + Money::format(debt.amount)
                                                     : QString();
    const QFont smallFont = RowPaint::font(int(TS::labelSmall));
    // The column takes the wider of the two lines; the 4 spare pixels keep text() from eliding a
    // figure that just fits. An empty total line measures 0.
    const int trailing = qMax(QFontMetrics(amountFont).horizontalAdvance(amount),
                              QFontMetrics(smallFont).horizontalAdvance(totalLine)) + 4;
    // A lone amount is centred on the middle line; with a total below, it moves up 10 pixels to
    // make room.
    RowPaint::text(painter, QRect(r.right() - trailing, totalLine.isEmpty() ? mid - 10 : mid - 20, trailing, 20),
                   amount, amountFont, c.onSurface, Qt::AlignRight, cancelled);
    if (!totalLine.isEmpty()) {
        RowPaint::text(painter, QRect(r.right() - trailing, mid + 2, trailing, 16), totalLine, smallFont,
                       c.onSurfaceVariant, Qt::AlignRight);
    }

    // The badge covers the first 40 pixels, so the texts start 16 after it.
    const int left = r.left() + 56;
    // For a row 400 wide at x = 0, the content runs from 16 to 383 and `left` is 72; a trailing
    // column of 84 then leaves 383 - 84 - 12 - 72 = 215 pixels.
    const int width = r.right() - trailing - 12 - left;
    // A description of nothing but spaces counts as none, and the debt date stands in for it.
    const QString title = debt.description && !debt.description->trimmed().isEmpty()
                              ? *debt.description
                              : AppDate::dayShort(debt.debtDate, activeLocaleTag());
    RowPaint::text(painter, QRect(left, mid - 24, width, 22), title, RowPaint::font(int(TS::bodyLarge), 600),
                   c.onSurface, Qt::AlignLeft, cancelled);

    // The subtitle's parts, one after another while they fit.
    int x = left;
    const int y = mid + 2;
    // A part that doesn't fit is left out whole, not elided, and `x` stays put, so a shorter part
    // after it can still be placed. With 50 pixels left, one of 60 is skipped and a following one
    // of 30 is drawn.
    auto put = [&](const QString& text, const QFont& font, const QColor& color) {
        const int w = QFontMetrics(font).horizontalAdvance(text);
        if (x + w > left + width) return;
        RowPaint::text(painter, QRect(x, y, w + 2, 20), text, font, color, Qt::AlignLeft);
        x += w + 6;
    };
    if (const auto label = debt.label()) put(*label, smallFont, c.onSurfaceVariant);
    if (debt.kind == DebtKind::qemdo) put(l10n(t::creditKindWord), RowPaint::font(int(TS::labelSmall), 600), c.primary);
    // The chip's return value is taken as the width it used, and the last argument is the room
    // still left on the line.
    x += StatusChip::paint(*painter, QPointF(x, y), DebtStatusChip::lookFor(debt.status), left + width - x) + 6;
    // Closed and cancelled entries get no due chip, even with a due date. The sign is turned
    // because the chip is given days past the due date: -2 days until due becomes 2, and 3 days
    // ahead becomes -3.
    if (debt.dueDate && (debt.status == DebtStatus::open || debt.status == DebtStatus::partial)) {
        const auto days = debt.daysUntilDue(Clock::today());
        x += StatusChip::paint(*painter, QPointF(x, y), OverdueChip::lookFor(int(-days.value_or(0))),
                               left + width - x) + 6;
    }
    // The name comes last, so it gets only the room the other parts leave. No valid value from the
    // model means no name is drawn.
    const QVariant name = index.data(DebtsModel::customerNameRole);
    if (name.isValid()) put(name.toString(), RowPaint::font(int(TS::bodySmall)), c.onSurfaceVariant);
    painter->restore();
}

QSize DayRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // One height for bands and rows, so a list of any length lays out
    // without measuring every row.
    return QSize(200, 60);
}

void DayRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const DayRowsModel*>(index.model());
    if (!model) return;
    const DayRow& row = model->item(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const ThemeData& theme = AppTheme::current();
    const ColorScheme& c = theme.colors;
    const AppL10n& l10n = AppL10n::of();
    const QRect r = option.rect.adjusted(16, 0, -16, 0);
    const int mid = r.center().y();
    if (row.isHeader()) {
        // A header is as tall as any other row, but its band fills only the lower 34 pixels: of a
        // height of 60, the upper 26 stay blank and set the day apart from the one before. The
        // fill spans the full width, while the text keeps the 16 pixel inset.
        painter->fillRect(option.rect.adjusted(0, option.rect.height() - 34, 0, 0), c.surfaceContainerHighest);
        const QRect band = r.adjusted(0, r.height() - 34, 0, 0);
        RowPaint::text(painter, band, AppDate::dayHeader(row.day, l10n.kind(), activeLocaleTag()),
                       RowPaint::font(int(TS::labelLarge), 600), c.onSurfaceVariant, Qt::AlignLeft);
        if (m_mode != Mode::history) {
            RowPaint::text(painter, band, Money::format(row.dayTotal), RowPaint::font(int(TS::labelLarge), 700),
                           c.onSurface, Qt::AlignRight);
        }
        // This early return needs its own restore() to match the save() above.
        painter->restore();
        return;
    }
    paintRowBackground(painter, option);
    const BalanceColors ledger = BalanceColors::of(theme);
    QString title;
    QString subtitle;
    QString amount;
    QColor amountColor = c.onSurface;
    if (row.debt) {
        RowPaint::badge(painter, QPointF(r.left() + 20, mid), 20, c.errorContainer, int(AppIcon::arrowUp),
                        c.onErrorContainer);
        title = debtKindName(row.debt->kind, l10n);
        subtitle = AppDate::dayShort(row.debt->debtDate, activeLocaleTag());
        amount = MoneyText::textFor(row.debt->amount, false, true);
        amountColor = ledger.balanceColor(row.debt->amount);
    } else {
        // A row that is neither a header nor a debt must hold a payment, as it is dereferenced
        // here without a test.
        const Payment& payment = row.payment->payment;
        RowPaint::badge(painter, QPointF(r.left() + 20, mid), 20, c.primaryContainer, int(AppIcon::arrowDown),
                        c.onPrimaryContainer);
        const QString method = paymentMethodName(payment.method, l10n);
        const QString note = payment.note.value_or(QString()).trimmed();
        if (m_mode == Mode::history) {
            title = l10n(t::paymentTitle);
            subtitle = AppDate::dayShort(payment.paymentDate, activeLocaleTag());
            // In the history a payment counts against the balance, so 500 is written and coloured
            // as -500. The other modes show the plain figure in the normal text colour.
            amount = Money::format(-payment.amount);
            amountColor = ledger.balanceColor(-payment.amount);
        } else {
            // In payments mode the customer is the title and the method moves to the subtitle;
            // otherwise the method is the title. A blank note is left out, and the separator
            // appears only between two parts.
            const bool showCustomer = m_mode == Mode::payments;
            title = showCustomer ? row.payment->customerName : method;
            QStringList parts;
            if (showCustomer) parts << method;
            if (!note.isEmpty()) parts << note;
            subtitle = parts.join(QStringLiteral(" · "));
            amount = Money::format(payment.amount);
        }
    }
    const QFont amountFont = RowPaint::font(int(TS::titleSmall), 700);
    // The amount is measured first and never gives way; a long title or subtitle is elided to fit
    // beside it.
    const int trailing = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
    RowPaint::text(painter, QRect(r.right() - trailing, mid - 10, trailing, 20), amount, amountFont, amountColor,
                   Qt::AlignRight);
    const int left = r.left() + 56;
    const int width = r.right() - trailing - 12 - left;
    // The title box ends 1 pixel above the middle line and the subtitle starts 1 below it, so the
    // two don't touch.
    RowPaint::text(painter, QRect(left, mid - 21, width, 20), title, RowPaint::font(int(TS::bodyLarge), 600),
                   c.onSurface, Qt::AlignLeft);
    RowPaint::text(painter, QRect(left, mid + 1, width, 20), subtitle, RowPaint::font(int(TS::bodySmall)),
                   c.onSurfaceVariant, Qt::AlignLeft);
    painter->restore();
}

}  // namespace borvik

#include "moc_ledger_delegates.cpp"
