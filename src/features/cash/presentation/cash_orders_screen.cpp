/*
 * Draws the list of cash orders and the page of a single order. Both screens hold no order data of
 * their own: they read providers in render(), and provider, language, theme and money format
 * changes all lead back to that one method. The list writes the chosen filter to
 * orderFilterProvider and passes just an order's id on to the detail page, which then follows
 * cashOrderProvider and orderEntriesProvider for that id. Rows are painted by a delegate straight
 * from the model's summaries, while the detail header is a widget rebuilt on each render.
 * Constructors create the widgets first and call render() last, since it uses them unchecked.
 */
#include "features/cash/presentation/cash_orders_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/money.h"
#include "features/cash/cash_controller.h"
#include "features/cash/cash_labels.h"
#include "features/cash/cash_providers.h"
#include "features/cash/presentation/cash_day_list.h"
#include "features/cash/presentation/cash_entry_form_sheet.h"
#include "features/cash/presentation/cash_order_form_sheet.h"
#include "features/cash/presentation/cash_widgets.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/floating_button_room.h"
#include "shared/widgets/menu_placement.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::cash;

namespace {

// The filter's chips: all orders, the open ones, the done ones. Cancelled
// orders show under "All" only.
const std::optional<OrderStatus> kOrderFilters[] = {std::nullopt, OrderStatus::open, OrderStatus::done};

}  // namespace

// The colours are looked up on each call, so a caller gets the current theme's values but has to
// call again after a theme change. The tile does so at every paint, the detail page when it
// rebuilds its header.
ChipLook orderStatusLook(OrderStatus status) {
    const ColorScheme& c = AppTheme::current().colors;
    switch (status) {
    case OrderStatus::open: return {t::statusOpen(), c.primary, std::nullopt};
    case OrderStatus::done: return {t::statusDone(), BalanceColors::current().advanceColor(), std::nullopt};
    case OrderStatus::cancelled: return {t::statusCancelled(), c.outline, std::nullopt};
    }
    // Reached just by a value that none of the cases names. It then looks like an open order, and
    // the function has a result on every path.
    return {t::statusOpen(), c.primary, std::nullopt};
}

// The delegate does not use these roles, it takes the whole summary from item(). The title is
// given for what reads the model through Qt itself, such as screen readers and type-to-find in the
// view. A row past the end gives an empty QVariant.
QVariant OrdersModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return m_rows.at(index.row()).order.title;
    return {};
}

// Compares the values the tile is drawn from, not the whole order: two summaries that differ in
// their due date alone count as the same, because the tile does not show that date. A field newly
// painted by OrderTileDelegate belongs in this comparison too.
bool OrdersModel::sameShown(const OrderSummary& a, const OrderSummary& b) const {
    return a.order.title == b.order.title && a.order.status == b.order.status &&
           a.order.counterparty == b.order.counterparty && a.order.startedAt == b.order.startedAt &&
           a.receivedUzs == b.receivedUzs && a.spentUzs == b.spentUzs && a.agreedUzs == b.agreedUzs;
}

// The height is fixed because paint() places its lines at fixed offsets from the row's middle,
// from 24 above it to 20 below it. Those 44 pixels fit in 68 with room to spare; larger text or a
// third line needs both places changed.
QSize OrderTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(240, 68); }

