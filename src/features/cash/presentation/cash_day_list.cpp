/*
 * Shows cash entries grouped by day as one flat list of header bands and entry rows. cashDayRows()
 * flattens the groups, CashDayRowsModel serves the rows with their texts and flags, and
 * CashDayDelegate paints them straight from the model's rows rather than through data().
 * makeCashDayList() ties model and delegate to a list view and turns row numbers back into entries
 * before it calls the open and remove callbacks. Header rows carry no entry, which is what keeps
 * them out of both callbacks.
 */
#include "features/cash/presentation/cash_day_list.h"

#include "core/utils/day_clock.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/money.h"
#include "features/cash/cash_labels.h"
#include "features/cash/presentation/cash_icons.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "shared/widgets/screen_widgets.h"

#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPainter>

namespace borvik {

// The prefixes keep the two kinds of row apart: an entry gives e: and its id, a header something
// like d:2024-05-03. Header keys are unique as long as each day comes in one group.
QString CashDayRow::key() const {
    return entry ? QStringLiteral("e:") + entry->entry.id : QStringLiteral("d:") + day.toString(Qt::ISODate);
}

QList<CashDayRow> cashDayRows(const QList<CashDayGroup>& groups) {
    QList<CashDayRow> rows;
    // Groups of three and one entries give six rows: a header at 0, entries at 1 to 3, a header at
    // 4, an entry at 5. The totals go on the header alone; a group with no entries still gives its
    // header.
    for (const CashDayGroup& group : groups) {
        rows.append(CashDayRow{group.day, std::nullopt, group.totalIn(), group.totalOut()});
        for (const CashEntryView& view : group.entries) rows.append(CashDayRow{group.day, view, 0, 0});
    }
    return rows;
}

QVariant CashDayRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const CashDayRow& row = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        if (row.entry) return entryTitle(*row.entry);
        return dayKey(row.day);
    }
    // A title the row's width cuts short is read whole under the pointer.
    if (role == Qt::ToolTipRole && row.entry) {
        const QString subtitle = entrySubtitle(*row.entry, activeLocaleTag());
        return subtitle.isEmpty() ? entryTitle(*row.entry) : entryTitle(*row.entry) + QLatin1Char('\n') + subtitle;
    }
    return {};
}

Qt::ItemFlags CashDayRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return Qt::NoItemFlags;
    // Headers can be neither selected nor opened; the keyboard skips them.
    return m_rows.at(index.row()).isHeader() ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// Compares what a row paints, so a field newly drawn by the delegate belongs here too, or a change
// in it would count as no change. The day is left out: a header's key already holds it, and an
// entry is compared by its occurredAt.
bool CashDayRowsModel::sameShown(const CashDayRow& a, const CashDayRow& b) const {
    // Past this line both rows have an entry or neither has, which lets the dereferences below go
    // unchecked.
    if (a.totalIn != b.totalIn || a.totalOut != b.totalOut || a.entry.has_value() != b.entry.has_value()) return false;
    if (!a.entry) return true;
    const CashEntryView& x = *a.entry;
    const CashEntryView& y = *b.entry;
    return x.entry.amount == y.entry.amount && x.entry.direction == y.entry.direction &&
           x.entry.rateToUzs == y.entry.rateToUzs && x.entry.occurredAt == y.entry.occurredAt &&
           x.entry.note == y.entry.note && x.entry.counterparty == y.entry.counterparty &&
           x.accountName == y.accountName && x.accountCurrency == y.accountCurrency &&
           x.categoryName == y.categoryName && x.orderTitle == y.orderTitle &&
           x.countedAgain == y.countedAgain && x.insideCountAt == y.insideCountAt;
}

