/*
 * Paints customers straight from model roles, as two-line tiles for lists and as single cells for
 * the table, with no widget per row. Both paint methods follow one path: save the painter, lay the
 * shared row band, inset the row rectangle, draw text and avatar over it, then restore the
 * painter, which the view goes on using for other rows. All text passes through one helper that
 * elides it to its rectangle. Fonts and colours are read from the current theme on every paint, so
 * nothing here has to be refreshed when the theme changes.
 */
#include "features/ledger/presentation/customer_delegates.h"

#include "core/utils/phone.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "features/ledger/customers_model.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/screen_widgets.h"

#include <QPainter>

namespace borvik {

namespace {

// A weight of -1, or 0, keeps the role's own weight. The style is a copy, so changing its weight
// leaves the theme untouched.
QFont fontOf(TextStyleRole role, int weight = -1) {
    TextStyle style = AppTheme::current().textStyle(role);
    if (weight > 0) style.weight = weight;
    return style.font();
}

void drawText(QPainter* painter, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
              Qt::Alignment align) {
    painter->setFont(font);
    painter->setPen(color);
    // The width is measured with the same font that is drawn; with another one the ellipsis would
    // come too early or the text would be clipped.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}

}  // namespace

// Selection wins over hover, so the two tints never add up, while the focus frame is drawn on top
// of either. The frame leaves its pen set on the painter, so callers wrap this in save and
// restore.
void paintRowBackground(QPainter* painter, const QStyleOptionViewItem& option) {
    const ColorScheme& c = AppTheme::current().colors;
    if (option.state & QStyle::State_Selected) {
        QColor band = c.secondaryContainer;
        band.setAlphaF(0.5f);
        painter->fillRect(option.rect, band);
    } else if (option.state & QStyle::State_MouseOver) {
        QColor hover = c.onSurface;
        hover.setAlphaF(0.04f);
        painter->fillRect(option.rect, hover);
    }
    if (option.state & QStyle::State_HasFocus) {
        QPen pen(c.primary);
        pen.setWidth(2);
        painter->setPen(pen);
        // A pen 2 wide is centred on its path, so the inset of 1 keeps the frame inside the row:
        // in a row 64 high the edges run at 1 and 63 and cover 0 to 2 and 62 to 64.
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    }
}

CustomerTileDelegate::CustomerTileDelegate(int avatarRadius, QObject* parent)
    : QStyledItemDelegate(parent), m_radius(avatarRadius) {}

QSize CustomerTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // The default radius of 22 gives 22 * 2 + 20 = 64, just the minimum; a radius of 30 gives 80.
    // The minimum leaves room for the two text lines of 20 each beside a small avatar.
    return QSize(200, qMax(64, m_radius * 2 + 20));
}

void CustomerTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintRowBackground(painter, option);
    const ThemeData& theme = AppTheme::current();
    const QRect r = option.rect.adjusted(16, 0, -16, 0);
    const QString name = index.data(Qt::DisplayRole).toString();
    // The integer centre of an even height is rounded down, hence the + 1: in a row 64 high the
    // centre is 31, so a radius of 22 starts at 10 and ends at 54, with 10 free on both sides.
    CustomerAvatar::paint(*painter, QRectF(r.left(), r.center().y() - m_radius + 1, m_radius * 2, m_radius * 2), name);

