/*
 * Shows one month as a grid of days with coloured dots, and under it the marks of the selected
 * day. The shown month and the selected day are the state; a change in either, in the data, the
 * language or the theme leads to render(), which reads the providers again, computes the marks and
 * rebuilds the grid, then the day's list. The debts are held per month, so moving to another month
 * also moves the listener. A click on a row leads to the detail that fits its kind.
 */
#include "features/calendar/presentation/calendar_screen.h"

#include "core/state/today_provider.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/auth/session_providers.h"
#include "features/calendar/calendar_providers.h"
#include "features/cash/cash_labels.h"
#include "features/cash/presentation/cash_icons.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "features/ledger/presentation/debt_detail_sheet.h"
#include "features/photos/photos_providers.h"
#include "features/photos/presentation/photo_widgets.h"
#include "features/reminders/reminder_sources.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/calendar_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/frame_icons.h"
#include "shared/widgets/frame_tile.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace c = texts::calendar;

namespace {

// The kinds' own colours, the same in both themes (a special day takes the
// theme's primary colour).
const QColor kDebtRed(0xDC, 0x26, 0x26);
const QColor kBorrowingOrange(0xEA, 0x58, 0x0C);
const QColor kBillViolet(0x7C, 0x3A, 0xED);
const QColor kBirthdayPink(0xEC, 0x48, 0x99);
const QColor kPlanGreen(0x16, 0xA3, 0x4A);

// Only the special day brings its own outline; the other kinds take theirs from the cash and frame
// icon sets.
const char* kStarSvg =
    R"(<path d="M12 3.5l2.6 5.3 5.9.9-4.3 4.1 1 5.8-5.2-2.7-5.2 2.7 1-5.8-4.3-4.1 5.9-.9z"/>)";

QPixmap kindPixmap(CalendarMarkKind kind, const QColor& color) {
    switch (kind) {
    case CalendarMarkKind::debtDue: return cashIconPixmap(CashIcon::expense, 20, color);
    case CalendarMarkKind::borrowingDue: return cashIconPixmap(CashIcon::income, 20, color);
    case CalendarMarkKind::billDue: return cashIconPixmap(CashIcon::receipt, 20, color);
    case CalendarMarkKind::birthday: return frameIconPixmap(FrameIcon::cake, 20, color);
    case CalendarMarkKind::important: return lineIconPixmap(QString::fromLatin1(kStarSvg), 20, color, 2.0);
    case CalendarMarkKind::plan: return frameIconPixmap(FrameIcon::checklist, 20, color);
    }
    // Reached only by a value outside the enum; an empty pixmap then draws nothing.
    return {};
}

// The round badge before a mark: the kind's icon on its colour, faint; or a
// birthday's photo filling the circle.
QLabel* markBadge(CalendarMarkKind kind, const QImage& photo) {
    const QColor color = CalendarScreen::kindColor(kind);
    constexpr int kSize = 40;
    // The pixmap has 80 by 80 real pixels for a 40 by 40 badge, so it stays sharp on dense
    // screens. With the ratio set to 2, the painting below counts in badge units, where a 20-unit
    // icon is centred at (40 - 20) / 2 = 10.
    QPixmap badge(kSize * 2, kSize * 2);
    badge.setDevicePixelRatio(2.0);
    badge.fill(Qt::transparent);
    QPainter painter(&badge);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, kSize, kSize));
    if (!photo.isNull()) {
        // The photo is drawn into the whole square, and the clip cuts it down to the circle.
        painter.setClipPath(circle);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        drawCovering(painter, QRectF(0, 0, kSize, kSize), photo);
    } else {
        // The colour is copied before it is made faint, so that the icon on top keeps its full
        // strength.
        QColor fill = color;
        fill.setAlphaF(0.15f);
        painter.fillPath(circle, fill);
        painter.drawPixmap(QRect(10, 10, 20, 20), kindPixmap(kind, color));
    }
    // Painting has to end before the label takes the pixmap over.
    painter.end();
    auto* label = new QLabel;
    label->setFixedSize(kSize, kSize);
    label->setPixmap(badge);
    return label;
}

