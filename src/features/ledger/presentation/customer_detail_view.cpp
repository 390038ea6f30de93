/*
 * Shows one customer and keeps the page in step with the providers it listens to. The constructor
 * builds a stack of state pages, the header and the tabs, then subscribes a render method to each
 * provider and ends in retranslate, which fills the texts and runs every render method once. The
 * render methods take no arguments and read the provider's present state, so they may run at any
 * time and in any order. Edits and archiving end in reloadCustomer, which drops the cached
 * customer and renders again. Stack indices and tab positions are used as plain numbers across the
 * methods, so their order must hold.
 */
#include "features/ledger/presentation/customer_detail_view.h"

#include "core/utils/phone.h"
#include "core/router/app_navigator.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/async_step.h"
#include "core/utils/contact_links.h"
#include "features/ledger/ledger_controller.h"
#include "features/ledger/ledger_extensions.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/ledger_rows.h"
#include "features/ledger/lost_edit_providers.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/debt_detail_sheet.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "features/ledger/presentation/payment_detail_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/root/root_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/reports_texts.h"
#include "l10n/texts/staff_texts.h"
#include "platform/engine_context.h"
#include "platform/plugin_registry.h"
#include "platform/url_launcher.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/lost_edit_view.h"
#include "shared/widgets/menu_placement.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

