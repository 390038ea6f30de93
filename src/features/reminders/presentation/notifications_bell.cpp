/*
 * Paints the bell with its count badge and builds the notifications page that a press opens. Both
 * follow notificationItemsProvider and lostEditsProvider: the bell recomputes its badge when
 * either changes, while the page draws two halves apart. The lost notes are merged into a lasting
 * model by renderLost(), and the other blocks are torn down and rebuilt by render(). The halves
 * meet only in the empty state, which needs both to be read and empty, so renderLost() calls
 * render() when that answer flips. At construction renderLost() has to run first, because render()
 * relies on the flags it sets.
 */
#include "features/reminders/presentation/notifications_bell.h"

#include "core/router/app_navigator.h"
#include "core/router/app_router.h"
#include "core/router/router_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_extensions.h"
#include "features/ledger/presentation/debt_detail_sheet.h"
#include "features/reminders/bell_links.h"
#include "features/reminders/notifications_items.h"
#include "features/reminders/reminder_labels.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/reports_texts.h"
#include "l10n/texts/sync_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/lost_edit_view.h"
#include "features/reminders/presentation/lost_notes_list.h"
#include "shared/widgets/record_kind.h"
#include "shared/widgets/write_report.h"
#include "features/ledger/lost_edit_providers.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/status_chip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace borvik {

namespace t = texts::reminders;

namespace {

// Limits the rows drawn, not the number in the section's header; the rest are reached through the
// header's link.
constexpr int kRowsPerSection = 10;

}  // namespace

// Empty texts, a null chip and an empty `tap` each leave their part out instead of holding a blank
// place. The chip comes without a parent and is adopted by the trailing widget here. The avatar is
// made from the title, so callers pass a name there.
FrameTile* attentionRow(const QString& title, const QString& subtitle, const QString& amount, QWidget* chip,
                        std::function<void()> tap, QWidget* parent) {
    auto* tile = new FrameTile(std::nullopt, title, parent);
    tile->setLeading(new CustomerAvatar(title, 18, tile));
    if (!subtitle.isEmpty()) tile->setSubtitle(subtitle);
    auto* trailing = new QWidget(tile);
    auto* h = new QHBoxLayout(trailing);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    if (chip) {
        chip->setParent(trailing);
        h->addWidget(chip);
    }
    if (!amount.isEmpty()) h->addWidget(makeLabel(amount, "titleSmall", trailing));
    tile->setTrailing(trailing);
    if (tap) tile->setAction(std::move(tap));
    return tile;
}

namespace {

// A special day's avatar: its photo, else a cake for a birthday and a star
// for any other day, on the primary container colour.
QLabel* bellEventAvatar(const PersonalItem& item, const QImage& photo, const ThemeData& theme) {
    // The size in logical pixels. The pixmap holds 72 by 72 real ones at a ratio of 2, so all the
    // painting below still counts from 0 to 36.
    constexpr int kSize = 36;
    QPixmap avatar(kSize * 2, kSize * 2);
    avatar.setDevicePixelRatio(2.0);
    avatar.fill(Qt::transparent);
    QPainter painter(&avatar);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, kSize, kSize));
    if (!photo.isNull()) {
        // The clip has to be set before the image is drawn, since the scaled photo reaches past
        // the circle.
        painter.setClipPath(circle);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaled to cover the square, then centred: a 400 by 200 photo becomes 72 by 36 and is
        // drawn from x = (36 - 72) / 2 = -18, so its middle shows and both sides are cut equally.
        const QSizeF fitted = QSizeF(photo.size()).scaled(QSizeF(kSize, kSize), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(QPointF((kSize - fitted.width()) / 2, (kSize - fitted.height()) / 2), fitted), photo);
    } else {
        painter.fillPath(circle, theme.colors.primaryContainer);
        const QColor ink = theme.colors.onPrimaryContainer;
        if (item.status == QLatin1String("birthday")) {
            // 8 on each side of a 20 wide icon fills the 36 and centres it.
            painter.drawPixmap(QRect(8, 8, 20, 20), frameIconPixmap(FrameIcon::cake, 20, ink));
        } else {
            // A five-pointed star.
            QPolygonF star;
            const QPointF centre(kSize / 2.0, kSize / 2.0 + 0.5);
            for (int i = 0; i < 10; ++i) {
                // Ten points, 36 degrees apart, switch between the outer radius 9 and the inner
                // 3.8. The first angle is -90 degrees, which points up because y grows downwards:
                // point 0 lands at (18, 9.5).
                const double radius = i % 2 == 0 ? 9.0 : 3.8;
                const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
                star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(ink);
            painter.drawPolygon(star);
        }
    }
    // Ended by hand so that the label is given a finished pixmap, not one with a painter still
    // active on it.
    painter.end();
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("eventAvatar"));
    label->setFixedSize(kSize, kSize);
    label->setPixmap(avatar);
    return label;
}

}  // namespace