// Lays the row out from the right: the amounts are measured first and take the width they need,
// then the title, chip and subtitle share what is left. That way a long title is shortened and the
// money is not.
void OrderTileDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The summary is not available through a role, so the view must use an OrdersModel directly.
    // With a proxy model in between the cast gives null and the row stays blank. The return comes
    // before save(), so the painter's save and restore stay paired.
    const auto* model = qobject_cast<const OrdersModel*>(index.model());
    if (!model) return;
    const OrderSummary& summary = model->item(index.row());
    const CashOrder& order = summary.order;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    paintRowBackground(painter, option);
    const ColorScheme& c = AppTheme::current().colors;
    const BalanceColors ledger = BalanceColors::current();
    const QRect r = option.rect.adjusted(16, 0, -16, 0);
    const int mid = r.center().y();

    const qint64 profit = summary.profit();
    const qint64 owed = summary.outstanding();
    const QString profitText = t::profit() + QStringLiteral(": ") + Money::format(profit);
    // An empty string here means that nothing is owed. The test on it below decides both whether
    // the second line is drawn and where the profit goes.
    const QString owedText = owed > 0 ? t::outstanding() + QStringLiteral(": ") + Money::format(owed) : QString();
    const QFont profitFont = RowPaint::font(int(TextStyleRole::titleSmall), 700);
    const QFont smallFont = RowPaint::font(int(TextStyleRole::labelSmall));
    // The wider of the two texts sets the column, with 4 pixels of slack. A profit text of 110 and
    // an owed text of 90 give 114; an empty owed text measures 0 and has no influence.
    const int trailing = qMax(QFontMetrics(profitFont).horizontalAdvance(profitText),
                              QFontMetrics(smallFont).horizontalAdvance(owedText)) + 4;
    // A profit on its own is centred: 20 pixels high, starting 10 above the middle. With an owed
    // line it moves up to start 20 above, and the owed line begins 2 below the middle. A profit of
    // exactly 0 takes the advance colour.
    RowPaint::text(painter, QRect(r.right() - trailing, owedText.isEmpty() ? mid - 10 : mid - 20, trailing, 20),
                   profitText, profitFont, profit < 0 ? ledger.debtColor() : ledger.advanceColor(), Qt::AlignRight);
    if (!owedText.isEmpty()) {
        RowPaint::text(painter, QRect(r.right() - trailing, mid + 2, trailing, 16), owedText, smallFont,
                       c.onSurfaceVariant, Qt::AlignRight);
    }

    // The room for the left side, with a gap of 12 before the amounts. In a row 360 wide, r runs
    // from 16 to 343; with 114 for the amounts this leaves 343 - 114 - 12 - 16 = 201.
    const int width = r.right() - trailing - 12 - r.left();
    const QFont titleFont = RowPaint::font(int(TextStyleRole::bodyLarge), 600);
    // Stays 0 for an open order, which has no chip, and so also serves as the flag for drawing one
    // further down.
    int chipRoom = 0;
    if (order.status != OrderStatus::open) {
        const ChipLook look = orderStatusLook(order.status);
        chipRoom = QFontMetrics(smallFont).horizontalAdvance(look.text) + 30;
    }
    // The chip's room is taken off before the title is shortened, so the chip still has its place
    // after a long title. With 201 in all and a chip text of 40, chipRoom is 70 and the title gets
    // 131.
    const QString title = QFontMetrics(titleFont).elidedText(order.title, Qt::ElideRight, width - chipRoom);
    RowPaint::text(painter, QRect(r.left(), mid - 24, width - chipRoom, 22), title, titleFont, c.onSurface,
                   Qt::AlignLeft);
    if (chipRoom > 0) {
        // Measured from the shortened title, so the chip follows the visible text with a gap of 8
        // and is not pinned to the amounts' edge.
        const int x = r.left() + QFontMetrics(titleFont).horizontalAdvance(title) + 8;
        StatusChip::paint(*painter, QPointF(x, mid - 22), orderStatusLook(order.status), chipRoom);
    }
    QStringList sub;
    // The counterparty is optional and may also be just spaces. Either way it is left out, so the
    // line does not begin with a lone separator dot.
    if (order.counterparty && !order.counterparty->trimmed().isEmpty()) sub << *order.counterparty;
    sub << AppDate::dayShort(order.startedAt, activeLocaleTag());
    RowPaint::text(painter, QRect(r.left(), mid + 2, width, 18), sub.join(QStringLiteral(" · ")),
                   RowPaint::font(int(TextStyleRole::bodySmall)), c.onSurfaceVariant, Qt::AlignLeft);
    painter->restore();
}

// ---- the list -------------------------------------------------------------------

void CashOrdersScreen::open(QWidget* anchor, ProviderContainer& container) {
    pushTitledPage(anchor, QStringLiteral("cashOrdersPage"), t::orders(), new CashOrdersScreen(container));
}

