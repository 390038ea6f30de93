/*
 * Shows the shop dashboard, whose contents are rebuilt whenever a watched provider, the language,
 * the theme or the money format changes. The constructor sets up the bar and the scroll area once;
 * after that, render() reads the provider states afresh and picks the error, loading, empty or
 * content view. Static helpers reduce bills and dated items to card figures, the cards paint
 * themselves, and layoutCards() places them in two or four columns. The key of the focused control
 * is carried across rebuilds, so the keyboard can return to its replacement.
 */
#include "features/home/presentation/home_screen.h"

#include "features/ledger/ledger_extensions.h"

#include "core/router/app_router.h"
#include "features/auth/session_providers.h"
#include "features/calendar/presentation/calendar_screen.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "features/reminders/reminder_sources.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/breakpoints.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/reminders/presentation/expected_payments.h"
#include "features/reminders/presentation/notifications_bell.h"
#include "features/sync/presentation/sync_widgets.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/home_texts.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shell_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

namespace borvik {

namespace h = texts::home;

namespace {

// The cards' own colours, the same in both themes.
const QColor kOwedRed(0xDC, 0x26, 0x26);
const QColor kPaidGreen(0x16, 0xA3, 0x4A);
const QColor kOverdueRed(0xB9, 0x1C, 0x1C);
// The bills card is orange until one of its bills is overdue, then takes the red above.
const QColor kDueOrange(0xEA, 0x58, 0x0C);
const QColor kComingPink(0xDB, 0x27, 0x77);

QWidget* sectionTitle(const QString& title, QWidget* parent) {
    auto* label = makeLabel(title, "titleMedium", parent);
    // These margins add to the 12 px spacing of the content column, which leaves 24 px above the
    // title and 16 px below it.
    label->setContentsMargins(0, 12, 0, 4);
    return label;
}

// A row of the top debtors or the recent activity: avatar or badge, name,
// an optional second line, the amount at the end.
QPushButton* entryRow(QWidget* leading, const QString& name, const QString& second, QLabel* amount, QWidget* parent) {
    auto* row = new QPushButton(parent);
    row->setProperty("variant", QStringLiteral("text"));
    // A QPushButton sizes itself from its own text and icon, not from a layout placed inside it,
    // so the row needs an explicit height.
    row->setMinimumHeight(56);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(12);
    // The row takes over the leading widget, and the amount further down, so both are deleted with
    // it.
    leading->setParent(row);
    // Mouse events pass through the children, so the button itself is the target wherever on the
    // row the pointer is.
    leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(leading);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = makeLabel(name, "bodyLarge", row);
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(title);
    if (!second.isEmpty()) {
        auto* sub = makeLabel(second, "bodySmall", row);
        sub->setProperty("tone", QStringLiteral("variant"));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
    }
    line->addLayout(texts, 1);
    amount->setParent(row);
    amount->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(amount);
    return row;
}

// The radius is half the fixed 36 px side, which makes the label a circle. It is returned without
// a parent, and entryRow() adopts it.
QLabel* badge(AppIcon icon, const QColor& fill, const QColor& ink) {
    auto* label = new QLabel;
    label->setFixedSize(36, 36);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(appIconPixmap(icon, 20, ink, 2.0));
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(fill.name()));
    return label;
}

}  // namespace

// Nothing is sorted here: the subtitle names whichever bill comes first in the list, while the
// overdue flag looks at them all. With three bills of which only the second is overdue, the count
// is 3, the flag is set and the text is still that of the first.
HomeScreen::BillsCard HomeScreen::billsCard(const QList<ScheduledPaymentView>& upcoming, const QDateTime& now) {
    BillsCard card;
    card.count = int(upcoming.size());
    for (const ScheduledPaymentView& view : upcoming) card.anyOverdue = card.anyOverdue || view.payment.isOverdue(now);
    card.subtitle = upcoming.isEmpty() ? h::noBillsSoon()
                                       : upcoming.first().payment.title + QStringLiteral(" · ") +
                                             AppDate::dayShort(upcoming.first().payment.dueDate, activeLocaleTag());
    return card;
}