QString monthTitleText(const QDate& month) {
    const QLocale locale(activeLocaleTag());
    // The standalone form is the month's name without a day beside it, which languages such as
    // Russian spell differently from the form in a full date. Many locales write it in lower case,
    // hence the capital put on below.
    QString text = locale.standaloneMonthName(month.month(), QLocale::LongFormat) + u' ' +
                   QString::number(month.year());
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QToolButton* monthButton(CashIcon icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setIcon(cashIconOf(icon, AppTheme::current().colors.onSurface));
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(40, 40);
    return button;
}

}  // namespace

// ---- a day of the grid ----------------------------------------------------------------

CalendarDayCell::CalendarDayCell(const QDate& day, QWidget* parent) : QAbstractButton(parent), m_day(day) {
    setObjectName(QStringLiteral("calendarDay"));
    setCursor(Qt::PointingHandCursor);
    // Cells can be reached with Tab as well as by a click; paintEvent draws the outline that shows
    // where the focus is.
    setFocusPolicy(Qt::StrongFocus);
    // setChecked does nothing on a button that is not checkable, so this must stand before
    // setMarks shows the selection.
    setCheckable(true);
    setMinimumHeight(48);
}

// Takes the distinct kinds for the dots but the full number of marks for the accessible name:
// three debts and a bill on one day give two dots and a name for four marks.
void CalendarDayCell::setMarks(const QList<CalendarMarkKind>& kinds, int markCount, bool selected, bool today) {
    m_kinds = kinds;
    m_today = today;
    // Checked is how assistive technology hears "selected".
    setChecked(selected);
    setAccessibleName(c::dayCell(markCount).arg(m_day.day()));
    // Kinds and today's flag are plain fields, so a change in them needs an explicit repaint, even
    // if the checked state stays the same.
    update();
}

QSize CalendarDayCell::sizeHint() const { return {48, 52}; }

void CalendarDayCell::paintEvent(QPaintEvent*) {
    const ThemeData& theme = AppTheme::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 2 keeps the outline, at most 1.5 wide and centred on the edge of the box,
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (isChecked()) {
        QColor fill = theme.colors.primary;
        fill.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 10, 10);
    }
    // One outline serves two purposes, and today wins: today is solid and 1.5 wide whether focused
    // or not, while another focused day gets a thin dotted line.
    if (m_today || hasFocus()) {
        painter.setPen(QPen(theme.colors.primary, m_today ? 1.5 : 1.0, m_today ? Qt::SolidLine : Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 10, 10);
    }
    QFont font = theme.textStyle(TextStyleRole::bodyMedium).font();
    font.setWeight(m_today ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(theme.colors.onSurface);
    // Number and dots share the box by height. In a cell 52 high the box runs from 2 to 50, the
    // number from 6 to about 32 and the dots from 37 to 43, so a change to one share must leave
    // room for the other.
    const QRectF numberBox(box.left(), box.top() + 4, box.width(), box.height() * 0.55);
    painter.drawText(numberBox, Qt::AlignCenter, QString::number(m_day.day()));
    // At most four dots are drawn, though a day can hold six kinds; those beyond the fourth still
    // appear in the list under the grid.
    const int shown = int(qMin<qsizetype>(m_kinds.size(), 4));
    constexpr qreal kDot = 6;
    constexpr qreal kGap = 3;
    // The row of dots is centred by its full width. Four dots take 4 * 6 + 3 * 3 = 33, so the
    // first starts 16.5 left of the centre.
    qreal x = box.center().x() - (shown * kDot + (shown - 1) * kGap) / 2;
    const qreal y = box.bottom() - kDot - 7;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < shown; ++i) {
        painter.setBrush(CalendarScreen::kindColor(m_kinds[i]));
        painter.drawEllipse(QRectF(x, y, kDot, kDot));
        x += kDot + kGap;
    }
}

// ---- the page ------------------------------------------------------------------------

void CalendarScreen::open(QWidget* anchor, ProviderContainer& container) {
    pushTitledPage(anchor, QStringLiteral("calendarPage"), c::title(), new CalendarScreen(container));
}

QColor CalendarScreen::kindColor(CalendarMarkKind kind) {
    switch (kind) {
    case CalendarMarkKind::debtDue: return kDebtRed;
    case CalendarMarkKind::borrowingDue: return kBorrowingOrange;
    case CalendarMarkKind::billDue: return kBillViolet;
    case CalendarMarkKind::birthday: return kBirthdayPink;
    // Read on each call rather than kept, so the colour follows a change of theme at the next
    // drawing.
    case CalendarMarkKind::important: return AppTheme::current().colors.primary;
    case CalendarMarkKind::plan: return kPlanGreen;
    }
    return kDebtRed;
}

