/*
 * Shows the due debts as painted rows and turns clicks, keys and menus into actions on them. Data
 * comes in one way: remindersProvider changes, render() hands its sections to the model, and the
 * delegate paints them. The buttons are only drawn, so eventFilter() finds the one that was hit
 * with the same reminderActionRect() that painted it. Actions work on a copied entry or its
 * customer id, because a later render() replaces the rows. Nothing here edits a row after a write;
 * the list follows when the provider changes.
 */
#include "features/reminders/presentation/reminders_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/reminders/presentation/message_sheet.h"
#include "features/reminders/reminder_labels.h"
#include "features/reminders/reminder_providers.h"
#include "features/reminders/reminders_controller.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyledItemDelegate>

#include <tuple>

namespace borvik {

namespace t = texts::reminders;
using TS = TextStyleRole;

namespace {

// Row heights in pixels. An entry's name and status lines take the pixels from 10 to 51, its
// buttons 65 to 94, and the dividing line is on 103; a change to one of these has to leave room
// for the others.
constexpr int kHeaderHeight = 44;
constexpr int kEntryHeight = 104;

// The switch has no default, so the compiler can warn when a group is added. The soon group leaves
// it by break and takes the theme's primary colour.
QColor groupColor(ReminderGroup group) {
    const ThemeData& theme = AppTheme::current();
    const BalanceColors balance(theme.brightness);
    switch (group) {
    case ReminderGroup::overdue: return balance.overdueColor();
    case ReminderGroup::today: return balance.warningColor();
    case ReminderGroup::soon: break;
    }
    return theme.colors.primary;
}

// Paints both kinds of row. It keeps no state: colours, language and today's date are read on each
// paint, so a repaint is enough to show a change in them.
class ReminderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height depends only on the kind of row, so no text is measured to lay out a long list.
    // The 320 is a nominal width; painting goes by the rectangle the view passes in.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto* model = qobject_cast<const ReminderRowsModel*>(index.model());
        return QSize(320, model && model->isHeader(index.row()) ? kHeaderHeight : kEntryHeight);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = qobject_cast<const ReminderRowsModel*>(index.model());
        if (!model) return;
        // The painter is shared by all the rows of the view, so pen, brush and render hints are
        // put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (model->isHeader(index.row())) {
            paintHeader(painter, option.rect, model->sections()[model->row(index.row()).section]);
        } else {
            paintRowBackground(painter, option);
            paintEntry(painter, option.rect, model->item(index.row()), model->row(index.row()).group);
        }
        painter->restore();
    }