namespace {

using TS = TextStyleRole;

void paintHeader(QPainter* painter, const QRect& band, const CashDayRow& row, bool withTotals) {
    const ThemeData& theme = AppTheme::current();
    const BalanceColors ledger = BalanceColors::of(theme);
    painter->fillRect(band, theme.colors.surfaceContainer);
    const QRect r = band.adjusted(16, 0, -16, 0);
    const QString label = AppDate::dayHeader(row.day, AppL10n::of().kind(), activeLocaleTag());
    const QFont labelFont = RowPaint::font(int(TS::labelLarge), 600);
    const QFont totalFont = RowPaint::font(int(TS::labelLarge), 700);
    // The edge of the space still free. With it at 300 and a total of 80 pixels, w is 84, the text
    // takes 216 to 300, and the next total or the label ends at 204.
    int right = r.right();
    auto putTotal = [&](const QString& text, const QColor& color) {
        const int w = QFontMetrics(totalFont).horizontalAdvance(text) + 4;
        RowPaint::text(painter, QRect(right - w, r.top(), w, r.height()), text, totalFont, color, Qt::AlignRight);
        right -= w + 12;
    };
    // A total of zero is not drawn and takes no room.
    if (withTotals) {
        // Drawn from the right: the expense last in the line, the income before it.
        if (row.totalOut > 0) putTotal(signedAmount(CashDirection::expense, Money::format(row.totalOut)), ledger.debtColor());
        if (row.totalIn > 0) putTotal(signedAmount(CashDirection::income, Money::format(row.totalIn)), ledger.advanceColor());
    }
    RowPaint::text(painter, QRect(r.left(), r.top(), right - r.left(), r.height()), label, labelFont,
                   theme.colors.onSurfaceVariant, Qt::AlignLeft);
}

}  // namespace

// The rows must hold what paint() places around the middle line: text from 22 above to 20 below,
// and in full mode a circle 40 high.
QSize CashDayDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // One height for bands and rows, so a long list lays out without measuring each row.
    return QSize(240, m_mode == Mode::full ? 64 : 56);
}

void CashDayDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The cast needs the rows model itself behind the index; behind a proxy model nothing would be
    // painted.
    const auto* model = qobject_cast<const CashDayRowsModel*>(index.model());
    if (!model) return;
    const CashDayRow& row = model->item(index.row());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row.isHeader()) {
        paintHeader(painter, option.rect, row, m_mode == Mode::full);
        painter->restore();
        return;
    }
    paintRowBackground(painter, option);
    const ThemeData& theme = AppTheme::current();
    const ColorScheme& c = theme.colors;
    const BalanceColors ledger = BalanceColors::of(theme);
    const CashEntryView& view = *row.entry;
    const CashEntry& entry = view.entry;
    const bool income = entry.direction == CashDirection::income;
    // A count the later one stands for, or an entry inside a count that
    // never saw it, is struck through: out of the balance.
    const QColor tone = view.leftOut() ? c.onSurfaceVariant : income ? ledger.advanceColor() : ledger.debtColor();
    const QRect r = option.rect.adjusted(16, 0, -16, 0);
    const int mid = r.center().y();
    const qreal dpr = painter->device()->devicePixelRatioF();

    // The arrow: in a tinted circle on the cash screen, bare on an order's page.
    const int iconSize = 20;
    if (m_mode == Mode::full) {
        QColor fill = tone;
        fill.setAlphaF(0.12f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawEllipse(QPointF(r.left() + 20, mid), 20, 20);
    }
    const QPixmap arrow = cashIconPixmap(income ? CashIcon::income : CashIcon::expense, iconSize, tone, dpr);
    const qreal arrowX = m_mode == Mode::full ? r.left() + 20 - iconSize / 2.0 : r.left();
    painter->drawPixmap(QRectF(arrowX, mid - iconSize / 2.0, iconSize, iconSize), arrow, QRectF(arrow.rect()));

    const bool foreign = view.accountCurrency != Currency::uzs;
    const QString amount = signedAmount(entry.direction, m_mode == Mode::full
                                                             ? amountInCurrency(entry.amount, view.accountCurrency)
                                                             : Money::format(entry.amount));
    const QString second = m_mode == Mode::full && foreign ? approximateSom(entry) : QString();
    const QFont amountFont = RowPaint::font(int(TS::titleSmall), 700);
    const QFont smallFont = RowPaint::font(int(TS::labelSmall));
    // The wider of the two lines sets the column, so both end at the same edge and the title can
    // be kept clear of it.
    const int trailing = qMax(QFontMetrics(amountFont).horizontalAdvance(amount),
                              QFontMetrics(smallFont).horizontalAdvance(second)) + 4;
    // Alone, the amount is centred on the middle line; with a so'm figure it moves up 10 pixels to
    // leave the lower half free.
    RowPaint::text(painter, QRect(r.right() - trailing, second.isEmpty() ? mid - 10 : mid - 20, trailing, 20), amount,
                   amountFont, tone, Qt::AlignRight, view.leftOut());
    if (!second.isEmpty()) {
        RowPaint::text(painter, QRect(r.right() - trailing, mid + 2, trailing, 16), second, smallFont,
                       c.onSurfaceVariant, Qt::AlignRight);
    }

    const int left = r.left() + (m_mode == Mode::full ? 56 : 32);
    // In full mode, a row 400 pixels wide at x 0 has r from 16 to 383; with a trailing column of
    // 90 the text starts at 72 and gets 383 - 90 - 12 - 72 = 209 pixels.
    const int width = r.right() - trailing - 12 - left;
    QString title;
    QString subtitle;
    if (m_mode == Mode::full) {
        title = entryTitle(view);
        subtitle = entrySubtitle(view, activeLocaleTag());
    } else {
        title = view.categoryName ? shownCashName(*view.categoryName) : view.accountName;
        subtitle = entry.occurredAt.toLocalTime().toString(QStringLiteral("HH:mm"));
    }
    RowPaint::text(painter, QRect(left, mid - 22, width, 22), title, RowPaint::font(int(TS::bodyLarge), 600),
                   c.onSurface, Qt::AlignLeft);
    RowPaint::text(painter, QRect(left, mid + 2, width, 18), subtitle, RowPaint::font(int(TS::bodySmall)),
                   c.onSurfaceVariant, Qt::AlignLeft);
    painter->restore();
}