QString CalendarScreen::kindLabel(CalendarMarkKind kind) {
    switch (kind) {
    case CalendarMarkKind::debtDue: return c::debtDue();
    case CalendarMarkKind::borrowingDue: return c::borrowingDue();
    case CalendarMarkKind::billDue: return c::billDue();
    case CalendarMarkKind::birthday: return c::birthday();
    case CalendarMarkKind::important: return c::specialDay();
    case CalendarMarkKind::plan: return c::planDeadline();
    }
    return {};
}

CalendarScreen::CalendarScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("calendarScreen"));
    const QDate today = Clock::nowUtc().toLocalTime().date();
    // The month is held as its first day, here and in shift(), because that date is the key under
    // which the month's debts are looked up.
    m_month = QDate(today.year(), today.month(), 1);
    m_selected = today;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    // The deep bottom margin leaves free space after the last row, in the area where the special
    // day button floats over the page.
    column->setContentsMargins(16, 8, 16, 88);
    column->setSpacing(8);
    layout->addWidget(makeScrollBody(content, this), 1);

    auto* monthRow = new QHBoxLayout;
    m_previous = monthButton(CashIcon::chevronLeft, content);
    m_previous->setObjectName(QStringLiteral("previousMonth"));
    connect(m_previous, &QToolButton::clicked, this, [this] { shift(-1); });
    m_monthTitle = makeLabel({}, "titleMedium", content);
    m_monthTitle->setObjectName(QStringLiteral("monthTitle"));
    m_monthTitle->setAlignment(Qt::AlignCenter);
    m_next = monthButton(CashIcon::chevronRight, content);
    m_next->setObjectName(QStringLiteral("nextMonth"));
    connect(m_next, &QToolButton::clicked, this, [this] { shift(1); });
    monthRow->addWidget(m_previous);
    monthRow->addWidget(m_monthTitle, 1);
    monthRow->addWidget(m_next);
    column->addLayout(monthRow);

    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("monthGrid"));
    new QGridLayout(m_grid);
    column->addWidget(m_grid);
    column->addWidget(makeDivider(content));

    m_dayTitle = makeLabel({}, "titleSmall", content);
    m_dayTitle->setObjectName(QStringLiteral("selectedDay"));
    column->addWidget(m_dayTitle);
    m_emptyDay = makeLabel({}, "bodyMedium", content);
    m_emptyDay->setObjectName(QStringLiteral("nothingOnDay"));
    m_emptyDay->setProperty("tone", QStringLiteral("variant"));
    column->addWidget(m_emptyDay);
    m_dayList = new QWidget(content);
    m_dayRows = new QVBoxLayout(m_dayList);
    m_dayRows->setContentsMargins(0, 0, 0, 0);
    m_dayRows->setSpacing(0);
    column->addWidget(m_dayList);
    column->addStretch(1);

    // A child of the screen itself and not part of any layout, so it does not scroll with the
    // content; resizeEvent gives it its place.
    m_specialDay = new AppButton({}, this);
    m_specialDay->setObjectName(QStringLiteral("specialDayButton"));
    m_specialDay->setAction([this] {
        // The hooks are read at the moment of the press, and the new special day starts on the day
        // selected then.
        const auto actions = m_container.read(calendarPersonalActionsProvider);
        if (actions->addSpecialDay) actions->addSpecialDay(this, m_container, m_selected);
    });

    // The screen is the context of these listeners, and each simply draws everything again, so it
    // does not matter which source changes first. The debts are missing here because their
    // provider depends on the shown month.
    m_container.listen(isOwnerProvider, this, [this] { render(); });
    m_container.listen(scheduledPaymentsProvider, this, [this] { render(); });
    m_container.listen(borrowingsProvider, this, [this] { render(); });
    m_container.listen(datedItemsProvider, this, [this] { render(); });
    m_container.listen(todayProvider, this, [this] { render(); });  // today's mark moves at midnight
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &CalendarScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &CalendarScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &CalendarScreen::render);
    // Comes last, since it also does the first render, which writes to the widgets created above.
    followMonth();
}

