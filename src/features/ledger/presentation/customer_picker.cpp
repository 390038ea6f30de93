/*
 * Lets the user search customers and closes its overlay route with the chosen or newly created
 * one. Typing restarts a short timer; when it fires, runQuery() replaces the repository watch,
 * whose updates fill the model and choose the page to show. m_queried, m_shownFor and
 * m_pickOnArrival tie an Enter pressed early to the answer for the typed text, so it does not pick
 * from older rows. Clicks and Enter end in pick(), and creation goes through CustomerFormSheet.
 */
#include "features/ledger/presentation/customer_picker.h"

#include "core/theme/app_theme.h"
#include "core/utils/async_step.h"
#include "data/local/app_database.h"
#include "features/ledger/customers_model.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/presentation/customer_delegates.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

QFuture<std::optional<Customer>> CustomerPicker::show(QWidget* anchor, ProviderContainer& container) {
    return OverlayRoute::present<Customer>(anchor, new CustomerPicker(container), OverlayRoute::Kind::dialog);
}

CustomerPicker::CustomerPicker(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_model(new CustomersModel(this)) {
    setObjectName(QStringLiteral("customerPicker"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->setSpacing(8);
    layout->addWidget(makeLabel(t::selectCustomer(), "titleLarge", this));

    m_search = new AppTextField({}, this);
    m_search->setObjectName(QStringLiteral("pickerSearch"));
    m_search->setHint(t::nameOrPhone());
    m_search->setPrefixIcon(appIconOf(AppIcon::search, AppTheme::current().colors.onSurfaceVariant));
    m_search->setMaxLength(200);
    m_search->setAutofocus(true);
    // The filter sees Down and Enter before the line edit does, which lets the search field drive
    // the list.
    m_search->lineEdit()->installEventFilter(this);
    layout->addWidget(m_search);

    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("pickerList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CustomerTileDelegate(18, m_list));
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->installEventFilter(this);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index.row()); });

    auto* loading = new QWidget(this);
    auto* center = new QVBoxLayout(loading);
    center->addWidget(new ProgressSpinner(24, 2.5, loading), 0, Qt::AlignCenter);
    auto* empty = new QWidget(this);
    auto* emptyLayout = new QVBoxLayout(empty);
    auto* createButton = new AppButton(t::newCustomer(), empty);
    createButton->setVariant(AppButton::Variant::text);
    createButton->setIcon(appIconOf(AppIcon::personAdd, AppTheme::current().colors.primary));
    createButton->setAction([this] { createCustomer(); });
    emptyLayout->addWidget(createButton, 0, Qt::AlignCenter);
    auto* nothing = new QWidget(this);

    // The order of these pages is fixed, because runQuery() selects them by number: 0 is the
    // spinner, 1 the create button for an empty result, 2 the list and 3 a blank page.
    m_results = new QStackedWidget(this);
    m_results->addWidget(loading);
    m_results->addWidget(empty);
    m_results->addWidget(m_list);
    m_results->addWidget(nothing);
    layout->addWidget(m_results, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* newButton = new AppButton(t::newCustomer(), this);
    newButton->setObjectName(QStringLiteral("pickerNewCustomer"));
    newButton->setVariant(AppButton::Variant::text);
    newButton->setAction([this] { createCustomer(); });
    auto* cancel = new AppButton(texts::shared::cancel(), this);
    cancel->setVariant(AppButton::Variant::text);
    cancel->setAction([this] {
        // Finishes with an empty optional, which callers read as "nobody chosen".
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish({});
    });
    actions->addWidget(newButton);
    actions->addWidget(cancel);
    layout->addLayout(actions);
    setFixedSize(440, 520);

    // Each change of the text restarts the timer, so a query runs 200 ms after the last one. Three
    // letters typed 100 ms apart cause one query, not three.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(200);
    connect(&m_debounce, &QTimer::timeout, this, [this] { runQuery(m_search->text()); });
    connect(m_search->lineEdit(), &QLineEdit::textChanged, this, [this] { m_debounce.start(); });
    // The first query starts at once, without waiting for the timer, so the dialog opens with a
    // query already running.
    runQuery({});
}

CustomerPicker::~CustomerPicker() = default;

void CustomerPicker::runQuery(const QString& text) {
    // Dropping the old watch first also drops its connection, so a late answer to an earlier
    // search cannot overwrite the newer one.
    m_watch.reset();
    m_queried = text;
    auto repository = m_container.read(customerRepositoryProvider);
    if (!repository) {
        m_results->setCurrentIndex(3);
        return;
    }
    auto watch = repository->watchCustomers(CustomerFilter::all, text);
    Watch<QList<CustomerListItem>>* source = watch.get();
    // The lambda keeps a raw pointer because ownership moves into m_watch below. That is sound
    // since the watch is the sender: the connection ends when it is destroyed. The text is
    // captured by value to record which search the rows answer.
    connect(source, &WatchBase::updated, this, [this, source, text] {
        const QList<CustomerListItem>& rows = source->value();
        m_model->setRows(rows);
        m_shownFor = text;
        m_results->setCurrentIndex(rows.isEmpty() ? 1 : 2);
        // Makes the first row current when none is, so that Enter has a row to pick; a current row
        // that is still valid is kept.
        if (!rows.isEmpty() && !m_list->currentIndex().isValid()) m_list->setCurrentIndex(m_model->index(0, 0));
        // Completes an Enter that came before its rows. The text is compared again because the
        // field may have changed since this query began; an answer to other text must not pick.
        if (m_pickOnArrival && text == m_search->text()) {
            m_pickOnArrival = false;
            if (!rows.isEmpty()) pick(0);
        }
    });
    // A failing query leaves the spinner; cancel and "New customer" still work.
    if (!m_model->rowCount()) m_results->setCurrentIndex(0);
    // m_watch is a pointer to QObject, so the header can do without the full Watch type; release()
    // passes the ownership over.
    m_watch.reset(watch.release());
}

void CustomerPicker::pick(int row) {
    // Also absorbs the row -1 of an invalid index, so callers may pass currentIndex().row()
    // unchecked.
    if (row < 0 || row >= m_model->rowCount()) return;
    if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(m_model->item(row).customer);
}

void CustomerPicker::createCustomer() {
    // The search text becomes the suggested name. A saved customer closes the picker as its
    // result, while a cancelled form leaves the picker open.
    thenOn(CustomerFormSheet::show(this, m_container, {.initialName = m_search->text()}), this,
           [this](std::optional<Customer> created) {
               if (!created) return;
               if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(*created);
           });
}

bool CustomerPicker::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_search->lineEdit() && key->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        m_list->setFocus(Qt::TabFocusReason);
        if (!m_list->currentIndex().isValid()) m_list->setCurrentIndex(m_model->index(0, 0));
        return true;
    }
    if (watched == m_search->lineEdit() && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        const QString typed = m_search->text();
        // The rows can be trusted for Enter only if no timer is pending and they answer the typed
        // text. Say "ali" is typed and Enter follows within 200 ms: the timer is active, so the
        // query for "ali" starts now and its answer picks row 0.
        if (m_debounce.isActive() || m_shownFor != typed) {
            // The list still shows an earlier search: wait for this one's answer.
            m_pickOnArrival = true;
            // If the query for this text is already running, it is left alone; starting it again
            // would only delay the answer.
            if (m_debounce.isActive() || m_queried != typed) {
                m_debounce.stop();
                runQuery(typed);
            }
            return true;
        }
        if (m_model->rowCount() > 0) {
            pick(m_list->currentIndex().isValid() ? m_list->currentIndex().row() : 0);
            return true;
        }
        // With no rows there is nothing to pick, so the key goes on to the line edit.
        return false;
    }
    if (watched == m_list && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        pick(m_list->currentIndex().row());
        return true;
    }
    return false;
}

}  // namespace borvik

#include "moc_customer_picker.cpp"