// Keeps the events whose next day falls inside the window, sorts them by that day and names the
// earliest. With `now` on 10 March the last day is the 17th: an event on the 17th is counted, one
// on the 18th is not.
HomeScreen::ComingCard HomeScreen::comingCard(const QList<PersonalItem>& items, const QDateTime& now) {
    // An event whose next day is at most a week away (today + 7 counts).
    const QDate last = now.date().addDays(7);
    QList<QPair<QDate, QString>> coming;
    for (const PersonalItem& item : items) {
        if (!item.isEvent()) continue;
        // An event with no next occurrence gives an empty optional and is passed over.
        const std::optional<QDate> next = item.nextOccurrence(now);
        if (next && *next <= last) coming.append({*next, item.title});
    }
    // A stable sort keeps events of the same day in the order they came in, so the one named on
    // the card does not depend on the sort.
    std::stable_sort(coming.begin(), coming.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ComingCard card;
    card.count = int(coming.size());
    card.subtitle = coming.isEmpty() ? h::noSpecialDates()
                                     : coming.first().second + QStringLiteral(" · ") +
                                           AppDate::dayShort(coming.first().first, activeLocaleTag());
    return card;
}

bool HomeScreen::isEmptyDashboard(const DashboardData& data) {
    // A shop with customers but no debt yet is not empty: "No customers yet"
    // would contradict the customers list.
    return !data.hasCustomers && data.summary.totalDebt == 0 && data.summary.todayPaid == 0 && data.recent.isEmpty();
}

SummaryCard::SummaryCard(const QString& title, const QString& figure, const QString& third, const QColor& color,
                         QWidget* parent)
    : QPushButton(parent), m_title(title), m_figure(figure), m_third(third), m_color(color) {
    setCursor(Qt::PointingHandCursor);
    // The texts are painted rather than set on the button, so the accessible name is what tells a
    // screen reader what the card says.
    setAccessibleName(title + u' ' + figure);
    // The height goes in the style sheet too: the theme's button rule sets a
    // smaller minimum when the sheet is applied, which would cut the figure.
    setMinimumHeight(92);
    // A wrapped third line makes the card taller (heightForWidth).
    QSizePolicy policy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; min-height: 92px; }"));
}

namespace {

// Has to agree with the 92 px in the constructor's minimum height and style sheet.
constexpr int kCardHeight = 92;
// Has to agree with the side padding in paintEvent(): the third line is measured at this width and
// drawn at that one, and a difference could wrap it into more lines than the card has room for.
constexpr int kCardPadX = 14;

// Measures the third line with the same font, alignment and wrapping that paintEvent() draws with.
// The 1000 px height only leaves room to wrap, and the width is kept at 1 or more because a card
// narrower than its padding would give a negative one.
QRect thirdTextRect(const QString& text, int innerWidth) {
    const QFont small = AppTheme::current().textStyle(TextStyleRole::labelSmall).font();
    return QFontMetrics(small).boundingRect(QRect(0, 0, std::max(innerWidth, 1), 1000),
                                            Qt::AlignLeft | Qt::TextWordWrap, text);
}

}  // namespace

int SummaryCard::heightForWidth(int width) const {
    if (m_third.isEmpty()) return kCardHeight;
    // Padding, title and figure take 78 px above and below the third line.
    const int needed = thirdTextRect(m_third, width - 2 * kCardPadX).height();
    // The 78 px are the 12 px top padding, the 56 px down to the third line and the 10 px bottom
    // padding of paintEvent(). A text 14 px high just fits the standard 92; one of 30 px makes the
    // card 108.
    return std::max(kCardHeight, 78 + needed);
}

QSize SummaryCard::minimumSizeHint() const {
    // The width is that of a button without text, so a long figure does not force the card wider;
    // paintEvent() shrinks the figure instead.
    return {QPushButton::minimumSizeHint().width(), kCardHeight};
}

void SummaryCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    fill.setAlphaF(underMouse() ? 0.16f : 0.10f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(m_color, 2));
        painter.drawPath(shape);
    }
    const ThemeData& theme = AppTheme::current();
    // The parts sit at fixed offsets inside this rectangle: the title from 0 to 20, the figure
    // from 24 to 54, the third line from 56. Moving any of them means changing the 78 in
    // heightForWidth() too.
    const QRect inner = rect().adjusted(14, 12, -14, -10);
    painter.setPen(theme.colors.onSurface);
    QFont titleFont = theme.textStyle(TextStyleRole::labelLarge).font();
    painter.setFont(titleFont);
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(titleFont).elidedText(m_title, Qt::ElideRight, inner.width()));
    QFont figureFont = theme.textStyle(TextStyleRole::titleLarge).font();
    figureFont.setWeight(QFont::Bold);
    // The figure shrinks to fit its card.
    while (QFontMetrics(figureFont).horizontalAdvance(m_figure) > inner.width() && figureFont.pixelSize() > 11) {
        // Goes down a pixel at a time and stops at 11. This relies on a font sized in pixels: for
        // one sized in points pixelSize() is -1, and the loop would end at once.
        figureFont.setPixelSize(figureFont.pixelSize() - 1);
    }
    painter.setFont(figureFont);
    painter.setPen(m_color);
    painter.drawText(QRect(inner.left(), inner.top() + 24, inner.width(), 30), Qt::AlignLeft | Qt::AlignVCenter,
                     m_figure);
    if (!m_third.isEmpty()) {
        QFont small = theme.textStyle(TextStyleRole::labelSmall).font();
        painter.setFont(small);
        painter.setPen(theme.colors.onSurfaceVariant);
        // Wrapped rather than cut: the card is as tall as the lines need.
        const QRect lines(inner.left(), inner.top() + 56, inner.width(), std::max(16, inner.bottom() - inner.top() - 55));
        // QRect::bottom() is one less than top plus height, hence 55 and not 56 in the height
        // above. A 108 px card has 86 px inside the padding and leaves 30 px here, exactly what
        // heightForWidth() allowed for; a 92 px card leaves 14, raised to 16.
        painter.drawText(lines, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_third);
    }
}

HomeScreen::HomeScreen(ProviderContainer& container, AppRouter* router, QWidget* parent)
    : QWidget(parent), m_container(container), m_router(router) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("homeScreen"));
    m_bar = new AppBar(this);
    m_bar->addAction(new SyncIndicator(container));
    m_bar->addAction(new NotificationsBell(container));
    layout->addWidget(m_bar);

    m_dashboard = new QWidget;
    m_content = new QVBoxLayout(m_dashboard);
    m_content->setContentsMargins(16, 12, 16, 24);
    m_content->setSpacing(12);
    // The area switches between content, loading, error and empty views, while m_dashboard stays
    // the same widget throughout; render() only replaces what is in its layout.
    m_area = new AsyncArea(makeScrollBody(m_dashboard, this), this);
    layout->addWidget(m_area, 1);

    m_container.listen(dashboardProvider, this, [this] { render(); });
    m_container.listen(currentSessionProvider, this, [this] { renderTitle(); });
    m_container.listen(isOwnerProvider, this, [this] { render(); });
    m_container.listen(upcomingPaymentsProvider, this, [this] { render(); });
    m_container.listen(datedItemsProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, [this] {
        renderTitle();
        render();
    });
    // Colours are written into style sheets and pixmaps while the page is built, so a new theme
    // needs a rebuild and not just a repaint.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &HomeScreen::render);
    // Every figure follows "Always with tiyin" the moment it is switched.
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &HomeScreen::render);
    // The first drawing does not wait for a change, since the providers may already hold values.
    renderTitle();
    render();
}

void HomeScreen::renderTitle() {
    const auto session = m_container.read(currentSessionProvider);
    // Without a session there is no shop to name, so the product name stands in the bar.
    m_bar->setTitle(session->has_value() ? (*session)->shop.name : texts::shell::productName());
}

void HomeScreen::go(const QString& routeName) {
    // The pointer is null when no router was given and also once the router has been deleted; a
    // tap then does nothing.
    if (m_router) m_router->goNamed(routeName);
}