// The row is made without a tap and given one afterwards, because the tap needs the row itself as
// the sheet's anchor. Only the debt's id is copied into it, so the tap doesn't depend on `item`
// living on; the container is held by reference and has to outlive the row.
FrameTile* dueItemRow(ProviderContainer& container, const DueDebt& item, const QDate& today, QWidget* parent) {
    // Days past due: so overdue items show how late they are, today's "due
    // today" and later ones the days to go.
    const int overdueDays = int(-item.daysUntilDue(today).value_or(0));
    // The sign is turned round for the chip: a debt due three days ago has -3 days to go and gives
    // 3, one due in two days gives -2. A debt without a number of days counts as 0, the same as
    // one due today.
    auto* row = attentionRow(item.customerName, {}, Money::format(item.amount()), new OverdueChip(overdueDays), {}, parent);
    row->setAction([row, &container, id = item.debt.id] { DebtDetailSheet::show(row, container, id); });
    return row;
}

NotificationsBell::NotificationsBell(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), m_container(container) {
    setObjectName(QStringLiteral("notificationsBell"));
    // At the end of an app bar, the badge over the bell's top end corner.
    setIconSize(QSize(22, 22));
    setFixedSize(40, 40);
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QToolButton::clicked, this, [this] { NotificationsScreen::open(this, m_container); });
    // The icon is a picture with the theme's colour already in it, so a new theme needs a new icon
    // and not just a repaint.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &NotificationsBell::refresh);
    m_container.listen(notificationItemsProvider, this, [this] { refresh(); });
    m_container.listen(lostEditsProvider, this, [this] { refresh(); });
    refresh();
}

// The one place that sets m_badge, which paintEvent() then draws without reading the count again.
// Changes of items, notes, theme and language all come through here, so the badge, icon and names
// stay in step.
void NotificationsBell::refresh() {
    const qint64 count = bellCount(m_container);
    m_badge = bellBadgeText(count);
    const ColorScheme& c = AppTheme::current().colors;
    // The empty bell while nothing waits, the ringing one otherwise.
    if (count < 1) {
        setIcon(QIcon(frameIconPixmap(FrameIcon::bell, 20, c.onSurfaceVariant)));
    } else {
        setIcon(appIconOf(AppIcon::notificationsActive, c.onSurfaceVariant));
    }
    setToolTip(t::notifications());
    // The badge is only painted, so a screen reader would miss it; the count is added to the name
    // instead, as " (3)" for a badge of 3.
    setAccessibleName(m_badge.isEmpty() ? t::notifications() : t::notifications() + QStringLiteral(" (") + m_badge + u')');
    // A count going from 3 to 4 changes no property that is sure to repaint the button, so the
    // repaint is asked for.
    update();
}

void NotificationsBell::changeEvent(QEvent* event) {
    // The tooltip and the accessible name are stored as translated text and have to be set again
    // in the new language.
    if (event->type() == QEvent::LanguageChange) refresh();
    QToolButton::changeEvent(event);
}