private:
    static void paintHeader(QPainter* painter, const QRect& rect, const ReminderSection& section) {
        const ColorScheme& c = AppTheme::current().colors;
        painter->fillRect(rect, c.surfaceContainer);
        const QRect r = rect.adjusted(16, 0, -16, 0);
        painter->setPen(Qt::NoPen);
        painter->setBrush(groupColor(section.group));
        painter->drawEllipse(QPointF(r.left() + 5, r.center().y() + 1), 5, 5);
        const L10nKind kind = AppL10n::of().kind();
        const QString total = Money::formatWithSuffix(section.total(), texts::shared::currencySuffix.in(kind));
        const QFont bold = RowPaint::font(int(TS::titleSmall), 700);
        // The total is measured first and the title gets what remains. In a row 400 wide with a
        // total of 100, the total starts at 283 and the title runs from 34 to 277, so a long group
        // name can't run into the sum.
        const int totalWidth = QFontMetrics(bold).horizontalAdvance(total) + 4;
        RowPaint::text(painter, QRect(r.right() - totalWidth, r.top(), totalWidth, r.height()), total, bold,
                       c.onSurface, Qt::AlignRight);
        // Count and total are asked of the section, not added up from the rows below it, because a
        // section may stand for more debts than it lists.
        const QString title =
            reminderGroupName(section.group, kind) + QStringLiteral(" · ") + QString::number(section.count());
        RowPaint::text(painter, QRect(r.left() + 18, r.top(), r.width() - totalWidth - 24, r.height()), title,
                       RowPaint::font(int(TS::titleSmall), 600), c.onSurface, Qt::AlignLeft);
    }

    static void paintEntry(QPainter* painter, const QRect& rect, const DueDebt& item, ReminderGroup group) {
        const ThemeData& theme = AppTheme::current();
        const ColorScheme& c = theme.colors;
        const BalanceColors balance(theme.brightness);
        const L10nKind kind = AppL10n::of().kind();
        const QRect r = rect.adjusted(16, 10, -16, 0);
        CustomerAvatar::paint(*painter, QRectF(r.left(), r.top() + 2, 36, 36), item.customerName);

        const QFont amountFont = RowPaint::font(int(TS::titleMedium), 700);
        const QString amount = Money::format(item.amount());
        // As in the header, the amount is measured first; the name and the status share the width
        // left of it, less a gap of 12.
        const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount) + 4;
        RowPaint::text(painter, QRect(r.right() - amountWidth, r.top(), amountWidth, 22), amount, amountFont,
                       balance.debtColor(), Qt::AlignRight);

        // 16 of margin and 54 here make 70 from the row's edge, the same left edge that
        // reminderActionRect() gives the first button. Change the two together.
        const int left = r.left() + 54;
        const int width = r.right() - amountWidth - 12 - left;
        RowPaint::text(painter, QRect(left, r.top(), width, 22), item.customerName,
                       RowPaint::font(int(TS::bodyLarge), 600), c.onSurface, Qt::AlignLeft);
        // The status is worked out against today at paint time, while the group comes from the
        // section the entry was put in.
        const QString status = reminderStatusText(item, group, Clock::today(), kind, activeLocaleTag());
        RowPaint::text(painter, QRect(left, r.top() + 22, width, 20), status, RowPaint::font(int(TS::bodySmall)),
                       group == ReminderGroup::overdue ? balance.overdueColor() : c.onSurfaceVariant, Qt::AlignLeft);

        const std::tuple<ReminderAction, FrameIcon, QString> actions[] = {
            {ReminderAction::message, FrameIcon::chat, t::messageAction.in(kind)},
            {ReminderAction::payment, FrameIcon::banknotes, t::paymentAction.in(kind)},
            {ReminderAction::extend, FrameIcon::calendar, t::extendButton.in(kind) + QStringLiteral(" ▾")},
        };
        const QFont label = RowPaint::font(int(TS::labelLarge), 600);
        constexpr int iconSize = 16, iconGap = 6;
        for (const auto& [action, icon, text] : actions) {
            const QRect button = reminderActionRect(rect, action);
            QPainterPath path;
            // Moved in by half a pixel so that the one pixel outline falls on whole pixels. The
            // radius of 15 is half the button's height, which makes the ends round.
            path.addRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
            painter->setPen(QPen(c.outlineVariant, 1));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(path);
            // A label gets at most 136 - 16 - 6 - 16 = 98 pixels, so a long translation stays
            // inside its button. Icon and label are then centred as one block: a text width of 60
            // puts the icon 27 from the button's left edge.
            const int textWidth = qMin(QFontMetrics(label).horizontalAdvance(text) + 2,
                                       button.width() - iconSize - iconGap - 16);
            const int left = button.left() + (button.width() - iconSize - iconGap - textWidth) / 2;
            painter->drawPixmap(QRect(left, button.center().y() - iconSize / 2 + 1, iconSize, iconSize),
                                frameIconPixmap(icon, iconSize, c.primary, painter->device()->devicePixelRatioF()));
            RowPaint::text(painter, QRect(left + iconSize + iconGap, button.top(), textWidth, button.height()), text,
                           label, c.primary, Qt::AlignLeft);
        }
        painter->setPen(QPen(c.outlineVariant, 1));
        painter->drawLine(rect.left() + 16, rect.bottom(), rect.right() - 16, rect.bottom());
    }
};

}  // namespace