namespace {

// Delete on an entry asks to remove it, as the right click does.
class DeleteKeyRemoves : public QObject {
public:
    // The list is the parent, so the filter lives as long as the list it points to.
    DeleteKeyRemoves(QListView* list, std::function<void(int)> remove) : QObject(list), m_list(list), m_remove(std::move(remove)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Delete) return false;
        const QModelIndex current = m_list->currentIndex();
        if (!current.isValid()) return false;
        // The row may be a header; the callback built in makeCashDayList() drops it there.
        // Returning true ends the key press here.
        m_remove(current.row());
        return true;
    }

private:
    QListView* m_list;
    std::function<void(int)> m_remove;
};

}  // namespace

QListView* makeCashDayList(CashDayRowsModel* model, CashDayDelegate::Mode mode,
                           std::function<void(const CashEntryView&)> open,
                           std::function<void(const CashEntryView&)> remove, QWidget* parent) {
    // The model is captured as a bare pointer and has to outlive the list. An entry comes back as
    // a copy; a header or a row outside the model, such as the -1 of an invalid index, gives none.
    auto entryAt = [model](int row) -> std::optional<CashEntryView> {
        if (row < 0 || row >= model->rowCount()) return std::nullopt;
        return model->item(row).entry;
    };
    QListView* list = makeRowList(model, new CashDayDelegate(mode), [entryAt, open](int row) {
        if (const auto view = entryAt(row)) open(*view);
    }, parent);
    // "Today" and "Yesterday" are painted from the day of the moment: at
    // midnight the headers are painted again, as the bills' tiles change.
    QObject::connect(&DayClock::instance(), &DayClock::dayChanged, list,
                     [list](const QDate&) { list->viewport()->update(); });
    if (!remove) return list;
    auto removeRow = [entryAt, remove](int row) {
        if (const auto view = entryAt(row)) remove(*view);
    };
    list->installEventFilter(new DeleteKeyRemoves(list, removeRow));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives the point in viewport coordinates, so indexAt() takes it as it is
    // and the menu is placed through the viewport.
    QObject::connect(list, &QListView::customContextMenuRequested, list, [list, entryAt, remove](const QPoint& at) {
        const auto view = entryAt(list->indexAt(at).row());
        if (!view) return;
        QMenu menu(list);
        // The entry is copied before the menu runs its own event loop, since the rows may change
        // while it is open.
        menu.addAction(texts::cash::remove(), list, [remove, entry = *view] { remove(entry); });
        menu.exec(list->viewport()->mapToGlobal(at));
    });
    return list;
}

}  // namespace borvik

#include "moc_cash_day_list.cpp"