void CalendarScreen::followMonth() {
    // The debts' holder is the shown month's; the one of the month before
    // stops being followed with its listener.
    delete m_monthListener;
    m_monthListener = new QObject(this);
    // The listener object stands for the shown month alone, so deleting it drops this subscription
    // and leaves the others of the screen in place.
    m_container.listen(calendarDebtsProvider(m_month), m_monthListener, [this] { render(); });
    render();
}

void CalendarScreen::shift(int delta) {
    // The month has to move first: the selected day is worked out from the new month, and
    // followMonth then subscribes to it. Going forward from December gives 1 January of the next
    // year.
    m_month = shiftMonth(m_month, delta);
    m_selected = selectedDayAfterShift(m_month, Clock::nowUtc().toLocalTime().date());
    followMonth();
}

void CalendarScreen::select(const QDate& day) {
    m_selected = day;
    render();
}

QList<FrameTile*> CalendarScreen::markTiles() const {
    // Looks only at direct children, which leaves out widgets inside the rows. The pointers are
    // good until the next renderDay(), which deletes the tiles.
    return m_dayList->findChildren<FrameTile*>(Qt::FindDirectChildrenOnly);
}

void CalendarScreen::render() {
    const bool owner = *m_container.read(isOwnerProvider);
    // A list still loading, or failed, counts as empty: its marks come when it does.
    const CalendarDebts debts = m_container.read(calendarDebtsProvider(m_month))->state().valueOr({});
    QList<ScheduledPaymentView> bills;
    QList<Borrowing> borrowings;
    QList<PersonalItem> items;
    // For anyone but the owner these three lists stay empty and their providers are not read, so
    // only debts are marked.
    if (owner) {
        bills = m_container.read(scheduledPaymentsProvider)->state().valueOr({});
        borrowings = m_container.read(borrowingsProvider)->state().valueOr({});
        items = m_container.read(datedItemsProvider)->state().valueOr({});
    }
    m_marks = calendarMarks(bills, borrowings, debts.names, debts.debts, items, m_month);

    m_monthTitle->setText(monthTitleText(m_month));
    m_previous->setToolTip(c::previousMonth());
    m_previous->setAccessibleName(c::previousMonth());
    m_next->setToolTip(c::nextMonth());
    m_next->setAccessibleName(c::nextMonth());
    const auto actions = m_container.read(calendarPersonalActionsProvider);
    m_specialDay->setLabel(c::specialDay());
    // The button needs both an owner and a bound action; without the action a press would do
    // nothing.
    m_specialDay->setVisible(owner && bool(actions->addSpecialDay));

    // The grid: a header of weekday names, then the weeks.
    auto* grid = static_cast<QGridLayout*>(m_grid->layout());
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The list still holds pointers to the cells deleted above, so it is emptied before the new
    // ones are added.
    m_cells.clear();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    const QLocale locale(activeLocaleTag());
    for (int column = 0; column < 7; ++column) {
        // 1 to 7 January 2024 run Monday to Sunday.
        auto* name = makeLabel(locale.toString(QDate(2024, 1, 1 + column), QStringLiteral("ddd")), "labelSmall",
                               m_grid);
        name->setAlignment(Qt::AlignCenter);
        name->setProperty("tone", QStringLiteral("variant"));
        // Row 0 belongs to the weekday names, which is why the weeks below go to row + 1. Column 0
        // is Monday, matching the lead counted by monthGridShape.
        grid->addWidget(name, 0, column);
        grid->setColumnStretch(column, 1);
    }
    const QDate today = Clock::nowUtc().toLocalTime().date();
    const MonthGridShape shape = monthGridShape(m_month);
    for (int row = 0; row < shape.rows; ++row) {
        for (int column = 0; column < 7; ++column) {
            const int day = shape.dayAt(row, column);
            // Empty cells get no widget; the equal column stretch keeps the days under their
            // weekday all the same.
            if (day == 0) continue;
            const QDate date(m_month.year(), m_month.month(), day);
            auto* cell = new CalendarDayCell(date, m_grid);
            // value() returns an empty list for a day without marks and, unlike the index
            // operator, adds no key to the map.
            const QList<CalendarMark> dayMarks = m_marks.value(date);
            cell->setMarks(distinctKinds(dayMarks), int(dayMarks.size()), date == m_selected, date == today);
            connect(cell, &QAbstractButton::clicked, this, [this, date] { select(date); });
            grid->addWidget(cell, row + 1, column);
            m_cells.append(cell);
        }
    }
    // Needs the marks computed above, as it looks up the selected day in them.
    renderDay();
}