// Sets up the list once; after that, data reaches it only through render(). The listeners are tied
// to this widget, and the closing retranslate() and render() show the state the provider already
// has, without waiting for its next change.
RemindersScreen::RemindersScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_model(new ReminderRowsModel(this)) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("remindersScreen"));
    m_bar = new AppBar(this);
    layout->addWidget(m_bar);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("reminderList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ReminderRowDelegate(m_list));
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    // Two filters are needed: mouse events go to the list's viewport, key presses to the list
    // itself.
    m_list->viewport()->installEventFilter(this);
    m_list->installEventFilter(this);
    // A scroll area reports this position in viewport coordinates, which is what indexAt() takes
    // and why the viewport maps it to the screen. Headers are turned away in showActions().
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = m_list->indexAt(at);
        if (index.isValid()) showActions(index.row(), m_list->viewport()->mapToGlobal(at));
    });
    m_area = new AsyncArea(m_list, this);
    layout->addWidget(m_area, 1);

    m_container.listen(remindersProvider, this, [this] { render(); });
    // The amounts are formatted while painting, so a new money format needs no new data, only
    // another pass over the rows.
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &RemindersScreen::render);
    retranslate();
    render();
}

void RemindersScreen::retranslate() { m_bar->setTitle(t::title()); }

// The language change covers both the title, set by retranslate(), and the texts that render()
// creates, such as those of the empty state.
void RemindersScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        render();
    }
    QWidget::changeEvent(event);
}

// Chooses between error, loading, empty and content. An error takes over the area only when there
// is no value: if a reload fails after a good one, the rows already known stay on screen. A
// loading state that still has a value keeps them as well.
void RemindersScreen::render() {
    const auto& state = m_container.read(remindersProvider)->state();
    if (state.hasError() && !state.hasValue()) {
        m_area->showError(state.error());
        return;
    }
    if (!state.hasValue()) {
        m_area->showLoading();
        return;
    }
    // This resets the model, so row numbers and the view's current index don't outlive a render.
    // Anything that acts later must hold the entry, not its row.
    m_model->setSections(*state.value());
    if (m_model->isEmpty()) {
        m_area->showEmpty(new EmptyState(AppIcon::notificationsActive, t::emptyTitle(), t::emptyMessage()));
    } else {
        m_area->showContent();
    }
}