void NotificationsBell::paintEvent(QPaintEvent* event) {
    // The button paints itself first so that the badge lies over the icon.
    QToolButton::paintEvent(event);
    if (m_badge.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& c = AppTheme::current().colors;
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    // The badge grows with its text but is never narrower than it is high: a text 5 wide gives 15,
    // one 12 wide gives 19. It is laid from the right edge, so on the 40 wide button the second
    // starts at x = 21 and grows towards the left.
    const int w = std::max(15, QFontMetrics(font).horizontalAdvance(m_badge) + 7);
    const QRectF badge(width() - w, 0, w, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(c.error);
    // A radius of 8 is more than half the height of 15, so the ends come out fully round.
    p.drawRoundedRect(badge, 8, 8);
    p.setPen(c.onError);
    p.drawText(badge, Qt::AlignCenter, m_badge);
}

void NotificationsScreen::open(QWidget* anchor, ProviderContainer& container) {
    pushTitledPage(anchor, QStringLiteral("notificationsScreen"), t::notifications(), new NotificationsScreen(container));
}

NotificationsScreen::NotificationsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("notificationsBody"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(16, 8, 16, 24);
    m_column->setSpacing(4);
    // Makes one block's widget and stores its layout in the member passed by reference. Both
    // columns therefore have to be set through this before anything is added to them.
    const auto block = [content](QVBoxLayout*& column) {
        auto* widget = new QWidget(content);
        column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        return widget;
    };
    m_lostBlock = block(m_lostColumn);
    m_lostBlock->setObjectName(QStringLiteral("lostEditsBlock"));
    // Hidden until renderLost() finds notes, so that no header stands over an empty list.
    m_lostBlock->hide();
    {
        // The block's header, the notes' list and, below it, "Show all" while some are left out.
        auto* header = new QWidget(m_lostBlock);
        auto* h = new QHBoxLayout(header);
        h->setContentsMargins(0, 12, 0, 4);
        QLabel* label = makeLabel(texts::sync::lostBlock(), "titleSmall", header);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::current().colors.error.name()));
        h->addWidget(label, 1);
        m_lostColumn->addWidget(header);
        m_lostModel = new LostNotesModel(this);
        m_lostList = new LostNotesView(
            m_lostModel, [this](const LostEdit& edit, LostNoteAction action) { runLost(edit, action); }, m_lostBlock);
        m_lostColumn->addWidget(m_lostList);
        auto* showAll = new AppButton(texts::reports::showAll(), m_lostBlock);
        showAll->setObjectName(QStringLiteral("showAllLost"));
        showAll->setVariant(AppButton::Variant::text);
        // The press only sets the flag. The button itself goes in renderLost(), once the page
        // lists as many notes as its total.
        showAll->setAction([this] { m_container.read(lostEditsShowAllProvider)->setState(true); });
        m_lostColumn->addWidget(showAll, 0, Qt::AlignLeft);
        m_showAllLost = showAll;
    }
    m_column->addWidget(m_lostBlock);
    m_column->addWidget(block(m_othersColumn));
    // Takes up the spare height, so a short page keeps its blocks at the top.
    m_column->addStretch(1);
    layout->addWidget(makeScrollBody(content, this));
    m_container.listen(notificationItemsProvider, this, [this] { render(); });
    m_container.listen(lostEditsProvider, this, [this] { renderLost(); });
    // In this order the first render() already knows whether the notes are read. m_drawnEmpty is
    // still unset during renderLost(), so that call doesn't draw the other blocks a first time.
    renderLost();
    render();
}

void NotificationsScreen::goTo(const QString& routeName) {
    // The router is read before the pop: the pop may take this screen away, and after it no member
    // is touched.
    auto router = m_container.read(routerProvider);
    if (AppNavigator* navigator = AppNavigator::of(this)) navigator->pop(parentWidget());
    if (router) router->goNamed(routeName);
}

void NotificationsScreen::runLost(const LostEdit& edit, LostNoteAction action) {
    auto controller = m_container.read(lostEditsControllerProvider);
    if (!controller) return;
    // Copied, like `edit` in the reapply below, because the write can run after the row that held
    // the note is gone.
    const QString id = edit.id;
    if (action == LostNoteAction::dismiss) {
        runWrite<void>(this, [controller, id] { return controller->dismiss(id); }, [] {});
        return;
    }
    const QString values = lostValuesText(edit, AppL10n::of().kind(), activeLocaleTag());
    // Unlike a dismissal, reapplying is not started here: the person is shown the values first,
    // and the write is handed over as a callback. A deletion is marked as such for the question.
    askToReapply(this, values, [controller, edit] { return controller->reapply(edit); }, edit.isDeletion());
}