namespace {

// The desktop's link opener, when the host registered one.
std::optional<ContactLinks> contactLinks(ProviderContainer& container) {
    // Without an engine context or a launcher, or when reading them throws, the result is empty
    // and renderCustomer hides the phone button instead of failing the whole page.
    try {
        EngineContext* context = container.read(engineContextProvider).get();
        UrlLauncher* launcher = context ? context->plugins().get<UrlLauncher>() : nullptr;
        if (!launcher) return std::nullopt;
        // The opener is copied into menu actions and may outlive the launcher. The guarded pointer
        // turns null then, and the call answers with a finished false instead of touching a
        // deleted object.
        QPointer<UrlLauncher> guarded(launcher);
        return ContactLinks([guarded](const QUrl& url) {
            return QtFuture::makeReadyFuture(guarded ? guarded->openUrl(url) : false);
        });
    } catch (...) {
        return std::nullopt;
    }
}

// The equal stretches above and below hold the child in the middle, and the box becomes its
// parent, so the child is deleted with it.
QWidget* centred(QWidget* child, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch(1);
    child->setParent(box);
    layout->addWidget(child, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return box;
}

}  // namespace

// The container is kept by reference and is used by callbacks for as long as the view lives, so it
// must outlive the view.
CustomerDetailView::CustomerDetailView(ProviderContainer& container, QString customerId, QWidget* parent)
    : QWidget(parent), m_container(container), m_id(std::move(customerId)) {
    setObjectName(QStringLiteral("customerDetailView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);
    // The order of adding fixes the indices that renderCustomer switches to: 0 spinner, 1 failure,
    // 2 not found, 3 customer. A page put in between would shift the later ones.
    m_pages->addWidget(centred(new ProgressSpinner(28, 2.5), m_pages));
    m_failed = new QWidget(m_pages);
    // The layout is made now and left empty, because renderCustomer fills it through layout() and
    // expects one to exist.
    new QVBoxLayout(m_failed);
    m_pages->addWidget(m_failed);
    m_notFound = new EmptyState(AppIcon::people, t::customerNotFound(), {}, {}, {}, m_pages);
    m_pages->addWidget(m_notFound);

    auto* main = new QWidget(m_pages);
    auto* mainLayout = new QVBoxLayout(main);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    mainLayout->addWidget(buildHeader());
    m_tabs = new QTabWidget(main);
    m_tabs->setDocumentMode(true);

    m_historyModel = new DayRowsModel(this);
    // A history row may carry a debt, a payment or neither, and a click on a row with neither
    // opens nothing. The index refers to the rows last set by renderDetail.
    m_historyList = makeRowList(m_historyModel, new DayRowDelegate(DayRowDelegate::Mode::history), [this](int row) {
        const DayRow& entry = m_historyModel->item(row);
        if (entry.debt) DebtDetailSheet::show(this, m_container, entry.debt->id);
        if (entry.payment) PaymentDetailSheet::show(this, m_container, entry.payment->payment.id);
    }, this);
    m_historyArea = new AsyncArea(m_historyList, this);
    m_debtsModel = new DebtsModel(this);
    m_debtsList = makeRowList(m_debtsModel, new DebtTileDelegate, [this](int row) {
        DebtDetailSheet::show(this, m_container, m_debtsModel->item(row).id);
    }, this);
    m_debtsArea = new AsyncArea(m_debtsList, this);
    // The key must be the same customer and filter that renderDebts reads and the constructor
    // listens to; with another filter, further debts would load into a list this page does not
    // show.
    m_debtsNearEnd = new NearEndTrigger(
        m_debtsList, [this] { m_container.read(debtListProvider({m_id, DebtFilter::all}))->loadMore(); });
    m_paymentsModel = new DayRowsModel(this);
    m_paymentsList = makeRowList(m_paymentsModel, new DayRowDelegate(DayRowDelegate::Mode::paymentsOfCustomer),
                                 [this](int row) {
                                     const DayRow& entry = m_paymentsModel->item(row);
                                     if (entry.payment) {
                                         PaymentDetailSheet::show(this, m_container, entry.payment->payment.id);
                                     }
                                 }, this);
    m_paymentsArea = new AsyncArea(m_paymentsList, this);
    m_paymentsNearEnd =
        new NearEndTrigger(m_paymentsList, [this] { m_container.read(paymentListProvider(m_id))->loadMore(); });
    m_tabs->addTab(m_historyArea, QString());
    m_tabs->addTab(m_debtsArea, QString());
    m_tabs->addTab(m_paymentsArea, QString());
    // This tab exists only when the provider supplies a builder for it. It is added last so that
    // the first three keep positions 0 to 2, by which retranslate names them.
    if (const auto& messagesTab = m_container.read(ledgerMessagingProvider)->messagesTab) {
        m_tabs->addTab(messagesTab(m_container, m_id, this), QString());
    }
    mainLayout->addWidget(m_tabs, 1);
    m_pages->addWidget(main);

    // Each opening reads the customer afresh.
    m_container.invalidate(customerByIdProvider(m_id));
    // The subscriptions come after all widgets are made, because each callback writes into the
    // header, a tab area or the page stack.
    m_container.listen(customerByIdProvider(m_id), this, [this] { renderCustomer(); });
    m_container.listen(customerDetailProvider(m_id), this, [this] { renderDetail(); });
    m_container.listen(debtListProvider({m_id, DebtFilter::all}), this, [this] { renderDebts(); });
    m_container.listen(paymentListProvider(m_id), this, [this] { renderPayments(); });
    m_container.listen(recordLostEditsProvider(m_id), this, [this] { renderLostEdits(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &CustomerDetailView::retranslate);
    // Tabs, labels and buttons were made with empty texts; this call names them and does the first
    // render, so the page does not depend on a provider change to show its state.
    retranslate();
}

// Builds the header with empty texts and zero amounts and sets the member pointers on the way. It
// has to run before retranslate and the render methods, which use those pointers without checking
// them.
QWidget* CustomerDetailView::buildHeader() {
    auto* header = new QWidget(this);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(0);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    m_avatar = new CustomerAvatar({}, 26, header);
    top->addWidget(m_avatar, 0, Qt::AlignTop);
    auto* who = new QVBoxLayout;
    who->setSpacing(2);
    m_name = makeLabel({}, "titleLarge", header);
    m_name->setWordWrap(true);
    m_name->setMaximumHeight(60);
    // A name of one long word would otherwise set the pane's least width.
    m_name->setMinimumWidth(1);
    who->addWidget(m_name);
    m_phone = new QToolButton(header);
    m_phone->setObjectName(QStringLiteral("phoneMenu"));
    // The button has no action of its own: a click opens the menu that renderCustomer attaches.
    m_phone->setPopupMode(QToolButton::InstantPopup);
    m_phone->setToolButtonStyle(Qt::ToolButtonTextOnly);
    who->addWidget(m_phone, 0, Qt::AlignLeft);
    m_address = makeLabel({}, "bodySmall", header);
    m_address->setWordWrap(true);
    who->addWidget(m_address);
    top->addLayout(who, 1);
    m_menu = new IconButton(AppIcon::moreVert, QString(), {}, header);
    m_menu->setObjectName(QStringLiteral("customerMenu"));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    top->addWidget(m_menu, 0, Qt::AlignTop);
    column->addLayout(top);
    // The edits of this customer that the sync did not keep, while the page is open.
    m_lostEdits = new QWidget(header);
    auto* lost = new QVBoxLayout(m_lostEdits);
    // The gap above the notes is a margin inside the widget, so it disappears with the widget when
    // there are none.
    lost->setContentsMargins(0, 10, 0, 0);
    m_lostEdits->hide();
    column->addWidget(m_lostEdits);
    column->addSpacing(14);

    m_balanceLabel = makeLabel({}, "labelMedium", header);
    m_balanceLabel->setProperty("tone", QStringLiteral("variant"));
    column->addWidget(m_balanceLabel);
    m_balance = new MoneyText(0, header);
    m_balance->setObjectName(QStringLiteral("balanceAmount"));
    m_balance->setSuffix(true);
    m_balance->setStyleRole(TextStyleRole::headlineSmall);
    column->addWidget(m_balance);

    m_figures = new QWidget(header);
    auto* figures = new QHBoxLayout(m_figures);
    figures->setContentsMargins(0, 10, 0, 0);
    figures->setSpacing(20);
    // The pointers are taken by reference so that the lambda sets the members themselves; given
    // and returned get the same look from one place.
    auto figure = [&](QLabel*& label, MoneyText*& amount) {
        auto* box = new QVBoxLayout;
        box->setSpacing(0);
        label = makeLabel({}, "labelSmall", m_figures);
        label->setProperty("tone", QStringLiteral("variant"));
        amount = new MoneyText(0, m_figures);
        amount->setSuffix(true);
        amount->setStyleRole(TextStyleRole::titleSmall);
        box->addWidget(label);
        box->addWidget(amount);
        figures->addLayout(box);
    };
    figure(m_givenLabel, m_given);
    figure(m_returnedLabel, m_returned);
    figures->addStretch(1);
    // Hidden until renderDetail has a value, so that zeros are not shown as if they were the
    // customer's totals.
    m_figures->hide();
    column->addWidget(m_figures);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 12, 0, 0);
    buttons->setSpacing(10);
    m_giveLoan = new AppButton({}, header);
    m_giveLoan->setObjectName(QStringLiteral("giveLoanButton"));
    m_giveLoan->setIcon(appIconOf(AppIcon::add, AppTheme::current().colors.onPrimary));
    m_giveLoan->setAction([this] { giveLoan(); });
    m_newPayment = new AppButton({}, header);
    m_newPayment->setObjectName(QStringLiteral("newPaymentButton"));
    m_newPayment->setVariant(AppButton::Variant::outlined);
    m_newPayment->setIcon(appIconOf(AppIcon::payments, AppTheme::current().colors.primary));
    m_newPayment->setAction([this] { newPayment(); });
    buttons->addWidget(m_giveLoan);
    buttons->addWidget(m_newPayment);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return header;
}

int CustomerDetailView::pageState() const {
    return m_pages->currentIndex();
}

// Menus, empty states and the balance label get their texts inside the render methods, so a
// language change has to run all of those again and not only rename the fixed labels.
void CustomerDetailView::retranslate() {
    m_tabs->setTabText(0, t::tabHistory());
    m_tabs->setTabText(1, t::tabDebts());
    m_tabs->setTabText(2, t::tabPayments());
    // The fourth tab is optional, so the count is checked before it is named.
    if (m_tabs->count() > 3) m_tabs->setTabText(3, t::tabMessages());
    m_givenLabel->setText(t::given());
    m_returnedLabel->setText(t::returned());
    m_giveLoan->setLabel(t::giveLoan());
    m_newPayment->setLabel(t::newPayment());
    // The empty state is given its text when it is made, so a new language needs a new widget,
    // placed at the index that stands for not found.
    m_notFound->deleteLater();
    m_notFound = new EmptyState(AppIcon::people, t::customerNotFound(), {}, {}, {}, m_pages);
    m_pages->insertWidget(2, m_notFound);
    renderCustomer();
    renderDetail();
    renderDebts();
    renderPayments();
    renderLostEdits();
}

void CustomerDetailView::renderLostEdits() {
    // The block is rebuilt from nothing on each call. Only direct children are listed, since
    // deleting them also deletes what they contain; a recursive search would delete the nested
    // widgets twice.
    qDeleteAll(m_lostEdits->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    // While loading, or after a failure with no earlier value, the list counts as empty and the
    // area stays hidden, with no spinner or error of its own.
    const QList<LostEdit> lost =
        m_container.read(recordLostEditsProvider(m_id))->state().value().value_or(QList<LostEdit>());
    // The controller is null while nobody is signed in. The notes are then hidden even if the list
    // has some, as their buttons could not write anything.
    auto controller = m_container.read(lostEditsControllerProvider);
    m_lostEdits->setVisible(controller && !lost.isEmpty());
    if (!controller || lost.isEmpty()) return;
    // Applying again passes the whole edit as it was shown, not just its id, which selects the
    // overload that leaves a record changed since unwritten. Both callbacks hold their own copy of
    // the controller handle.
    m_lostEdits->layout()->addWidget(lostEditsBlock(
        lost, [controller](const LostEdit& shown) { return controller->reapply(shown); },
        [controller](const QString& id) { return controller->dismiss(id); }, m_lostEdits));
}

// Renders straight after dropping the cached customer, so the page reflects the provider's new
// state at once.
void CustomerDetailView::reloadCustomer() {
    m_container.invalidate(customerByIdProvider(m_id));
    renderCustomer();
}

// Picks the page from the customer's state. An error counts only when there is no value, so a
// failed reload leaves the known customer on screen; no value and no error means loading.
void CustomerDetailView::renderCustomer() {
    const auto& state = m_container.read(customerByIdProvider(m_id))->state();
    if (state.hasError() && !state.hasValue()) {
        // takeAt hands over the layout item but not its widget, so the item is freed here and the
        // widget on the next line. On the first failure the layout is empty, takeAt returns null,
        // and deleting null does nothing.
        delete m_failed->layout()->takeAt(0);
        qDeleteAll(m_failed->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        m_failed->layout()->addWidget(EmptyState::error(describeFailure(state.error()), m_failed));
        m_pages->setCurrentIndex(1);
        return;
    }
    if (!state.hasValue()) {
        m_pages->setCurrentIndex(0);
        return;
    }
    // There are two levels here: the state having a value means the read has finished, and an
    // empty customer inside it means there is none. The member is cleared in that case too, which
    // makes editCustomer and toggleArchive do nothing.
    m_customer = *state.value();
    if (!m_customer) {
        m_pages->setCurrentIndex(2);
        return;
    }
    const Customer& c = *m_customer;
    m_avatar->setName(c.fullName);
    m_name->setText(c.fullName);
    m_address->setText(c.address.value_or(QString()));
    m_address->setVisible(c.address.has_value() && !c.address->isEmpty());

    const auto links = contactLinks(m_container);
    const bool hasPhone = c.phone && !c.phone->isEmpty();
    // The button needs both a number and a way to open links. With no opener the header leaves the
    // number out, even if the customer has one.
    m_phone->setVisible(hasPhone && links.has_value());
    if (hasPhone && links) {
        m_phone->setText(displayPhone(*c.phone) + QStringLiteral(" ▾"));
        m_phone->setToolTip(displayPhone(*c.phone));
        m_phone->setStyleSheet(QStringLiteral("color: %1; padding: 0; font-size: 13px;")
                                   .arg(AppTheme::current().colors.primary.name()));
        auto* menu = new QMenu(m_phone);
        // The actions hold copies of the number and the opener, so they stay valid when a later
        // render replaces the customer.
        const QString phone = *c.phone;
        const ContactLinks open = *links;
        menu->addAction(t::call(), [open, phone] { open.call(phone); });
        menu->addAction(t::sms(), [open, phone] { open.sms(phone); });
        menu->addAction(t::telegram(), [open, phone] { open.telegram(phone); });
        if (QMenu* old = m_phone->menu()) old->deleteLater();
        setMenuInsideWindow(m_phone, menu);
    }

    auto* menu = new QMenu(m_menu);
    // The data strings identify the actions whatever the language, while their titles change with
    // it.
    menu->addAction(t::edit(), this, [this] { editCustomer(); })->setData(QStringLiteral("edit"));
    // The statement and Telegram entries appear only when their providers supply a function to
    // open them. Each action keeps a copy of that function, so it does not read the provider again
    // when clicked.
    if (auto openStatement = m_container.read(ledgerExtensionsProvider)->openStatement) {
        menu->addAction(texts::reports::statementMenu(), this,
                        [this, openStatement] { openStatement(this, m_container, m_id); })
            ->setData(QStringLiteral("statement"));
    }
    if (auto openTelegram = m_container.read(ledgerTelegramLinkProvider)->open) {
        menu->addAction(texts::staff::telegramCustomer(), this,
                        [this, openTelegram] { openTelegram(this, m_container, m_id); })
            ->setData(QStringLiteral("telegram"));
    }
    // The title follows the archived flag, which is why the menu is rebuilt on each render: after
    // a reload the entry offers the opposite step.
    menu->addAction(c.isArchived ? t::unarchiveAction() : t::archiveAction(), this, [this] { toggleArchive(); })
        ->setData(QStringLiteral("archive"));
    // An action of the old menu may have led to this render through reloadCustomer, so the menu is
    // deleted later and not under its own signal. It has to be looked up before the new menu takes
    // its place.
    if (QMenu* old = m_menu->menu()) old->deleteLater();
    setMenuInsideWindow(m_menu, menu);
    // The customer's page is raised last, once the header and its menus are filled.
    m_pages->setCurrentIndex(3);
}

void CustomerDetailView::renderDetail() {
    const auto& state = m_container.read(customerDetailProvider(m_id))->state();
    // The header keeps the last value while the detail reloads or fails.
    const std::optional<CustomerDetail>& detail = state.value();
    // With no detail yet the balance counts as zero, while the given and returned figures stay
    // hidden.
    const qint64 balance = detail ? detail->balance : 0;
    m_balanceLabel->setText(balance < 0 ? t::advance() : t::balance());
    // The label carries the sign: a balance of -1500 is shown as an advance of 1500, and 1500 as a
    // balance of 1500.
    m_balance->setAmount(balance < 0 ? -balance : balance);
    m_balance->setStyleSheet({});
    m_balance->setColoured(false);
    // The colour is taken from the signed balance, because the amount handed to the widget above
    // has lost its sign.
    m_balance->setStyleSheet(QStringLiteral("color: %1; font-size: 24px; font-weight: 700;")
                                 .arg(BalanceColors::current().balanceColor(balance).name()));
    m_figures->setVisible(detail.has_value());
    if (detail) {
        m_given->setAmount(detail->totalGiven());
        m_returned->setAmount(detail->totalPaid());
    }

    // The history tab puts an error before an older value, unlike the header, which goes on
    // showing the last figures. Loading is tested before the activity is read, since an absent
    // detail has none to read.
    if (state.hasError()) {
        m_historyArea->showError(state.error());
    } else if (!detail) {
        m_historyArea->showLoading();
    } else if (detail->activity.isEmpty()) {
        m_historyArea->showEmpty(new EmptyState(AppIcon::history, t::noActivity(), t::noActivityHint()));
    } else {
        m_historyModel->setRows(activityRows(detail->activity));
        m_historyArea->showContent();
    }
}

void CustomerDetailView::renderDebts() {
    const auto& state = m_container.read(debtListProvider({m_id, DebtFilter::all}))->state();
    // Unlike renderCustomer, this shows an error even when an earlier value is still held, so a
    // failed load replaces the debts already listed.
    if (state.hasError()) return m_debtsArea->showError(state.error());
    if (!state.hasValue()) return m_debtsArea->showLoading();
    if (state.value()->debts.isEmpty()) {
        return m_debtsArea->showEmpty(new EmptyState(AppIcon::receipt, t::noEntries(), t::noEntriesHint()));
    }
    m_debtsModel->setRows(state.value()->debts);
    m_debtsArea->showContent();
    // A short page may leave nothing to scroll, so the trigger is asked directly after the rows
    // are in place. It is asked only while more debts remain, which ends the loading after the
    // last page.
    if (state.value()->more) m_debtsNearEnd->check();
}

// Follows the same order as renderDebts: error, loading, empty, then rows. The payments come
// grouped by day and are turned into one run of rows for the model, and the near-end check again
// follows only while more remain.
void CustomerDetailView::renderPayments() {
    const auto& state = m_container.read(paymentListProvider(m_id))->state();
    if (state.hasError()) return m_paymentsArea->showError(state.error());
    if (!state.hasValue()) return m_paymentsArea->showLoading();
    if (state.value()->isEmpty()) {
        return m_paymentsArea->showEmpty(new EmptyState(AppIcon::payments, t::noPayments(), t::noPaymentsHint()));
    }
    m_paymentsModel->setRows(paymentRows(state.value()->days));
    m_paymentsArea->showContent();
    if (state.value()->more) m_paymentsNearEnd->check();
}

void CustomerDetailView::editCustomer() {
    // There is no customer while the page is loading or after one was not found, so there is
    // nothing to edit.
    if (!m_customer) return;
    // The form gets a copy of the customer and answers later. An empty answer means nothing was
    // saved, and the customer is then not read again.
    thenOn(CustomerFormSheet::show(this, m_container, {.customer = *m_customer}), this,
           [this](std::optional<Customer> saved) {
               if (saved) reloadCustomer();
           });
}

void CustomerDetailView::toggleArchive() {
    if (!m_customer) return;
    // The target is fixed at the click and captured by value, so the write and the message agree
    // even if the customer is reloaded in between: an active customer gives true, which archives
    // and reports archiving.
    const bool archive = !m_customer->isArchived;
    // This only prepares the write; it starts when one of the two calls below runs it. The id is
    // copied into the inner function, so that function does not reach back into the view.
    auto write = ledgerWrite<void>(
        m_container, [id = m_id, archive](LedgerController& ledger) { return ledger.setArchived(id, archive); });
    // Reading the customer again is what flips the menu entry, as the shown copy is not changed
    // here.
    auto done = [this, archive] {
        AppSnackbar::success(this, archive ? t::customerArchived() : t::customerUnarchived());
        reloadCustomer();
    };
    // Only archiving asks first.
    if (archive) {
        confirmThenWrite<void>(this, {t::archiveAction(), t::archiveAsk(), t::archiveAction()}, write, done);
    } else {
        runWrite<void>(this, write, done);
    }
}

// Passes only the customer's id and does not wait for the form: the balance and the lists change
// through the provider subscriptions, not from here.
void CustomerDetailView::giveLoan() {
    DebtFormSheet::show(this, m_container, {.customerId = m_id});
}

void CustomerDetailView::newPayment() {
    PaymentFormSheet::show(this, m_container, {.customerId = m_id});
}

void openCustomerPage(QWidget* anchor, ProviderContainer& container, const QString& customerId,
                      const QString& fullName) {
    // Without a navigator the view is not even made: it reads the customer.
    if (!AppNavigator::of(anchor)) return;
    // The title is the name given by the caller, so the bar can show it while the view is still
    // loading the customer by id.
    pushTitledPage(anchor, QStringLiteral("customerPage"), fullName, new CustomerDetailView(container, customerId));
}

}  // namespace borvik

#include "moc_customer_detail_view.cpp"