// Stands in for the buttons that exist only as paint. The mouse branch doesn't consume the event,
// so the list still handles the release itself; a key that opens the menu is consumed, so the list
// doesn't act on it too.
bool RemindersScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = m_list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() && !m_model->isHeader(index.row())) {
            // visualRect() and the mouse position are both in viewport coordinates, and this is
            // the rectangle the delegate was given, so the button rectangles match at any scroll
            // position.
            const QRect rect = m_list->visualRect(index);
            const QPoint at = mouse->position().toPoint();
            if (reminderActionRect(rect, ReminderAction::message).contains(at)) {
                message(index.row());
            } else if (reminderActionRect(rect, ReminderAction::payment).contains(at)) {
                payment(index.row());
            } else if (reminderActionRect(rect, ReminderAction::extend).contains(at)) {
                const QRect button = reminderActionRect(rect, ReminderAction::extend);
                // The menu drops from the button's lower left corner, not from the point that was
                // clicked.
                showExtendMenu(index.row(), m_list->viewport()->mapToGlobal(button.bottomLeft()));
            }
        }
    } else if (watched == m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys act on the current row, as there is no pointer to go by, and the menu opens at that
        // row's centre. This is how the painted buttons are reached from the keyboard.
        const QModelIndex index = m_list->currentIndex();
        const bool opens = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Menu;
        if (opens && index.isValid() && !m_model->isHeader(index.row())) {
            showActions(index.row(), m_list->viewport()->mapToGlobal(m_list->visualRect(index).center()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Public and fed from several places, so the row is checked here again: out of range or a header
// does nothing.
void RemindersScreen::showActions(int row, const QPoint& where) {
    if (row < 0 || row >= m_model->rowCount() || m_model->isHeader(row)) return;
    // A copy, not a reference: popup() returns at once, and the model may be reset while the menu
    // is open. The actions below carry this copy, or the customer id from it, and so still concern
    // the entry the user saw. For the same reason the menu lives on the heap and deletes itself on
    // closing.
    const DueDebt item = m_model->item(row);
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(t::messageAction(), this, [this, item] { messageFor(item); });
    menu->addAction(t::paymentAction(), this, [this, customerId = item.debt.customerId] {
        PaymentFormSheet::show(this, m_container, {.customerId = customerId});
    });
    addExtendActions(menu->addMenu(t::extendTooltip()), item);
    menu->popup(where);
}

// Shared by the submenu of showActions() and the menu under the button, so both offer the same
// steps. Each action keeps its own copy of the entry. A month is a fixed 30 days here, whatever
// the calendar says.
void RemindersScreen::addExtendActions(QMenu* menu, const DueDebt& item) {
    menu->addAction(t::extendWeek(), this, [this, item] { extendItem(item, 7); });
    menu->addAction(t::extendTwoWeeks(), this, [this, item] { extendItem(item, 14); });
    menu->addAction(t::extendMonth(), this, [this, item] { extendItem(item, 30); });
}

// The short way from the "extend" button: the same three steps as in the full menu, without the
// other actions.
void RemindersScreen::showExtendMenu(int row, const QPoint& where) {
    if (row < 0 || row >= m_model->rowCount() || m_model->isHeader(row)) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setToolTip(t::extendTooltip());
    addExtendActions(menu, m_model->item(row));
    menu->popup(where);
}

void RemindersScreen::message(int row) {
    if (row < 0 || row >= m_model->rowCount() || m_model->isHeader(row)) return;
    messageFor(m_model->item(row));
}

// The entry carries only the customer's id, so the customer is looked up first and the sheet opens
// when the answer is there. Without a repository nothing happens. The debt shown is the one
// chosen, while the customer's data is as fresh as the lookup.
void RemindersScreen::messageFor(const DueDebt& item) {
    auto customers = m_container.read(customerRepositoryProvider);
    if (!customers) return;
    QPointer<RemindersScreen> self(this);
    thenOn(customers->findById(item.debt.customerId), this, [self, item](QFuture<std::optional<Customer>> found) {
        std::optional<Customer> customer;
        try {
            customer = found.result();
        } catch (...) {
            return;  // a failed lookup does nothing, as a missing customer does
        }
        // The screen may have been closed during the lookup, and the customer may no longer be
        // found; either way no sheet opens.
        if (!self || !customer) return;
        MessageSheet::show(self, self->m_container, *customer, item.debt);
    });
}

// Only the customer is passed on, not the debt of this row, so the form opens for the customer as
// a whole.
void RemindersScreen::payment(int row) {
    if (row < 0 || row >= m_model->rowCount() || m_model->isHeader(row)) return;
    PaymentFormSheet::show(this, m_container, {.customerId = m_model->item(row).debt.customerId});
}

// Turns a row number into an entry at the time of the call; the menus skip this step and call
// extendItem() with the copy they hold.
void RemindersScreen::extend(int row, int days) {
    if (row < 0 || row >= m_model->rowCount() || m_model->isHeader(row)) return;
    extendItem(m_model->item(row), days);
}

// The work is left to the controller, and without one nothing happens. The message names the date
// that extendDue() returned, not one worked out here, so it shows what the write reported.
void RemindersScreen::extendItem(const DueDebt& item, int days) {
    auto controller = m_container.read(remindersControllerProvider);
    if (!controller) return;
    runWrite<QDate>(this, [controller, item, days] { return controller->extendDue(item, days); },
                    [this](QDate due) { AppSnackbar::success(this, t::newDueDate().arg(AppDate::day(due, activeLocaleTag()))); });
}

}  // namespace borvik

#include "moc_reminders_screen.cpp"