void NotificationsScreen::renderLost() {
    const auto lost = m_container.read(lostEditsProvider)->state().value();
    // Tells a list that was read and is empty from one not read yet. Both give an empty page
    // below, but only the first may lead to "All good".
    m_lostKnown = lost.has_value();
    const LostEditPage page = lost.value_or(LostEditPage());
    // The block is shown before its rows come: a list shown with rows lays
    // them out at once, at the width it has before the page makes room for
    // their height. A long list joins in slices over the next turns of the
    // event loop.
    m_lostBlock->setVisible(!page.edits.isEmpty());
    // "Show all" goes once every note is listed; the keyboard on it would
    // fall to the window's first stop, far from where the person was reading:
    // it goes on from the last note the page showed before.
    const bool showAllHadFocus = m_showAllLost->hasFocus();
    // Taken, like the focus above, before the button hides and the model changes; afterwards
    // neither could be told any more.
    const int shownBefore = m_lostModel->rowCount();
    // With 12 notes in all and 5 listed the button stays; with 12 of 12 it goes.
    m_showAllLost->setVisible(page.total > page.edits.size());
    // The rows the page can show join now, the rest a turn later: the first
    // frame waits only for the rows it shows.
    m_lostModel->follow(page.edits, m_lostList->rowsInSight());
    // Rows count from 0, so after 5 shown rows the focus goes to row 4. The smaller of the two
    // counts keeps it inside the list when that has become shorter. isHidden() asks about the
    // button itself, whether or not the page is on screen.
    if (showAllHadFocus && m_showAllLost->isHidden()) m_lostList->focusRow(std::min(shownBefore, m_lostModel->rowCount()) - 1);
    // Has to be set before nothingToShow() is asked below, which reads it.
    m_anyLost = !page.edits.isEmpty();
    // The other blocks hang on the notes only for the empty state: they are
    // drawn again only when it comes or goes.
    if (m_drawnEmpty && *m_drawnEmpty != nothingToShow()) render();
}

bool NotificationsScreen::nothingToShow() const {
    // Not while the notes or the other lists are still being read: "All good" is said only of what is known.
    const NotificationItems& items = *m_container.read(notificationItemsProvider);
    // False means either that something is there or that something is still unread, so a caller
    // can't take it as "there are items".
    return m_lostKnown && !m_anyLost && items.known && items.isEmpty();
}