// The focus key is saved before any of the early returns, because the error, loading and empty
// views also take the focused control off the screen.
void HomeScreen::render() {
    // The page is rebuilt from the value: a few dozen widgets at most. The
    // control that has the keyboard is found again by its key afterwards, also
    // across a loading state in between; meanwhile the page itself holds the
    // keyboard, so it does not go with a widget that is deleted or hidden.
    if (QWidget* focused = window()->focusWidget(); focused && m_dashboard->isAncestorOf(focused)) {
        const QString key = focused->property("focusKey").toString();
        if (!key.isEmpty()) {
            m_focusKey = key;
            // Focus on the page itself doubles as a marker: the end of this function hands the
            // keyboard on only if it is still here or nowhere.
            setFocus(Qt::OtherFocusReason);
        }
    }
    const auto& state = m_container.read(dashboardProvider)->state();
    // An error replaces the page only when there is no earlier value. After a failed refresh the
    // last known figures stay on screen.
    if (state.hasError() && !state.hasValue()) return m_area->showError(state.error());
    if (!state.hasValue()) return m_area->showLoading();
    const DashboardData& data = *state.value();
    const bool owner = *m_container.read(isOwnerProvider);
    // "New customer" opens the form, as the button of the same name on the
    // dashboard does.
    const auto firstSteps = [this] {
        // Makes a new widget on each call, without a parent; the area or the content layout that
        // receives it takes it over.
        return new EmptyState(AppIcon::wallet, h::noCustomersYet(), h::startHint(), h::newCustomer(),
                              [this] { CustomerFormSheet::show(this, m_container); });
    };
    const bool noLedger = isEmptyDashboard(data);
    // Only a non-owner stops here. The previous widgets then stay in m_dashboard, unseen, until a
    // later rebuild gets past this point.
    if (noLedger && !owner) return m_area->showEmpty(firstSteps());

    // Deleted later, and unkeyed now: the keyboard goes back to a new control.
    const auto drop = [](QWidget* widget) {
        if (!widget) return;
        // Widgets waiting for deletion are still found by findChildren(). With their keys left on,
        // the search at the end could give the keyboard to a control that is about to vanish.
        widget->setProperty("focusKey", QVariant());
        for (QWidget* child : widget->findChildren<QWidget*>()) child->setProperty("focusKey", QVariant());
        // A rebuild can start while one of these widgets is still handling its own click, so it
        // must not be deleted on the spot.
        widget->deleteLater();
    };
    while (QLayoutItem* item = m_content->takeAt(0)) {
        drop(item->widget());
        // The quick actions are a bare layout whose buttons are children of m_dashboard, so they
        // have to be dropped one by one. Only this one level is walked: a layout nested deeper
        // would leave its widgets behind.
        if (item->layout()) {
            while (QLayoutItem* inner = item->layout()->takeAt(0)) {
                drop(inner->widget());
                delete inner;
            }
        }
        // Deleting the item frees a spacer or a nested layout, but not the widget of a widget
        // item, which is why drop() comes first.
        delete item;
    }
    // The old pointers are about to die, and the list's size numbers the new keys, so it has to
    // start from zero again.
    m_cards.clear();
    const AppL10n& l10n = AppL10n::of();
    const ThemeData& theme = AppTheme::current();
    const DashboardSummary& s = data.summary;

    auto card = [this](const QString& title, const QString& figure, const QString& third, const QColor& color,
                       std::function<void()> tap) {
        auto* c = new SummaryCard(title, figure, third, color, m_dashboard);
        // Cards are keyed by position: the total owed is card0, and the bills card is card4 when
        // the four ledger cards come before it.
        c->setProperty("focusKey", QStringLiteral("card%1").arg(m_cards.size()));
        connect(c, &QPushButton::clicked, this, tap);
        m_cards.append(c);
    };
    if (!noLedger) {
        card(h::totalOwed(), Money::format(s.totalDebt), {}, kOwedRed, [this] { go(QStringLiteral("debts")); });
        card(h::debtors(), groupedCount(s.debtorCount), {}, theme.colors.primary,
             [this] { go(QStringLiteral("customers")); });
        card(h::todaysPayments(), Money::format(s.todayPaid), {}, kPaidGreen,
             [this] { go(QStringLiteral("payments")); });
        card(h::overdue(), Money::format(s.overdueTotal),
             s.overdueCount >= 1 ? countLabel(s.overdueCount, l10n) : QString(), kOverdueRed,
             [this] { go(QStringLiteral("reminders")); });
    }
    if (owner) {
        // Loading or failed, the bills count with what they last held.
        const BillsCard bills = billsCard(m_container.read(upcomingPaymentsProvider)->state().valueOr({}),
                                          Clock::nowUtc());
        card(h::utilityBills(), QString::number(bills.count), bills.subtitle, bills.anyOverdue ? kOverdueRed : kDueOrange,
             [this] { ScheduledPaymentsScreen::open(this, m_container); });
        // Special days are compared by calendar date, so this needs local time. At 22:00 UTC, a
        // shop five hours ahead is already in the next day, and the seven days count from there.
        const ComingCard coming = comingCard(m_container.read(datedItemsProvider)->state().valueOr({}),
                                             Clock::nowUtc().toLocalTime());
        card(h::comingUp(), QString::number(coming.count), coming.subtitle, kComingPink,
             [this] { CalendarScreen::open(this, m_container); });
    }
    auto* grid = new QWidget(m_dashboard);
    m_grid = new QGridLayout(grid);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(12);
    m_content->addWidget(grid);
    // The cards are made as children of m_dashboard and move into the grid widget here, so
    // dropping that widget in the next rebuild deletes them as well.
    layoutCards();
    if (noLedger) {
        // No customer yet: the first steps, under the owner's bills and
        // special days, which do not wait for a first customer.
        m_content->addWidget(firstSteps(), 1);
        m_area->showContent();
        return;
    }

    // This month.
    auto* strip = new QWidget(m_dashboard);
    // The name limits the style rule to the strip itself; without a selector the background and
    // rounded corners would also apply to the labels inside.
    strip->setObjectName(QStringLiteral("monthStrip"));
    strip->setAttribute(Qt::WA_StyledBackground, true);
    strip->setStyleSheet(QStringLiteral("QWidget#monthStrip { background: %1; border-radius: 16px; }")
                             .arg(theme.colors.surfaceContainerHighest.name()));
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(16, 12, 16, 12);
    stripRow->addWidget(makeLabel(h::thisMonth(), "titleSmall", strip), 1);
    // Captures locals by reference, so it must not be kept beyond this call. The small layouts it
    // adds belong to the strip and go with it, so the clean-up above need not walk them.
    auto figure = [&](const QString& label, qint64 amount, const QColor& color) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        auto* small = makeLabel(label, "labelSmall", strip);
        small->setProperty("tone", QStringLiteral("variant"));
        auto* value = makeLabel(Money::format(amount), "titleSmall", strip);
        value->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(color.name()));
        box->addWidget(small);
        box->addWidget(value);
        stripRow->addLayout(box);
        stripRow->addSpacing(16);
    };
    figure(h::given(), s.monthGiven, kOwedRed);
    figure(h::returned(), s.monthReturned, kPaidGreen);
    m_content->addWidget(strip);

    // Quick actions.
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    auto* loan = new AppButton(h::giveLoan(), m_dashboard);
    loan->setAction([this] { DebtFormSheet::show(this, m_container); });
    auto* payment = new AppButton(h::newPayment(), m_dashboard);
    payment->setVariant(AppButton::Variant::outlined);
    payment->setAction([this] { PaymentFormSheet::show(this, m_container); });
    auto* customer = new AppButton(h::newCustomer(), m_dashboard);
    customer->setVariant(AppButton::Variant::outlined);
    customer->setAction([this] { CustomerFormSheet::show(this, m_container); });
    // The key sequences only go into the hint text. Nothing in this function binds them, so a
    // changed shortcut has to be changed here too.
    loan->setToolTip(withKeys(h::giveLoan(), QKeySequence(Qt::CTRL | Qt::Key_D)));
    payment->setToolTip(withKeys(h::newPayment(), QKeySequence(Qt::CTRL | Qt::Key_P)));
    customer->setToolTip(withKeys(h::newCustomer(), QKeySequence(Qt::CTRL | Qt::Key_N)));
    loan->setProperty("focusKey", QStringLiteral("giveLoan"));
    payment->setProperty("focusKey", QStringLiteral("newPayment"));
    customer->setProperty("focusKey", QStringLiteral("newCustomer"));
    actions->addWidget(loan);
    actions->addWidget(payment);
    // The voice button appears only when the provider supplies a function to build it; otherwise
    // the row simply closes up.
    if (const auto& voice = m_container.read(ledgerVoiceEntryProvider)->button) {
        actions->addWidget(voice(m_container, false, m_dashboard));
    }
    actions->addWidget(customer);
    actions->addStretch(1);
    m_content->addLayout(actions);
    m_content->addWidget(new ExpectedPayments(m_container, m_dashboard));

    const BalanceColors ledger = BalanceColors::of(theme);
    if (!data.topDebtors.isEmpty()) {
        m_content->addWidget(sectionTitle(h::topDebtors(), m_dashboard));
        for (const TopDebtor& debtor : data.topDebtors) {
            auto* amount = makeLabel(Money::format(debtor.balance), "titleSmall");
            amount->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(kOwedRed.name()));
            auto* row = entryRow(new CustomerAvatar(debtor.fullName, 18), debtor.fullName, {}, amount, m_dashboard);
            // Copied for the click handler: `debtor` refers into the provider's data, which may
            // have been replaced by the time the row is clicked.
            const QString id = debtor.id;
            const QString name = debtor.fullName;
            // Keyed by customer and not by position, so the keyboard follows the same debtor when
            // the ranking changes.
            row->setProperty("focusKey", QStringLiteral("debtor:") + id);
            connect(row, &QPushButton::clicked, this, [this, id, name] { openCustomerPage(this, m_container, id, name); });
            m_content->addWidget(row);
        }
    }

    m_content->addWidget(sectionTitle(h::recentActivity(), m_dashboard));
    for (const RecentEntry& entry : data.recent) {
        // The sign drives both the text and the colour: a debt of 500 stays 500, a payment of 500
        // becomes -500.
        const qint64 signedAmount = entry.isDebt ? entry.amount : -entry.amount;
        auto* amount = makeLabel(MoneyText::textFor(signedAmount, false, true), "titleSmall");
        amount->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(ledger.balanceColor(signedAmount).name()));
        // A description of nothing but spaces counts as none, and the day is shown instead.
        const QString second = entry.description && !entry.description->trimmed().isEmpty()
                                   ? *entry.description
                                   : AppDate::dayShort(entry.day, activeLocaleTag());
        QLabel* lead = entry.isDebt ? badge(AppIcon::arrowUp, theme.colors.errorContainer, theme.colors.onErrorContainer)
                                    : badge(AppIcon::arrowDown, theme.colors.primaryContainer,
                                            theme.colors.onPrimaryContainer);
        auto* row = entryRow(lead, entry.customerName, second, amount, m_dashboard);
        // A click on these rows does nothing, so Tab passes over them.
        row->setFocusPolicy(Qt::NoFocus);
        m_content->addWidget(row);
    }
    m_content->addStretch(1);
    m_area->showContent();
    if (!m_focusKey.isEmpty()) {
        // Taken and cleared in one step, so a later rebuild does not pull the keyboard back a
        // second time. If the control is gone, such as a debtor no longer listed, the key is
        // simply forgotten.
        const QString key = std::exchange(m_focusKey, QString());
        const QWidget* now = window()->focusWidget();
        for (QWidget* widget : m_dashboard->findChildren<QWidget*>()) {
            // If another control took the keyboard in the meantime, nothing matches and it stays
            // there.
            if ((now && now != this) || widget->property("focusKey").toString() != key) continue;
            widget->show();  // a widget not shown yet cannot take the keyboard
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void HomeScreen::layoutCards() {
    if (!m_grid) return;
    m_columns = Breakpoints::of(window() ? window()->width() : width()) == ScreenSize::mobile ? 2 : 4;
    // Needed when the column count changes, since a card must leave its old cell first. On the
    // call from render() the cards are not in the grid yet and this has no effect.
    for (QPushButton* c : m_cards) m_grid->removeWidget(c);
    // Fills row by row: the sixth card, index 5, lands in row 1, column 1 with four columns and in
    // row 2, column 1 with two.
    for (int i = 0; i < m_cards.size(); ++i) m_grid->addWidget(m_cards[i], i / m_columns, i % m_columns);
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int before = m_columns;
    // Has to be the same rule as in layoutCards(), the only place that updates m_columns. If the
    // two differed, resizes could move the cards again and again or miss a change.
    const int after = Breakpoints::of(window() ? window()->width() : width()) == ScreenSize::mobile ? 2 : 4;
    if (before != after) layoutCards();
}

}  // namespace borvik

#include "moc_home_screen.cpp"
