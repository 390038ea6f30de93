/*
 * Shows the customer list with search, filter and sort, as a plain list on narrower windows and as
 * a table with a detail pane on desktop. The controls only write to the query and selection
 * providers; listeners then call render(), renderQuery() and renderSelection(), which read the
 * state back into the widgets. Both views share one model, so switching the layout needs no new
 * data. applyLayout() picks the view from the window width, and the selected customer's id, not a
 * row, links the table to the pane.
 */
#include "features/ledger/presentation/customers_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "features/ledger/customers_model.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/shell/shell_actions.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace borvik {

namespace t = texts::ledger;

namespace {

// The position here is also the chip's index: retranslate() builds the labels in this order, the
// chosen handler maps an index back to a filter, and renderQuery() does the reverse. Reordering is
// safe as long as all three use this array.
constexpr CustomerFilter kCustomerFilters[] = {CustomerFilter::all, CustomerFilter::debtors, CustomerFilter::advance,
                                       CustomerFilter::archived};
constexpr CustomerSort kSorts[] = {CustomerSort::balance, CustomerSort::name, CustomerSort::lastActivity};
// The table drops its phone and day columns at this width or less.
constexpr int kNarrowTable = 560;

}  // namespace

CustomersScreen::CustomersScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_model(new CustomersModel(this)) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("customersScreen"));

    m_bar = new AppBar(this);
    m_addButton = new IconButton(AppIcon::personAdd, {}, [this] { addCustomer(); }, m_bar);
    m_bar->addAction(m_addButton);
    layout->addWidget(m_bar);

    auto* filters = new QWidget(this);
    auto* filterLayout = new QVBoxLayout(filters);
    filterLayout->setContentsMargins(16, 8, 16, 8);
    filterLayout->setSpacing(8);
    m_search = new AppTextField({}, filters);
    m_search->setObjectName(QStringLiteral("customersSearch"));
    m_search->setMaxLength(200);
    m_search->lineEdit()->setClearButtonEnabled(true);
    // The search field, the list and the table share one event filter, so that Down can leave the
    // field and Enter can open a row.
    m_search->lineEdit()->installEventFilter(this);
    filterLayout->addWidget(m_search);
    m_filters = new ChoiceChips(filters);
    m_sort = new QPushButton(filters);
    m_sort->setObjectName(QStringLiteral("sortChip"));
    m_sort->setProperty("variant", QStringLiteral("chip"));
    m_sort->setCursor(Qt::PointingHandCursor);
    m_filters->addTrailing(m_sort);
    filterLayout->addWidget(m_filters);
    layout->addWidget(filters);

    // Narrow layouts: the list.
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("customersList"));
    m_list->setModel(m_model);
    // A QListView shows a single column of the model, while the table beside it uses them all.
    m_list->setModelColumn(CustomersModel::nameColumn);
    m_list->setItemDelegate(new CustomerTileDelegate(22, m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { openCustomer(index.row()); });

    // Desktop: the table and the detail pane.
    m_wide = new QWidget(this);
    auto* wideLayout = new QHBoxLayout(m_wide);
    wideLayout->setContentsMargins(0, 0, 0, 0);
    wideLayout->setSpacing(0);
    m_table = makeRowTable(m_wide);
    m_table->setObjectName(QStringLiteral("customersTable"));
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CustomerTableDelegate(m_table));
    m_table->setShowGrid(false);
    m_table->setMouseTracking(true);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(48);
    m_table->horizontalHeader()->setHighlightSections(false);
    // Stretch gives the visible columns equal widths. applyTableColumns() relies on this when it
    // divides the width by the number of columns.
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->installEventFilter(this);
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) { openCustomer(index.row()); });
    m_paneDivider = new QWidget(m_wide);
    m_paneDivider->setFixedWidth(1);
    m_paneDivider->setAttribute(Qt::WA_StyledBackground, true);
    m_paneHost = new QWidget(m_wide);
    auto* paneLayout = new QVBoxLayout(m_paneHost);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    // The table and the pane share the width 3 to 4 whatever they hold: a
    // long customer name wraps in the pane instead of squeezing the table.
    for (QWidget* side : {static_cast<QWidget*>(m_table), m_paneHost}) {
        // Ignored makes the layout disregard the width hints, leaving the stretch factors to
        // decide. Of 1401 pixels the divider takes 1, the table 600 and the pane 800. The vertical
        // policy is kept as it was.
        side->setSizePolicy(QSizePolicy::Ignored, side->sizePolicy().verticalPolicy());
    }
    wideLayout->addWidget(m_table, 3);
    wideLayout->addWidget(m_paneDivider);
    wideLayout->addWidget(m_paneHost, 4);

    m_views = new QStackedWidget(this);
    m_views->addWidget(m_list);
    m_views->addWidget(m_wide);
    // The area wraps both views, so loading, error and empty states look the same in either
    // layout.
    m_results = new AsyncArea(m_views, this);
    layout->addWidget(m_results, 1);

    // The button belongs to no layout, as it floats over the results; applyLayout() places it by
    // hand.
    m_fab = new IconButton(AppIcon::add, t::newCustomer(), [this] { addCustomer(); }, this);
    m_fab->setObjectName(QStringLiteral("customersFab"));
    m_fab->setFloating();

    m_debounce.setSingleShot(true);
    m_debounce.setInterval(250);
    // The search reaches the provider 250 ms after the last change, so a quickly typed word causes
    // one change of the query instead of one for each letter.
    connect(&m_debounce, &QTimer::timeout, this, [this] {
        m_container.read(customerQueryProvider)->setSearch(m_search->text());
    });
    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, &CustomersScreen::onSearchChanged);
    connect(m_filters, &ChoiceChips::chosen, this, [this](int index) {
        m_container.read(customerQueryProvider)->setFilter(kCustomerFilters[index]);
    });
    connect(m_sort, &QPushButton::clicked, this, [this] {
        // The menu can live on the stack because exec() returns only after it closes. It is built
        // anew on each click, which keeps its names in the current language and its check mark on
        // the current sort.
        QMenu menu(this);
        const CustomerSort current = m_container.read(customerQueryProvider)->state().sort;
        QAction* preselected = nullptr;
        for (CustomerSort sort : kSorts) {
            QAction* action = menu.addAction(customerSortName(sort, AppL10n::of()));
            action->setCheckable(true);
            action->setChecked(sort == current);
            if (sort == current) preselected = action;
            connect(action, &QAction::triggered, this,
                    [this, sort] { m_container.read(customerQueryProvider)->setSort(sort); });
        }
        // Starts the keyboard highlight on the sort in use, so the arrow keys move from there.
        menu.setActiveAction(preselected);
        menu.exec(m_sort->mapToGlobal(QPoint(0, m_sort->height())));
    });
    // This must come after setModel(), which gives the view a new selection model; a connection
    // made earlier would stay on the old one.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Keyboard moves in the table follow into the pane.
                if (current.isValid() && m_layout == ScreenSize::desktop && m_table->hasFocus()) {
                    openCustomer(current.row());
                }
            });
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // The shortcut works while the focus is in this screen or one of its children, so other pages
    // of the same window do not trigger it.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { m_container.invalidate(customerListProvider); });

    m_container.listen(customerListProvider, this, [this] { render(); });
    m_container.listen(customerQueryProvider, this, [this] { renderQuery(); });
    m_container.listen(selectedCustomerProvider, this, [this] { renderSelection(); });
    // A request from elsewhere moves the focus to the search and selects the old text, so the next
    // key replaces it.
    m_container.listen(searchFocusRequestProvider, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->lineEdit()->selectAll();
    });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &CustomersScreen::retranslate);
    // The divider's colour is baked into its style sheet as text, so it has to be rebuilt for a
    // new theme. The item views are repainted for their delegates.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, [this] {
        m_paneDivider->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::current().divider.name()));
        m_list->viewport()->update();
        m_table->viewport()->update();
    });
    m_paneDivider->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::current().divider.name()));
    // The first drawing is done by hand, in this order: texts first, since the columns are sized
    // by their headers, then the layout, since the selection depends on it. renderSelection() is
    // called directly because applyLayout() reaches it only when the screen size class changes.
    retranslate();
    applyLayout();
    render();
    renderSelection();
}