CashOrdersScreen::CashOrdersScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_model(new OrdersModel(this)) {
    setObjectName(QStringLiteral("cashOrdersScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* filterBox = new QWidget(this);
    auto* filterLayout = new QVBoxLayout(filterBox);
    filterLayout->setContentsMargins(16, 8, 16, 8);
    m_filters = new ChoiceChips(filterBox);
    m_filters->setObjectName(QStringLiteral("orderFilterChips"));
    filterLayout->addWidget(m_filters);
    layout->addWidget(filterBox);
    // Choosing a chip only writes the filter; the redraw comes from the listener on
    // orderFilterProvider below. The range check guards the array access, and index 0 stores
    // nullopt, which stands for no filter.
    connect(m_filters, &ChoiceChips::chosen, this, [this](int index) {
        if (index >= 0 && index < int(std::size(kOrderFilters))) {
            m_container.read(orderFilterProvider)->setState(kOrderFilters[index]);
        }
    });

    // The row number is turned into an id at the moment of the tap. The detail page keeps that id
    // and not the summary, so it can follow later changes to the order.
    m_list = makeRowList(m_model, new OrderTileDelegate, [this](int row) {
        CashOrderDetailScreen::open(this, m_container, m_model->item(row).order.id);
    }, this);
    m_list->setObjectName(QStringLiteral("ordersList"));
    m_results = new AsyncArea(m_list, this);
    layout->addWidget(m_results, 1);

    // The button is in no layout, because it floats over the list. resizeEvent() puts it in its
    // corner and uses m_fab without a check, so it has to exist before the screen is first
    // resized.
    auto* fab = new IconButton(AppIcon::add, t::newOrder(), [this] { CashOrderFormSheet::show(this, m_container); }, this);
    fab->setObjectName(QStringLiteral("newOrderFab"));
    fab->setFloating();
    m_fab = fab;
    leaveRoomForFloatingButton(m_list);

    m_container.listen(orderFilterProvider, this, [this] { render(); });
    m_container.listen(cashOrdersProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &CashOrdersScreen::render);
    // Colours and amounts are drawn when the page is built: a new theme or money format builds it again.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &CashOrdersScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &CashOrdersScreen::render);
    render();
}

void CashOrdersScreen::render() {
    // The labels must stand in the same order as kOrderFilters, since the chips report and accept
    // a bare index. A new filter needs an entry in both.
    m_filters->setLabels({t::all(), t::statusOpen(), t::statusDone()});
    const std::optional<OrderStatus> filter = m_container.read(orderFilterProvider)->state();
    for (int i = 0; i < int(std::size(kOrderFilters)); ++i) {
        if (kOrderFilters[i] == filter) m_filters->setSelected(i);
    }
    // The failed and loading states return early and leave the model's rows as they were; the rows
    // are replaced once there is a value.
    const auto& state = m_container.read(cashOrdersProvider)->state();
    if (state.hasError()) return m_results->showError(state.error());
    if (!state.hasValue()) return m_results->showLoading();
    // The rows are set before the empty check, so an empty result also clears the model behind the
    // empty state. A filter without matches ends up there too.
    m_model->setRows(*state.value());
    if (state.value()->isEmpty()) {
        return m_results->showEmpty(new EmptyState(AppIcon::inventory, t::noOrders(), t::noOrdersText(), t::newOrder(),
                                                   [this] { CashOrderFormSheet::show(this, m_container); }));
    }
    // The delegate paints texts and colours that are not model data. After a change of language,
    // theme or money format the rows can be equal to the old ones, and without this call the view
    // would have no reason to repaint them.
    m_list->viewport()->update();
    m_results->showContent();
}

void CashOrdersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the button 20 pixels off the right and bottom edges: on a screen of 400 by 700 a
    // button of 56 goes to 324, 624. It is then raised, as it overlaps siblings that would
    // otherwise cover it.
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

// ---- one order ------------------------------------------------------------------

void CashOrderDetailScreen::open(QWidget* anchor, ProviderContainer& container, const QString& orderId) {
    // The screen needs the page's bar, which exists once the page has been pushed. So an empty
    // page is pushed first, with an empty title that render() fills in, and the screen is put into
    // it afterwards. Without a bar there is nothing to build on, as the constructor uses it
    // straight away.
    auto* page = new QWidget;
    AppBar* bar = pushTitledPage(anchor, QStringLiteral("cashOrderPage"), QString(), page);
    if (!bar) return;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CashOrderDetailScreen(container, orderId, bar, page));
}

// The menu shows these in the given order. An open order can be marked done or cancelled; a done
// one can be reopened or cancelled, and is not offered "done" again.
QList<OrderStatus> CashOrderDetailScreen::menuStatuses(OrderStatus current) {
    if (current == OrderStatus::open) return {OrderStatus::done, OrderStatus::cancelled};
    return {OrderStatus::open, OrderStatus::cancelled};
}

CashOrderDetailScreen::CashOrderDetailScreen(ProviderContainer& container, const QString& orderId, AppBar* bar,
                                             QWidget* parent)
    : QWidget(parent), m_container(container), m_orderId(orderId), m_bar(bar) {
    setObjectName(QStringLiteral("cashOrderDetailScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The actions are children of the bar, outside this screen's own widgets. Hiding m_body does
    // not hide them, which is why render() sets their visibility separately.
    m_actions = new QWidget(m_bar);
    auto* actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    // The order is read at the click and not captured when the button is made, so the form opens
    // with the latest values. Two checks are needed: the state must have a value, and that value
    // is itself an optional that is empty when the order is gone.
    m_editButton = makeCashIconButton(CashIcon::pencil, t::edit(), [this] {
        const auto& state = m_container.read(cashOrderProvider(m_orderId))->state();
        if (state.hasValue() && *state.value()) CashOrderFormSheet::show(this, m_container, (*state.value())->order);
    }, m_actions);
    actions->addWidget(m_editButton);
    auto* menuButton = new IconButton(AppIcon::moreVert, QString(), {}, m_actions);
    menuButton->setObjectName(QStringLiteral("statusMenuButton"));
    menuButton->setPopupMode(QToolButton::InstantPopup);
    m_statusMenu = new QMenu(menuButton);
    // Filled as it opens: its entries follow the status and the language of that moment.
    connect(m_statusMenu, &QMenu::aboutToShow, this, &CashOrderDetailScreen::fillStatusMenu);
    setMenuInsideWindow(menuButton, m_statusMenu);
    actions->addWidget(menuButton);
    m_bar->addAction(m_actions);

    m_loading = new QWidget(this);
    auto* center = new QVBoxLayout(m_loading);
    center->addWidget(new ProgressSpinner(28, 2.5, m_loading), 0, Qt::AlignCenter);
    layout->addWidget(m_loading, 1);

    // The body and the spinner share the layout with the same stretch. render() shows exactly one
    // of them, so the visible one fills the page.
    m_body = new QWidget(this);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
    layout->addWidget(m_body, 1);

    // The header goes first, once the order is read.
    auto* buttons = new QWidget(m_body);
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(16, 0, 16, 0);
    buttonRow->setSpacing(12);
    // One pass per direction builds the two buttons. The action captures the direction by value,
    // as the loop variable is gone by the time of a click, and passes the order's id so that the
    // new entry is linked to it.
    for (const CashDirection direction : {CashDirection::income, CashDirection::expense}) {
        const bool income = direction == CashDirection::income;
        auto* button = new AppButton(income ? t::income() : t::expense(), buttons);
        button->setObjectName(income ? QStringLiteral("orderIncomeButton") : QStringLiteral("orderExpenseButton"));
        button->setIcon(cashIconOf(income ? CashIcon::income : CashIcon::expense, Qt::white));
        button->setAction([this, direction] {
            CashEntryFormSheet::show(this, m_container, direction, {.orderId = m_orderId});
        });
        (income ? m_incomeButton : m_expenseButton) = button;
        buttonRow->addWidget(button, 1);
    }
    m_column->addWidget(buttons);
    m_column->addWidget(makeDivider(m_body));

    m_entries = new CashDayRowsModel(this);
    m_list = makeCashDayList(
        m_entries, CashDayDelegate::Mode::compact,
        [this](const CashEntryView& view) {
            CashEntryFormSheet::show(this, m_container, view.entry.direction, {.entry = view.entry});
        },
        {}, m_body);
    m_list->setObjectName(QStringLiteral("orderEntries"));
    m_column->addWidget(m_list, 1);
    // Takes the list's place when the order has no entries: both have a stretch of 1, and render()
    // shows one or the other.
    m_noEntries = makeLabel(t::noOrderEntries(), "bodyMedium", m_body);
    m_noEntries->setObjectName(QStringLiteral("noOrderEntries"));
    m_noEntries->setAlignment(Qt::AlignCenter);
    m_noEntries->setProperty("tone", QStringLiteral("variant"));
    m_column->addWidget(m_noEntries, 1);

    // The order and its entries come from separate providers and can arrive in either order. Each
    // change runs the full render(), which copes with either of them still missing.
    m_container.listen(cashOrderProvider(m_orderId), this, [this] { render(); });
    m_container.listen(orderEntriesProvider(m_orderId), this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &CashOrderDetailScreen::render);
    // Colours and amounts are drawn when the page is built: a new theme or money format builds it again.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &CashOrderDetailScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &CashOrderDetailScreen::render);
    render();
}

void CashOrderDetailScreen::render() {
    // Made once with the page: their words and colours follow the language and theme here.
    m_editButton->setToolTip(t::edit());
    m_incomeButton->setLabel(t::income());
    m_expenseButton->setLabel(t::expense());
    const QString fill = QStringLiteral("QPushButton { background: %1; color: white; }");
    m_incomeButton->setStyleSheet(fill.arg(incomeButtonGreen().name()));
    m_expenseButton->setStyleSheet(fill.arg(BalanceColors::current().debtColor().name()));
    m_noEntries->setText(t::noOrderEntries());
    const auto& state = m_container.read(cashOrderProvider(m_orderId))->state();
    // Loading, failed, or gone (deleted elsewhere): an empty bar over the spinner.
    const bool present = state.hasValue() && state.value()->has_value();
    m_loading->setVisible(!present);
    m_body->setVisible(present);
    m_actions->setVisible(present);
    // The previous header and rows are left in place here. They are hidden together with the body
    // and are replaced when the order is there again.
    if (!present) {
        m_bar->setTitle(QString());
        return;
    }
    const OrderSummary& summary = **state.value();
    m_bar->setTitle(summary.order.title);
    renderHeader(summary);
    // Entries that have not been read count as none, so the order's figures do not wait for them.
    // The listener on orderEntriesProvider renders again when they arrive.
    const QList<CashDayGroup> groups =
        m_container.read(orderEntriesProvider(m_orderId))->state().valueOr({});
    m_entries->setRows(cashDayRows(groups));
    m_list->setVisible(!groups.isEmpty());
    m_noEntries->setVisible(groups.isEmpty());
}

void CashOrderDetailScreen::renderHeader(const OrderSummary& summary) {
    // Rebuilt from scratch, as its lines depend on the order: due date, counterparty, second
    // amounts and the dollar note come and go. On the first call the pointer is null and the
    // delete does nothing; later on Qt takes the deleted widget out of m_column by itself. A
    // pointer got from header() is therefore good until the next render.
    delete m_header;
    const CashOrder& order = summary.order;
    const BalanceColors ledger = BalanceColors::current();
    m_header = new QWidget(m_body);
    m_header->setObjectName(QStringLiteral("orderHeader"));
    auto* column = new QVBoxLayout(m_header);
    column->setContentsMargins(16, 12, 16, 4);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* chip = new StatusChip(m_header);
    chip->setObjectName(QStringLiteral("orderStatusChip"));
    chip->setLook(orderStatusLook(order.status));
    top->addWidget(chip);
    if (order.counterparty && !order.counterparty->trimmed().isEmpty()) {
        auto* whom = makeLabel(*order.counterparty, "bodyMedium", m_header);
        // With the Ignored policy a long name does not ask for its full width and cannot widen the
        // page. It gets what the chip leaves over; without a name the stretch below keeps the chip
        // at the left.
        whom->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        top->addWidget(whom, 1);
    } else {
        top->addStretch(1);
    }
    column->addLayout(top);

    QString dates = t::started() + QStringLiteral(": ") + AppDate::day(order.startedAt, activeLocaleTag());
    if (order.dueDate) {
        dates += QStringLiteral(" · ") + t::dueDate() + QStringLiteral(": ") + AppDate::day(*order.dueDate, activeLocaleTag());
    }
    auto* dateLine = makeLabel(dates, "bodySmall", m_header);
    dateLine->setProperty("tone", QStringLiteral("variant"));
    column->addWidget(dateLine);

    const qint64 profit = summary.profit();
    column->addWidget(makeLabel(t::profit(), "labelMedium", m_header));
    auto* profitLine = makeLabel(somText(profit), "headlineSmall", m_header);
    profitLine->setObjectName(QStringLiteral("orderProfit"));
    profitLine->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;")
                                  .arg((profit < 0 ? ledger.debtColor() : ledger.advanceColor()).name()));
    column->addWidget(profitLine);

    // One labelled figure: the label left, the value (and a second text) right.
    auto line = [&](const QString& label, const QString& value, std::optional<QColor> color, const QString& second,
                    const QString& name) {
        auto* row = new QHBoxLayout;
        row->addWidget(makeLabel(label, "bodyMedium", m_header), 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(0);
        auto* v = makeLabel(value, "bodyMedium", m_header);
        v->setObjectName(name);
        v->setAlignment(Qt::AlignRight);
        // Without a colour just the weight is set, and the label keeps the text colour it
        // inherits.
        v->setStyleSheet(QStringLiteral("font-weight: 700;%1")
                             .arg(color ? QStringLiteral(" color: %1;").arg(color->name()) : QString()));
        right->addWidget(v);
        if (!second.isEmpty()) {
            auto* s = makeLabel(second, "bodySmall", m_header);
            s->setAlignment(Qt::AlignRight);
            s->setProperty("tone", QStringLiteral("variant"));
            right->addWidget(s);
        }
        row->addLayout(right);
        column->addLayout(row);
    };
    // An agreed amount of 0 means none was set and shows as a dash. For a foreign order the main
    // figure is the som value, marked as approximate, with the amount in the order's own currency
    // below it.
    QString agreed = QStringLiteral("—");
    if (order.agreedAmount != 0) agreed = (summary.isForeign ? QStringLiteral("≈ ") : QString()) + Money::format(summary.agreedUzs);
    line(t::agreedAmount(), agreed, std::nullopt,
         summary.isForeign ? amountInCurrency(order.agreedAmount, order.currency) : QString(), QStringLiteral("orderAgreed"));
    line(t::received(), Money::format(summary.receivedUzs), ledger.advanceColor(), {}, QStringLiteral("orderReceived"));
    line(t::spent(), Money::format(summary.spentUzs), ledger.debtColor(), {}, QStringLiteral("orderSpent"));
    // Without an agreed amount there is nothing to measure a debt against, so the line is left
    // out. With one it stays even when nothing is owed: an amount from 1 up is in the warning
    // colour, 0 or less is plain.
    if (order.agreedAmount > 0) {
        const qint64 owed = summary.outstanding();
        line(t::outstanding(), Money::format(owed), owed >= 1 ? std::optional<QColor>(ledger.warningColor()) : std::nullopt,
             {}, QStringLiteral("orderOutstanding"));
    }
    if (summary.isForeign) {
        auto* note = makeLabel(t::dollarNote(), "bodySmall", m_header);
        note->setObjectName(QStringLiteral("dollarNote"));
        note->setProperty("tone", QStringLiteral("variant"));
        column->addWidget(note);
    }
    // The constructor has already filled the column with the buttons, divider and entries, so the
    // header has to go in at index 0 to stand above them.
    m_column->insertWidget(0, m_header);
}

void CashOrderDetailScreen::fillStatusMenu() {
    // clear() also deletes the actions the menu owns, so opening it repeatedly does not pile up
    // entries. If the order is not there, the menu stays empty.
    m_statusMenu->clear();
    const auto& state = m_container.read(cashOrderProvider(m_orderId))->state();
    if (!state.hasValue() || !*state.value()) return;
    const OrderStatus current = (*state.value())->order.status;
    for (const OrderStatus status : menuStatuses(current)) {
        const QString label = status == OrderStatus::done   ? t::markDone()
                              : status == OrderStatus::open ? t::reopen()
                                                            : t::statusCancelled();
        // Each action keeps its own copy of the status. The order is not captured: setStatus()
        // reads it again when the entry is chosen.
        m_statusMenu->addAction(label, this, [this, status] { setStatus(status); });
    }
}

void CashOrderDetailScreen::setStatus(OrderStatus status) {
    const auto& state = m_container.read(cashOrderProvider(m_orderId))->state();
    if (!state.hasValue() || !*state.value()) return;
    // The one write: the linked entries and their wallets stay as they are.
    runWrite<CashOrder>(this, cashWrite<CashOrder>(m_container, [order = (*state.value())->order, status](CashController& cash) {
                            // The closure holds its own copy of the order, taken when the status
                            // was chosen, so it does not depend on the provider's state staying in
                            // place. The page is not redrawn here; that is left to the listener on
                            // cashOrderProvider.
                            return cash.setOrderStatus(order, status);
                        }),
                        {});
}

}  // namespace borvik

#include "moc_cash_orders_screen.cpp"