    const qint64 balance = index.data(CustomersModel::balanceRole).toLongLong();
    const QFont amountFont = fontOf(TextStyleRole::titleMedium, 700);
    const QString amountText = MoneyText::textFor(balance, false, false);
    // The amount is measured first because the name gets only what it leaves. In a row 400 wide
    // with radius 22 and an amount width of 84, the text starts at 76 and gets 383 - 76 - 84 - 12
    // = 212 - 1 = 211. The extra 4 keeps the amount itself from being elided.
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amountText) + 4;
    const int textLeft = r.left() + m_radius * 2 + 16;
    const QRect textRect(textLeft, r.top(), r.right() - textLeft - amountWidth - 12, r.height());
    const int mid = r.center().y();

    // The date is only a fallback for an empty phone, and with neither the second line stays
    // blank. The time is made local before its date is taken, or activity near midnight could show
    // under the neighbouring day.
    QString second = displayPhone(index.data(CustomersModel::phoneRole).toString());
    if (second.isEmpty()) {
        const QDateTime last = index.data(CustomersModel::lastActivityRole).toDateTime();
        if (last.isValid()) second = AppDate::dayHeader(last.toLocalTime().date(), AppL10n::of().kind(), activeLocaleTag());
    }
    drawText(painter, QRect(textRect.left(), mid - 20, textRect.width(), 20), name,
             fontOf(TextStyleRole::bodyLarge, 600), theme.colors.onSurface, Qt::AlignLeft);
    drawText(painter, QRect(textRect.left(), mid, textRect.width(), 20), second, fontOf(TextStyleRole::bodySmall),
             theme.colors.onSurfaceVariant, Qt::AlignLeft);

    const BalanceColors ledger = BalanceColors::of(theme);
    // A negative balance moves up to the name's line to make room for the label below it; zero and
    // positive amounts stay centred on the row.
    const QRect amountRect(r.right() - amountWidth, balance < 0 ? mid - 20 : mid - 10, amountWidth, 20);
    drawText(painter, amountRect, amountText, amountFont, ledger.balanceColor(balance), Qt::AlignRight);
    if (balance < 0) {
        drawText(painter, QRect(r.right() - 120, mid, 120, 18), texts::ledger::advance(),
                 fontOf(TextStyleRole::labelSmall), ledger.advanceColor(), Qt::AlignRight);
    }
    painter->restore();
}

QSize CustomerTableDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return QSize(80, 48);
}

void CustomerTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QStyleOptionViewItem band = option;
    band.state &= ~QStyle::State_HasFocus;  // the table frames the whole row, not each cell
    paintRowBackground(painter, band);
    const ThemeData& theme = AppTheme::current();
    const QRect r = option.rect.adjusted(12, 0, -12, 0);
    switch (index.column()) {
    case CustomersModel::nameColumn: {
        const QString name = index.data(Qt::DisplayRole).toString();
        // The avatar is 28 wide, so the name's offset of 38 leaves a gap of 10.
        CustomerAvatar::paint(*painter, QRectF(r.left(), r.center().y() - 13, 28, 28), name);
        drawText(painter, r.adjusted(38, 0, 0, 0), name, fontOf(TextStyleRole::bodyMedium, 600), theme.colors.onSurface,
                 Qt::AlignLeft);
        break;
    }
    case CustomersModel::phoneColumn: {
        const QString phone = displayPhone(index.data(Qt::DisplayRole).toString());
        drawText(painter, r, phone.isEmpty() ? QStringLiteral("—") : phone, fontOf(TextStyleRole::bodySmall),
                 theme.colors.onSurfaceVariant, Qt::AlignLeft);
        break;
    }
    case CustomersModel::balanceColumn: {
        // The number is read from its role rather than from display text, since its sign also
        // picks the colour.
        const qint64 balance = index.data(CustomersModel::balanceRole).toLongLong();
        drawText(painter, r, MoneyText::textFor(balance, false, false), fontOf(TextStyleRole::bodyMedium, 700),
                 BalanceColors::of(theme).balanceColor(balance), Qt::AlignRight);
        break;
    }
    // Any column not named above shows the row's day. This role already holds a date, so no time
    // zone step is needed as in the tile, and an invalid value becomes a fainter dash.
    default: {
        const QVariant day = index.data(CustomersModel::dayRole);
        if (day.isValid()) {
            drawText(painter, r, AppDate::dayHeader(day.toDate(), AppL10n::of().kind(), activeLocaleTag()),
                     fontOf(TextStyleRole::bodySmall), theme.colors.onSurface, Qt::AlignRight);
        } else {
            drawText(painter, r, QStringLiteral("—"), fontOf(TextStyleRole::bodySmall), theme.colors.outline,
                     Qt::AlignRight);
        }
    }
    }
    painter->restore();
}

}  // namespace borvik

#include "moc_customer_delegates.cpp"