QWidget* CustomersScreen::resultsView() const {
    return m_views->currentWidget() == m_wide ? static_cast<QWidget*>(m_table) : m_list;
}

// isVisibleTo() asks whether the button would show along with the screen, so the answer is right
// even before the screen itself is visible. Callers get null in the layouts without it.
QWidget* CustomersScreen::floatingAddButton() const {
    return m_fab->isVisibleTo(this) ? m_fab : nullptr;
}

void CustomersScreen::retranslate() {
    const AppL10n& l10n = AppL10n::of();
    m_bar->setTitle(l10n(t::customersTitle));
    m_search->setHint(l10n(t::nameOrPhone));
    m_search->lineEdit()->setToolTip(withKeys(l10n(t::nameOrPhone), QKeySequence(Qt::CTRL | Qt::Key_F)));
    const QString add = withKeys(l10n(t::newCustomer), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_addButton->setToolTip(add);
    m_addButton->setAccessibleName(l10n(t::newCustomer));
    m_fab->setToolTip(add);
    m_search->setPrefixIcon(appIconOf(AppIcon::search, AppTheme::current().colors.onSurfaceVariant));
    QStringList labels;
    for (CustomerFilter filter : kCustomerFilters) labels << customerFilterName(filter, l10n);
    m_filters->setLabels(labels);
    // The model has to switch its headers before applyTableColumns() measures them, or the columns
    // would be fitted to the old language.
    m_model->retranslate();
    applyTableColumns();  // the headers' length changed
    // Runs after setLabels() so that the chip of the current filter is marked among the new labels
    // and the sort button gets its new name.
    renderQuery();
    render();
}

void CustomersScreen::onSearchChanged(const QString&) {
    m_debounce.start();
}

// The chips and the sort button follow the provider's state, not the click, so a change made
// anywhere else shows here too.
void CustomersScreen::renderQuery() {
    const CustomerQuery& query = m_container.read(customerQueryProvider)->state();
    for (int i = 0; i < int(std::size(kCustomerFilters)); ++i) {
        if (kCustomerFilters[i] == query.filter) m_filters->setSelected(i);
    }
    const QString sortName = customerSortName(query.sort, AppL10n::of());
    m_sort->setText(QStringLiteral("⇅ ") + sortName);
    m_sort->setToolTip(sortName);
}

void CustomersScreen::render() {
    const auto controller = m_container.read(customerListProvider);
    const auto& state = controller->state();
    // An error is tested first and so hides a value the state may still hold. The model is left
    // untouched here and while loading.
    if (state.hasError()) {
        m_results->showError(state.error());
        return;
    }
    if (!state.hasValue()) {
        m_results->showLoading();
        return;
    }
    const QList<CustomerListItem>& rows = *state.value();
    // The rows go in before highlightSelected(), which looks the customer up in the model.
    m_model->setRows(rows);
    if (!rows.isEmpty()) {
        highlightSelected();
        m_results->showContent();
        return;
    }
    // The search is trimmed, so a field of spaces does not count as searching and gets the general
    // message with its add button.
    const bool searching = !m_container.read(customerQueryProvider)->state().search.trimmed().isEmpty();
    if (searching) {
        m_results->showEmpty(new EmptyState(AppIcon::search, t::nothingFound(), t::tryOtherWords()));
    } else {
        m_results->showEmpty(new EmptyState(AppIcon::people, t::noCustomersYet(), t::addFirstCustomer(),
                                            t::newCustomer(), [this] { addCustomer(); }));
    }
}

// Builds, keeps or drops the detail view to match the selection. If the id changes from A to B on
// desktop, A's view is dropped and B's is created; if it stays A, the view is kept along with
// whatever the user was doing in it. Outside desktop the pane goes but the selection stays, so
// widening the window brings it back.
void CustomersScreen::renderSelection() {
    const std::optional<QString> selected = m_container.read(selectedCustomerProvider)->state();
    const bool showPane = m_layout == ScreenSize::desktop && selected.has_value();
    if (m_detail && (!showPane || m_detail->customerId() != *selected)) {
        // deleteLater() waits for the event loop, so a selection change that began inside the
        // detail view can still return through it.
        m_detail->deleteLater();
        m_detail = nullptr;
    }
    if (showPane && !m_detail) {
        m_detail = new CustomerDetailView(m_container, *selected, m_paneHost);
        m_paneHost->layout()->addWidget(m_detail);
    }
    m_paneHost->setVisible(showPane);
    m_paneDivider->setVisible(showPane);
    highlightSelected();
    // Comes after setVisible(), because the column count depends on whether the pane is open.
    applyTableColumns();
}

void CustomersScreen::highlightSelected() {
    // The highlight follows the customer in the pane, not a row number: a
    // write that re-sorts the list moves it with the customer.
    const std::optional<QString> selected = m_container.read(selectedCustomerProvider)->state();
    if (!selected) return;
    const int row = m_model->rowOf(*selected);
    QItemSelectionModel* selection = m_table->selectionModel();
    // Does nothing if the customer is not among the rows, or if the row is already both current
    // and selected.
    if (row < 0 || (m_table->currentIndex().row() == row && selection->isRowSelected(row))) return;
    // With its signals blocked the selection model cannot trigger the currentRowChanged handler,
    // which would open the row again. The table misses those signals as well, hence the explicit
    // repaint below.
    const QSignalBlocker block(selection);
    selection->setCurrentIndex(m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_table->viewport()->update();
}

void CustomersScreen::applyLayout() {
    // The breakpoint is taken from the whole window, not from this widget, which may be narrower
    // than the window around it.
    const ScreenSize next = Breakpoints::of(window() ? window()->width() : width());
    const bool changed = next != m_layout;
    m_layout = next;
    m_views->setCurrentWidget(m_layout == ScreenSize::desktop ? m_wide : m_list);
    m_fab->setVisible(m_layout == ScreenSize::mobile);
    // Keeps the button 16 pixels from the right and bottom edges: a screen 400 wide and a button
    // 56 wide give x = 328. Raising it keeps it above its siblings.
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
    // A plain resize leaves the pane as it is and only refits the columns; crossing a breakpoint
    // may have to create or drop it.
    if (changed) renderSelection();
    applyTableColumns();
}

void CustomersScreen::applyTableColumns() {
    // The table spans the page, or 3 of 7 parts of it beside the pane.
    const bool paneOpen = m_paneHost->isVisibleTo(m_wide);
    const int available = paneOpen ? width() * 3 / 7 : width();
    // The columns share the width alike: all five show only when each
    // header keeps its whole text (Russian headers are the longest).
    QFont headerFont = m_table->horizontalHeader()->font();
    // The text must be measured in the weight it is drawn in; a lighter font would give widths
    // that are too small.
    headerFont.setWeight(QFont::DemiBold);  // the headers' style
    const QFontMetrics metrics(headerFont);
    int widestHeader = 0;
    for (int column = 0; column < CustomersModel::columnCount_; ++column) {
        widestHeader = std::max(
            widestHeader, metrics.horizontalAdvance(m_model->headerData(column, Qt::Horizontal).toString()));
    }
    constexpr int kHeaderPadding = 2 * 12 + 8;
    // Both limits must hold. On a page 1400 wide with the pane open, 1400 * 3 / 7 gives 600, which
    // is above 560; a fifth of that is 120, so with 32 for padding the widest header may take 88.
    // If it needs more, three columns are hidden and the rest share the space.
    const bool wide =
        available > kNarrowTable && available / CustomersModel::columnCount_ >= widestHeader + kHeaderPadding;
    m_table->setColumnHidden(CustomersModel::phoneColumn, !wide);
    m_table->setColumnHidden(CustomersModel::lastDebtColumn, !wide);
    m_table->setColumnHidden(CustomersModel::lastPaymentColumn, !wide);
}

void CustomersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

// The window may have changed since the constructor ran, for instance when the screen was placed
// in its parent, so the layout is checked again on show.
void CustomersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    applyLayout();
}

bool CustomersScreen::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    QAbstractItemView* view = m_layout == ScreenSize::desktop ? static_cast<QAbstractItemView*>(m_table)
                                                              : static_cast<QAbstractItemView*>(m_list);
    if (watched == m_search->lineEdit() && key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        // The focus moves before the current row is set: on desktop the currentRowChanged handler
        // opens a row only while the table has the focus.
        view->setFocus(Qt::TabFocusReason);
        if (!view->currentIndex().isValid()) view->setCurrentIndex(m_model->index(0, 0));
        return true;
    }
    // Enter needs a current row; without one the key passes on to the view.
    if ((watched == m_list || watched == m_table) && enter && view->currentIndex().isValid()) {
        openCustomer(view->currentIndex().row());
        return true;
    }
    return false;
}

void CustomersScreen::openCustomer(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    const Customer& customer = m_model->item(row).customer;
    if (m_layout == ScreenSize::desktop) {
        // On desktop a click or Enter only changes the selection; the listener then fills the pane
        // through renderSelection(). Smaller layouts have no pane and open a page instead.
        m_container.read(selectedCustomerProvider)->setState(customer.id);
        return;
    }
    openCustomerPage(this, m_container, customer.id, customer.fullName);
}

void CustomersScreen::addCustomer() {
    QPointer<CustomersScreen> self(this);
    // Selecting the saved customer opens it in the pane on desktop. In other layouts no page
    // opens, but the selection is remembered. A cancelled form changes nothing.
    thenOn(CustomerFormSheet::show(this, m_container), this, [this](std::optional<Customer> saved) {
        if (saved) m_container.read(selectedCustomerProvider)->setState(saved->id);
    });
}

}  // namespace borvik

#include "moc_customers_screen.cpp"
