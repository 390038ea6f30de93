/*
 * Draws bills as rows of a list and turns input on them into three callbacks: open, pay and
 * remove. The factory at the end joins the parts: the model supplies the bills, the delegate
 * paints them, and an event filter handles the "Paid" button and the Delete key. That button is no
 * widget, only an icon in the row, so painting and hit testing share one rectangle function. Paid
 * bills can still be opened, but paying and removing are offered for unpaid ones alone, a check
 * the filter and the context menu each make for themselves.
 */
#include "features/cash/presentation/scheduled_payments_list.h"

#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "features/cash/cash_labels.h"
#include "features/cash/presentation/cash_icons.h"
#include "features/cash/presentation/cash_widgets.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "l10n/texts/cash_texts.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/screen_widgets.h"

#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace borvik {

namespace {

// The delegate places everything at fixed offsets from the row's middle: the title starts 22 above
// it and the subtitle ends 20 below. A smaller height must still hold that span and the 40 high
// button.
constexpr int kBillRowHeight = 64;

// Clicks on the "Paid" button of a row pay; Delete and the right click remove.
class BillsListEvents : public QObject {
public:
    // The list is the parent, so the filter is destroyed together with it; the model is only
    // pointed to and must outlive the list.
    BillsListEvents(QListView* list, ScheduledPaymentsModel* model, std::function<void(const ScheduledPayment&)> pay,
                    std::function<void(const ScheduledPayment&)> remove)
        : QObject(list), m_list(list), m_model(model), m_pay(std::move(pay)), m_remove(std::move(remove)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease && watched == m_list->viewport()) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The mouse position, indexAt and visualRect all use viewport coordinates, so they
            // compare without mapping, also when the list is scrolled.
            const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && unpaid(index) &&
                ScheduledPaymentDelegate::paidButtonRect(m_list->visualRect(index)).contains(mouse->position().toPoint())) {
                m_pay(m_model->item(index.row()).payment);
                // Consuming the release keeps it from the view, which would otherwise treat it as
                // a click on the row as well.
                return true;
            }
        }
        if (event->type() == QEvent::KeyPress && watched == m_list &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && unpaid(m_list->currentIndex())) {
            m_remove(m_model->item(m_list->currentIndex().row()).payment);
            return true;
        }
        // Everything else goes on to the view, including clicks beside the button and Delete on a
        // paid bill.
        return false;
    }

private:
    bool unpaid(const QModelIndex& index) const {
        // Validity is tested first: the index is invalid over empty space or when no row is
        // current, and then has no row to look up.
        return index.isValid() && !m_model->item(index.row()).payment.isPaid();
    }

    QListView* m_list;
    ScheduledPaymentsModel* m_model;
    std::function<void(const ScheduledPayment&)> m_pay;
    std::function<void(const ScheduledPayment&)> m_remove;
};

}  // namespace

QVariant ScheduledPaymentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return item(index.row()).payment.title;
    // The whole title and amount, which a narrow row cuts short.
    if (role == Qt::ToolTipRole) {
        const ScheduledPayment& bill = item(index.row()).payment;
        return bill.title + QStringLiteral(" · ") + amountInCurrency(bill.amount, bill.currency);
    }
    return {};
}

// Paid rows stay enabled and selectable too, so they can become current; the callers check for
// payment instead.
Qt::ItemFlags ScheduledPaymentsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// The category name comes from the view, not the bill, so renaming a category counts as a change
// even when the payment itself is equal.
bool ScheduledPaymentsModel::sameShown(const ScheduledPaymentView& a, const ScheduledPaymentView& b) const {
    const ScheduledPayment& x = a.payment;
    const ScheduledPayment& y = b.payment;
    return x.title == y.title && x.amount == y.amount && x.currency == y.currency && x.dueDate == y.dueDate &&
           x.repeatRule == y.repeatRule && x.paidEntryId == y.paidEntryId && a.categoryName == b.categoryName &&
           a.paidMoreThanOnce == b.paidMoreThanOnce && a.paidAfterDeleted == b.paidAfterDeleted &&
           a.deletedHere == b.deletedHere;
}

// Takes the full row rectangle, not the inset one used in painting. For a row at 0,0 sized 400 by
// 64, right() is 399 and the middle is 31, so the button starts at 343,11.
QRect ScheduledPaymentDelegate::paidButtonRect(const QRect& rowRect) {
    return QRect(rowRect.right() - 16 - 40, rowRect.center().y() - 20, 40, 40);
}

QSize ScheduledPaymentDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    // A small width: the list stretches each row to its viewport. A row as
    // wide as the viewport was before its scroll bar came made the rows wider
    // than the view, and the amount and "Paid" button went behind a sideways
    // scroll bar.
    return {240, kBillRowHeight};
}

void ScheduledPaymentDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const auto* model = qobject_cast<const ScheduledPaymentsModel*>(index.model());
    // The cast fails for a proxy model, and the row then stays blank.
    if (!model) return;
    const ScheduledPaymentView& view = model->item(index.row());
    const ScheduledPayment& bill = view.payment;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintRowBackground(painter, option);
    const ColorScheme& c = AppTheme::current().colors;
    // Worked out at each paint from the current local time, so a repaint after midnight needs no
    // change in the model.
    const BillStatus status = billStatus(view, Clock::nowUtc().toLocalTime());
    const QColor tone = toneColor(status.tone);
    const QRect r = option.rect.adjusted(16, 0, -16, 0);
    const int mid = r.center().y();
    const qreal dpr = painter->device()->devicePixelRatioF();

    // Paid is tested first, so a paid monthly bill shows the check mark, not the repeat icon.
    const CashIcon icon = bill.isPaid()                              ? CashIcon::checkCircle
                          : bill.repeatRule == RepeatRule::monthly ? CashIcon::calendarRepeat
                                                                   : CashIcon::calendar;
    const QPixmap lead = cashIconPixmap(icon, 24, tone, dpr);
    painter->drawPixmap(QRectF(r.left(), mid - 12, 24, 24), lead, QRectF(lead.rect()));

    // The right edge for the amount, moved left when the button takes its place. In a 400 wide row
    // it is 383 for a paid bill and 335 for an unpaid one.
    int right = r.right();
    if (!bill.isPaid()) {
        const QRect button = paidButtonRect(option.rect);
        const QPixmap tick = appIconPixmap(AppIcon::checkCircleOutline, 22, c.primary, dpr);
        painter->drawPixmap(QRectF(button.center().x() - 11, button.center().y() - 11, 22, 22), tick,
                            QRectF(tick.rect()));
        right = button.left() - 8;
    }
    const QString amount = amountInCurrency(bill.amount, bill.currency);
    const QFont amountFont = RowPaint::font(int(TextStyleRole::titleSmall), bill.isPaid() ? -1 : 700);
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
    RowPaint::text(painter, QRect(right - amountWidth, mid - 10, amountWidth, 20), amount, amountFont,
                   bill.isPaid() ? c.outline : c.onSurface, Qt::AlignRight, bill.isPaid());

    const int left = r.left() + 36;
    // The amount is measured first and the texts get the rest. With an unpaid bill in a 400 wide
    // row and an amount 80 wide, that is 335 - 80 - 12 - 52 = 191.
    const int width = right - amountWidth - 12 - left;
    RowPaint::text(painter, QRect(left, mid - 22, width, 22), bill.title, RowPaint::font(int(TextStyleRole::bodyLarge), 600),
                   c.onSurface, Qt::AlignLeft, bill.isPaid());
    RowPaint::text(painter, QRect(left, mid + 2, width, 18), billSubtitle(view, status, activeLocaleTag()), RowPaint::font(int(TextStyleRole::bodySmall)),
                   tone, Qt::AlignLeft);
    painter->restore();
}

QListView* makeScheduledPaymentsList(ScheduledPaymentsModel* model, std::function<void(const ScheduledPayment&)> open,
                                     std::function<void(const ScheduledPayment&)> pay,
                                     std::function<void(const ScheduledPayment&)> remove, QWidget* parent) {
    QListView* list = makeRowList(model, new ScheduledPaymentDelegate, [model, open](int row) {
        if (row >= 0 && row < model->rowCount()) open(model->item(row).payment);
    }, parent);
    list->setObjectName(QStringLiteral("scheduledPaymentsList"));
    auto* events = new BillsListEvents(list, model, pay, remove);
    // Mouse events arrive at the viewport and key events at the list itself, so the one filter is
    // installed on both and tells them apart by the watched object.
    list->viewport()->installEventFilter(events);
    list->installEventFilter(events);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area reports this position in viewport coordinates, hence the mapping through the
    // viewport below.
    QObject::connect(list, &QListView::customContextMenuRequested, list, [list, model, remove](const QPoint& at) {
        const QModelIndex index = list->indexAt(at);
        if (!index.isValid() || model->item(index.row()).payment.isPaid()) return;
        QMenu menu(list);
        // The bill is copied into the action before the menu opens: exec runs an event loop in
        // which the model may change, and the row could then hold another bill.
        menu.addAction(texts::cash::remove(), list, [remove, bill = model->item(index.row()).payment] { remove(bill); });
        menu.exec(list->viewport()->mapToGlobal(at));
    });
    return list;
}

}  // namespace borvik

#include "moc_scheduled_payments_list.cpp"