// Rebuilds only the list under the grid from the marks already computed, so an arriving photo does
// not cost a new grid.
void CalendarScreen::renderDay() {
    // A layout item does not own its widget, so both are deleted; with the item alone gone, the
    // old rows would remain children of the list.
    while (QLayoutItem* item = m_dayRows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_dayTitle->setText(AppDate::day(m_selected, activeLocaleTag()));
    const QList<CalendarMark> dayMarks = m_marks.value(m_selected);
    m_emptyDay->setText(c::nothingOnDay());
    m_emptyDay->setVisible(dayMarks.isEmpty());
    for (const CalendarMark& mark : dayMarks) {
        auto* tile = new FrameTile(std::nullopt, mark.title, m_dayList);
        tile->setObjectName(QStringLiteral("calendarMark"));
        tile->setSubtitle(kindLabel(mark.kind));
        QImage photo;
        if (mark.kind == CalendarMarkKind::birthday) {
            const auto& holder = itemPhotoProvider(mark.refId);
            const auto& stored = m_container.read(holder)->state();
            // Without a stored photo the image stays null, and markBadge draws the cake icon in
            // its place.
            if (stored.hasValue() && *stored.value()) photo = QImage::fromData(**stored.value(), "PNG");
            // The day is drawn again once the photo arrives or changes; the
            // listener goes with the row.
            m_container.listen(holder, tile, [this] {
                // renderDay() deletes the very tile this listener belongs to, so the call is
                // queued to run after the notification has ended. The screen is the context of the
                // queued call, which is dropped if the screen is destroyed first.
                QMetaObject::invokeMethod(this, [this] { renderDay(); }, Qt::QueuedConnection);
            });
        }
        tile->setLeading(markBadge(mark.kind, photo));
        // Personal items have no amount and get no trailing label. A bill is shown in its own
        // currency, the other kinds in the app's money format.
        if (mark.amount) {
            auto* amount = makeLabel(mark.kind == CalendarMarkKind::billDue
                                         ? amountInCurrency(*mark.amount, mark.currency)
                                         : Money::format(*mark.amount),
                                     "titleSmall", tile);
            amount->setObjectName(QStringLiteral("markAmount"));
            tile->setTrailing(amount);
        }
        // The mark is captured by value, because the list it comes from is a local copy that ends
        // with this function.
        tile->setAction([this, mark] { openMark(mark); });
        m_dayRows->addWidget(tile);
    }
}

void CalendarScreen::openMark(const CalendarMark& mark) {
    const auto actions = m_container.read(calendarPersonalActionsProvider);
    switch (mark.kind) {
    case CalendarMarkKind::debtDue: DebtDetailSheet::show(this, m_container, mark.refId); return;
    case CalendarMarkKind::borrowingDue:
        // The hook is empty unless personal finance has bound it, and calling an empty
        // std::function would throw.
        if (actions->openBorrowing) actions->openBorrowing(this, m_container, mark.refId);
        return;
    case CalendarMarkKind::billDue: ScheduledPaymentsScreen::open(this, m_container); return;
    case CalendarMarkKind::birthday:
    case CalendarMarkKind::important:
    case CalendarMarkKind::plan: {
        if (!actions->openItem) return;
        // A mark carries only the item's id, while the form needs the whole item, so it is looked
        // up in the current list. If it is no longer there, nothing opens.
        const QList<PersonalItem> items = m_container.read(datedItemsProvider)->state().valueOr({});
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const PersonalItem& item) { return item.id == mark.refId; });
        if (found != items.end()) actions->openItem(this, m_container, *found);
        return;
    }
    }
}

void CalendarScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is first fitted to its label, since its position is counted from its own size: 20
    // from the right and bottom edges. Raising it keeps it above the scrolling content.
    m_specialDay->adjustSize();
    m_specialDay->move(width() - m_specialDay->width() - 20, height() - m_specialDay->height() - 20);
    m_specialDay->raise();
}

}  // namespace borvik

#include "moc_calendar_screen.cpp"