void NotificationsScreen::render() {
    // takeAt() gives back only the layout's item, so the widget and the item are freed separately.
    // The widgets go by deleteLater(), which keeps a row alive until its own handlers have
    // returned, should one of them have led here.
    while (QLayoutItem* item = m_othersColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    const NotificationItems& items = *m_container.read(notificationItemsProvider);
    // Stored before the early return, so that renderLost() compares with what is really drawn,
    // also when that is a blank column.
    m_drawnEmpty = nothingToShow();
    if (items.isEmpty()) {
        // No items but notes above, or lists still being read: the column stays blank and no "All
        // good" is shown.
        if (*m_drawnEmpty) {
            m_othersColumn->addWidget(
                new EmptyState(AppIcon::notificationsActive, t::allGood(), t::allGoodMessage()));
        }
        return;
    }
    const L10nKind kind = AppL10n::of().kind();
    const ThemeData& theme = AppTheme::current();
    const QString som = texts::shared::currencySuffix.in(kind);
    // The widget block() made for this column; rows get it as their parent from the start.
    QWidget* column = m_othersColumn->parentWidget();

    // A block's header: its title and, when it leads somewhere, "All".
    const auto header = [&](const QString& title, const QColor& color, std::function<void()> all) {
        auto* row = new QWidget(column);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 12, 0, 4);
        QLabel* label = makeLabel(title, "titleSmall", row);
        // An invalid colour stands for "none given" and leaves the label in its usual one.
        if (color.isValid()) label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        h->addWidget(label, 1);
        if (all) {
            auto* link = new AppButton(t::all(), row);
            link->setVariant(AppButton::Variant::text);
            link->setAction(std::move(all));
            h->addWidget(link);
        }
        m_othersColumn->addWidget(row);
    };
    const auto line = [&](const QString& title, const QString& subtitle, const QString& amount, QWidget* chip,
                          std::function<void()> tap) {
        m_othersColumn->addWidget(attentionRow(title, subtitle, amount, chip, std::move(tap), column));
    };

    const QString locale = activeLocaleTag();
    // "All" opens the list over this screen; none when nobody gives one.
    const auto openOver = [this](const std::function<void(QWidget*, ProviderContainer&)>& open) {
        // An empty function converts to false, and header() then leaves the link out. `open` is
        // copied into the tap, which outlives this call.
        return open ? std::function<void()>([this, open] { open(this, m_container); }) : std::function<void()>();
    };
    if (!items.dueEvents.isEmpty()) {
        const auto events = m_container.read(bellEventLinksProvider);
        header(t::eventsBlock(), {}, openOver(events->openAll));
        for (const auto& [event, day] : items.dueEvents) {
            auto* row = new FrameTile(std::nullopt, event.title, column);
            row->setSubtitle(AppDate::dayHeader(day, kind, locale));
            QImage photo;
            if (events->photo) {
                // Drawn again once the photo arrives; the listener goes with the row.
                QPointer<NotificationsScreen> self(this);
                // A null image for now is fine: the row shows the cake or the star until the photo
                // comes.
                photo = events->photo(m_container, event.id, row, [self] {
                    // Queued because render() throws away the very row this listener belongs to,
                    // so the listener has to return first. `self` is checked on the photo's
                    // arrival and again when the queued call runs, as the page may be closed in
                    // between.
                    if (self) QMetaObject::invokeMethod(self, [self] { if (self) self->render(); }, Qt::QueuedConnection);
                });
            }
            row->setLeading(bellEventAvatar(event, photo, theme));
            m_othersColumn->addWidget(row);
        }
    }
    if (!items.dueBorrowings.isEmpty() || !items.cameBack.isEmpty()) {
        // The money the owner must repay is the taken side of the debts screen.
        const auto openTaken = [this] {
            // The side is set before leaving, while this screen is still there to reach the
            // container.
            m_container.read(debtSideProvider)->setState(DebtSide::taken);
            goTo(QStringLiteral("debts"));
        };
        header(t::borrowingsBlock(), {}, openTaken);
        // Seen there, where the borrowing says so, and gone from here then.
        for (const Borrowing& b : items.cameBack) {
            // Each borrowing listed in cameBack must have cameBackFor set, since it is
            // dereferenced here.
            const QString back = texts::personal::cameBack().arg(Money::formatWithSuffix(*b.cameBackFor, som));
            line(b.lenderName, back, Money::formatWithSuffix(b.left(), som), nullptr, openTaken);
        }
        for (const Borrowing& b : items.dueBorrowings) {
            // Without a due date the text is empty, and attentionRow() leaves the second line out.
            // These rows have no tap of their own; the block's header leads to the debts.
            const QString due = b.dueDate ? AppDate::day(*b.dueDate, locale) : QString();
            line(b.lenderName, due, Money::formatWithSuffix(b.rest(), som), nullptr, {});
        }
    }
    if (!items.dueBills.isEmpty()) {
        const auto bills = m_container.read(bellBillLinksProvider);
        header(t::billsBlock(), {}, openOver(bills->openAll));
        for (const ScheduledPaymentView& bill : items.dueBills) {
            // A row builder from the links takes precedence; without one the bill gets a plain
            // line that can't be tapped.
            if (bills->row) {
                m_othersColumn->addWidget(bills->row(m_container, bill, column));
                continue;
            }
            const QString amount = Money::formatWithSuffix(
                bill.payment.amount, bill.payment.isDollar() ? t::dollarSuffix.in(kind) : som);
            line(bill.payment.title, AppDate::day(bill.payment.dueDate, locale), amount, nullptr, {});
        }
    }
    // Read once, so that all the rows of one drawing count their days from the same date, even
    // around midnight.
    const QDate today = Clock::today();
    for (const ReminderSection& section : items.dueSections) {
        // Only the overdue section is coloured; the others pass an invalid colour, which header()
        // ignores.
        const QColor color = section.group == ReminderGroup::overdue ? theme.colors.error : QColor();
        header(reminderGroupName(section.group, kind) + QStringLiteral(" · ") + QString::number(section.count()),
               color, [this] { goTo(QStringLiteral("reminders")); });
        // Stops at whichever comes first: 25 items give 10 rows, 4 items give 4.
        for (qsizetype i = 0; i < section.items.size() && i < kRowsPerSection; ++i) {
            m_othersColumn->addWidget(dueItemRow(m_container, section.items[i], today, column));
        }
    }
}

}  // namespace borvik

#include "moc_notifications_bell.cpp"
