/*
 * Lists payments of all customers by day and opens the sheets for looking at one or adding one.
 * The provider of the payment list holds the data; the screen listens to it and render() maps its
 * state to an error, loading, empty or list view. Refreshing and loading more act on the provider,
 * not on the rows, and the view follows from its state.
 */
#include "features/ledger/presentation/payments_screen.h"

#include "features/ledger/ledger_providers.h"
#include "features/ledger/ledger_rows.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "features/ledger/presentation/payment_detail_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/floating_button_room.h"

#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

PaymentsScreen::PaymentsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_model(new DayRowsModel(this)) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("paymentsScreen"));
    m_bar = new AppBar(this);
    layout->addWidget(m_bar);
    m_list = makeRowList(m_model, new DayRowDelegate(DayRowDelegate::Mode::payments), [this](int row) {
        const DayRow& entry = m_model->item(row);
        // The model also holds the day bands, which carry no payment, so activating one does
        // nothing.
        if (entry.payment) PaymentDetailSheet::show(this, m_container, entry.payment->payment.id);
    }, this);
    m_list->setObjectName(QStringLiteral("paymentsList"));
    m_nearEnd = new NearEndTrigger(m_list, [this] { m_container.read(paymentListProvider(std::nullopt))->loadMore(); });
    m_results = new AsyncArea(m_list, this);
    layout->addWidget(m_results, 1);
    m_fab = new IconButton(AppIcon::add, {}, [this] { PaymentFormSheet::show(this, m_container); }, this);
    m_fab->setObjectName(QStringLiteral("paymentsFab"));
    m_fab->setFloating();
    leaveRoomForFloatingButton(m_list);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // The refresh key works while focus is in this screen or one of its children, so it does not
    // act for other parts of the window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { m_container.invalidate(paymentListProvider(std::nullopt)); });
    m_container.listen(paymentListProvider(std::nullopt), this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &PaymentsScreen::render);
    // The first render is called directly, so the screen shows the current state without waiting
    // for a change.
    render();
}

void PaymentsScreen::render() {
    m_bar->setTitle(t::paymentsTitle());
    m_fab->setToolTip(withKeys(t::newPayment(), QKeySequence(Qt::CTRL | Qt::Key_P)));
    const auto& state = m_container.read(paymentListProvider(std::nullopt))->state();
    // The error is tested first, so it wins over a value the state may also hold.
    if (state.hasError()) return m_results->showError(state.error());
    if (!state.hasValue()) return m_results->showLoading();
    const PaymentPage& page = *state.value();
    if (page.isEmpty()) {
        // The rows are cleared too, so that no old payments stay in the model behind the empty
        // state.
        m_model->setRows({});
        return m_results->showEmpty(new EmptyState(AppIcon::payments, t::noPayments(), t::noPaymentsHint()));
    }
    m_model->setRows(paymentRows(page.days));
    m_results->showContent();
    m_list->viewport()->update();
    // Asked again after new rows are set, because a short page may not fill the list and then no
    // scrolling would call for the next one.
    if (page.more) m_nearEnd->check();
}

void PaymentsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is outside the layout and is placed by hand, 20 pixels from the right and bottom
    // edges: in an 800 by 600 screen a 56 pixel button goes to 724, 524. Raising it keeps it above
    // the list.
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

}  // namespace borvik

#include "moc_payments_screen.cpp"
