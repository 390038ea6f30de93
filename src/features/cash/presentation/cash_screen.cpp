/*
 * Builds the cash book page from provider state: a fixed column of figures on the left, and a
 * filtered list of entries by day on the right. User choices are written to providers or open
 * sheets and pages. Listeners then call renderOverview, renderFilters or renderEntries, which read
 * the providers again and redraw their part. The chips and the wallet list share one numbering,
 * which renderFilters sets and the click handlers in the constructor rely on. The constructor
 * creates the permanent widgets, connects the listeners and then runs the three renders once,
 * since titles, labels and rows are filled in there.
 */
#include "features/cash/presentation/cash_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/checked_math.h"
#include "core/utils/money.h"
#include "features/cash/cash_controller.h"
#include "features/cash/cash_labels.h"
#include "features/cash/cash_providers.h"
#include "features/cash/presentation/adjust_balance_sheet.h"
#include "features/cash/presentation/cash_day_list.h"
#include "features/cash/presentation/cash_entry_form_sheet.h"
#include "features/cash/presentation/cash_orders_screen.h"
#include "features/cash/presentation/cash_report_screen.h"
#include "features/cash/presentation/cash_widgets.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "features/sync/presentation/sync_widgets.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/more_texts.h"
#include "l10n/texts/shell_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::cash;

namespace {

// Caps the tiles in buildUpcoming; further payments are reached through the button beside the
// heading.
constexpr int kUpcomingShown = 3;
// The position in this array is the chip index, so the order must match the labels set in
// renderFilters: all, income, expense. Chip 0 maps to nullopt, which stands for no direction
// filter.
const std::optional<CashDirection> kDirectionFilters[] = {std::nullopt, CashDirection::income, CashDirection::expense};

// A row of the wallets: the whole row opens the adjustment sheet. A frame
// rather than a button, so that the hint under a name can wrap.
class WalletRowButton : public QFrame {
public:
    // Lays out icon, names and amounts from one balance and keeps no link to it: a changed balance
    // shows up when renderOverview builds a new row. The callback runs from both the mouse and the
    // key handler below.
    WalletRowButton(const AccountBalance& balance, std::function<void()> open, QWidget* parent)
        : QFrame(parent), m_open(std::move(open)) {
        const ColorScheme& c = AppTheme::current().colors;
        const CashAccount& wallet = balance.account;
        setObjectName(QStringLiteral("walletRow"));
        setCursor(Qt::PointingHandCursor);
        // A plain frame takes no focus by itself; with this the row can be reached by Tab and
        // keyPressEvent gets its keys.
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(wallet.name);
        // The selector names the object because labels are frames too: a bare QFrame rule would
        // give the labels inside the row the same radius and hover background.
        setStyleSheet(QStringLiteral("QFrame#walletRow { border-radius: 10px; } QFrame#walletRow:hover { background: %1; }")
                          .arg(c.surfaceContainer.name(QColor::HexArgb)));
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(12);
        line->addWidget(makeCashIcon(walletIcon(wallet.kind), 22, c.primary, this), 0, Qt::AlignTop);
        auto* names = new QVBoxLayout;
        names->setSpacing(0);
        auto* name = makeLabel(wallet.name, "bodyLarge", this);
        // The name's own width is ignored in the layout, so a long wallet name cannot push the
        // amounts out of the fixed-width column.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(name);
        // Strictly below zero: a wallet at exactly 0 gets no hint.
        if (balance.balance < 0) {
            auto* hint = makeLabel(t::negativeHint(), "bodySmall", this);
            hint->setObjectName(QStringLiteral("negativeHint"));
            hint->setWordWrap(true);
            hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
            names->addWidget(hint);
        }
        if (balance.disagreeingCounts.size() > 1) {
            // Two counts of the drawer from one balance (two devices): the
            // owner counts again rather than have both differences booked.
            QStringList counts;
            // A count is never broken across two lines.
            for (qint64 count : balance.disagreeingCounts) {
                counts << amountInCurrency(count, wallet.currency).replace(QLatin1Char(' '), QChar(0x00A0));
            }
            // The separator keeps its ordinary spaces while those inside the amounts are
            // non-breaking, so a long text wraps between two counts.
            auto* disagree = makeLabel(t::countsDisagree().arg(counts.join(QStringLiteral(" / "))), "bodySmall", this);
            disagree->setObjectName(QStringLiteral("countsDisagree"));
            disagree->setWordWrap(true);
            disagree->setStyleSheet(QStringLiteral("color: %1;").arg(c.error.name()));
            names->addWidget(disagree);
        }
        line->addLayout(names, 1);
        auto* amounts = new QVBoxLayout;
        amounts->setSpacing(0);
        // A wallet in another currency shows two amounts: its own on the first line and the so'm
        // equivalent, marked as approximate, below. A so'm wallet has just the first.
        const bool foreign = wallet.currency != Currency::uzs;
        auto* amount = makeLabel(foreign ? amountInCurrency(balance.balance, wallet.currency) : somText(balance.balance),
                                 "bodyLarge", this);
        amount->setObjectName(QStringLiteral("walletBalance"));
        amount->setAlignment(Qt::AlignRight);
        amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
        amounts->addWidget(amount);
        if (foreign) {
            auto* som = makeLabel(QStringLiteral("≈ ") + somText(balance.balanceUzs), "bodySmall", this);
            som->setObjectName(QStringLiteral("walletSom"));
            som->setAlignment(Qt::AlignRight);
            som->setProperty("tone", QStringLiteral("variant"));
            amounts->addWidget(som);
        }
        line->addLayout(amounts);
    }

protected:
    // Acts on release and within the row's bounds, so pressing the row and dragging off it before
    // letting go cancels the click. Other buttons go on to the base class.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) return m_open();
        QFrame::mouseReleaseEvent(event);
    }
    // Gives the focused row the keys a button would answer to; the rest are passed on so that Tab
    // and the page's shortcuts keep working.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            return m_open();
        }
        QFrame::keyPressEvent(event);
    }

private:
    std::function<void()> m_open;
};

}  // namespace

// Order matters here: the bar, the chips, the model, the list and its wrapper must exist before
// the first render at the end, because the render methods use them without null checks.
CashScreen::CashScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_model(new CashDayRowsModel(this)) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("cashScreen"));
    // The title is left out here because renderOverview sets it, which also lets it follow a
    // change of language.
    m_bar = new AppBar(this);
    auto* orders = makeCashIconButton(CashIcon::briefcase, t::orders(), [this] { CashOrdersScreen::open(this, m_container); },
                                      m_bar);
    orders->setObjectName(QStringLiteral("ordersButton"));
    m_bar->addAction(orders);
    auto* report = makeCashIconButton(CashIcon::barChart, t::report(),
                                      [this] { CashReportScreen::open(this, m_container); }, m_bar);
    report->setObjectName(QStringLiteral("reportButton"));
    m_bar->addAction(report);
    // Changes made here wait for the service like any other: the bar says so.
    m_bar->addAction(new SyncIndicator(m_container));
    layout->addWidget(m_bar);

    auto* panes = new QHBoxLayout;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    m_overview = new QWidget;
    m_overview->setObjectName(QStringLiteral("cashOverview"));
    m_overviewColumn = new QVBoxLayout(m_overview);
    m_overviewColumn->setContentsMargins(16, 8, 16, 24);
    m_overviewColumn->setSpacing(12);
    QScrollArea* overviewScroll = makeScrollBody(m_overview, this);
    // The window is at least 1000 px wide: the figures take a column of their
    // own and the entries keep the rest, each scrolling by itself.
    overviewScroll->setFixedWidth(420);
    // With no sideways scrolling, anything wider than the column would be cut off; this is why the
    // longer texts in the blocks have word wrap on.
    overviewScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panes->addWidget(overviewScroll);

    auto* entriesPane = new QWidget(this);
    auto* entriesColumn = new QVBoxLayout(entriesPane);
    entriesColumn->setContentsMargins(0, 8, 0, 0);
    entriesColumn->setSpacing(4);
    auto* filters = new QWidget(entriesPane);
    // The wallets on a line of their own: beside the directions their chips
    // ran past the pane's edge even on a wide window, the last one cut.
    auto* filterLine = new QVBoxLayout(filters);
    filterLine->setContentsMargins(16, 0, 16, 4);
    filterLine->setSpacing(4);
    // Both chip rows start without labels; renderFilters supplies them together with the
    // selection.
    m_directions = new ChoiceChips(filters);
    m_directions->setObjectName(QStringLiteral("directionChips"));
    m_wallets = new ChoiceChips(filters);
    m_wallets->setObjectName(QStringLiteral("walletFilterChips"));
    filterLine->addWidget(m_directions);
    filterLine->addWidget(m_wallets);
    entriesColumn->addWidget(filters);
    // Choosing the chosen chip sets the same value again: no chip turns itself off.
    connect(m_directions, &ChoiceChips::chosen, this, [this](int index) {
        if (index >= 0 && index < int(std::size(kDirectionFilters))) {
            m_container.read(cashQueryProvider)->setDirection(kDirectionFilters[index]);
        }
    });
    // Chip 0 is "all wallets", so wallet chips are shifted by one: chip 2 selects m_walletList[1].
    // The list is read at the time of the click and has to be the one the labels were made from,
    // which renderFilters ensures by setting both together.
    connect(m_wallets, &ChoiceChips::chosen, this, [this](int index) {
        if (index == 0) m_container.read(cashQueryProvider)->setAccount(std::nullopt);
        else if (index - 1 < m_walletList.size()) m_container.read(cashQueryProvider)->setAccount(m_walletList[index - 1].id);
    });
    // The first callback opens a row, the second removes it. Opening splits by kind of entry: a
    // count goes to the balance sheet of its wallet, anything else to the entry form.
    m_list = makeCashDayList(
        m_model, CashDayDelegate::Mode::full,
        [this](const CashEntryView& view) {
            // A count's row opens the count: it is changed by counting again.
            if (view.entry.isCount()) {
                // The sheet needs the wallet's balance as well as the entry, so the summary is
                // read afresh and searched by account id. While it has no value, or if the wallet
                // is not in it, the loop finds nothing and the click has no effect.
                const CashSummary summary = m_container.read(cashSummaryProvider)->state().valueOr(CashSummary{});
                for (const AccountBalance& balance : summary.accounts) {
                    if (balance.account.id == view.entry.accountId) {
                        AdjustBalanceSheet::show(this, m_container, balance, view.entry);
                        return;
                    }
                }
                // Ends here even without a match, so that a count does not fall through to the
                // ordinary entry form.
                return;
            }
            // Handing over the entry is what sets this call apart from the income and expense
            // buttons, which pass a direction alone.
            CashEntryFormSheet::show(this, m_container, view.entry.direction, {.entry = view.entry});
        },
        [this](const CashEntryView& view) { removeEntry(view.entry); }, entriesPane);
    m_list->setObjectName(QStringLiteral("cashEntriesList"));
    // Older days load as the list nears its end.
    m_nearEnd = new NearEndTrigger(m_list, [this] { m_container.read(cashEntriesProvider)->loadMore(); });
    // Wraps the list so that renderEntries can put a loading, error or empty state in its place
    // without destroying the list or its model.
    m_results = new AsyncArea(m_list, entriesPane);
    entriesColumn->addWidget(m_results, 1);
    panes->addWidget(entriesPane, 1);
    layout->addLayout(panes, 1);

    // The desktop's pull to refresh: the figures start again with a new now.
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // Limits the key to when the focus is on this screen or one of its children, so other pages
    // can use the same key for themselves.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] { m_container.invalidate(cashSummaryProvider); });

    // These are the five providers renderOverview and its helpers read. A provider newly read
    // there has to be added here as well, or the column would not follow its changes.
    for (const ProviderBase* holder : std::initializer_list<const ProviderBase*>{
             &cashSummaryProvider, &ratelessEntriesProvider, &spendingProvider(SpendingPeriod::month),
             &cashUpcomingPaymentsProvider, &cashSeedProvider}) {
        m_container.listen(*holder, this, [this] { renderOverview(); });
    }
    // The filters depend on two sources, the query for the selection and the accounts for the
    // wallet chips, and either one redraws both rows of chips.
    m_container.listen(cashQueryProvider, this, [this] { renderFilters(); });
    m_container.listen(cashAccountsProvider, this, [this] { renderFilters(); });
    m_container.listen(cashEntriesProvider, this, [this] { renderEntries(); });
    // Texts, colours and amounts are set when the parts are built: a new
    // language, theme or money format builds them again.
    const auto renderAll = [this] {
        renderOverview();
        renderFilters();
        renderEntries();
    };
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, renderAll);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, renderAll);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, renderAll);
    renderOverview();
    renderFilters();
    renderEntries();
}

// Rebuilds the whole column from current provider state instead of patching it, so pointers to its
// blocks must not be kept between calls. The order of the addWidget calls is the order on screen,
// and a block with nothing to tell is left out.
void CashScreen::renderOverview() {
    m_bar->setTitle(texts::shell::cashBook());
    // Seeds a new shop's wallets and categories the first time the screen shows.
    m_container.read(cashSeedProvider);
    // Taking an item out of the layout does not delete its widget, so both are deleted. The
    // trailing stretch has a null widget, which delete accepts. The column may hold just widgets
    // and stretches at its top level: the widgets of a nested layout would stay behind.
    while (QLayoutItem* item = m_overviewColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Loading or failed, the figures stand at the empty summary.
    const CashSummary summary = m_container.read(cashSummaryProvider)->state().valueOr(CashSummary{});
    // No wallets means a null result and no panel, for instance while the summary is still
    // loading.
    if (QWidget* wallets = buildWallets(summary, m_overview)) m_overviewColumn->addWidget(wallets);

    // Without a value the number counts as 0, so the warning stays hidden while loading or after
    // an error.
    const qint64 rateless = m_container.read(ratelessEntriesProvider)->state().valueOr(0);
    if (rateless > 0) {
        const QColor warning = BalanceColors::current().warningColor();
        auto* box = new QFrame(m_overview);
        box->setObjectName(QStringLiteral("ratelessWarning"));
        QColor tint = warning;
        // The background is a faint tint of the warning colour. The style sheet has to use the
        // HexArgb form, because the plain name() drops the alpha and would give a solid box.
        tint.setAlphaF(0.12f);
        box->setStyleSheet(QStringLiteral("QFrame#ratelessWarning { background: %1; border-radius: 12px; }")
                               .arg(tint.name(QColor::HexArgb)));
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(12, 10, 12, 10);
        line->addWidget(makeCashIcon(CashIcon::warning, 20, warning, box), 0, Qt::AlignTop);
        auto* text = makeLabel(t::ratelessWarning(rateless), "bodySmall", box);
        text->setObjectName(QStringLiteral("ratelessText"));
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: %1;").arg(warning.name()));
        line->addWidget(text, 1);
        m_overviewColumn->addWidget(box);
    }

    m_overviewColumn->addWidget(buildMonthBar(summary, m_overview));

    // The card needs both a loaded value and something in it; the value is a pointer and is
    // dereferenced only after hasValue().
    const auto& spending = m_container.read(spendingProvider(SpendingPeriod::month))->state();
    if (spending.hasValue() && !spending.value()->isEmpty()) {
        auto* card = new SpendingSummary(*spending.value(), [this] { SpendingScreen::open(this, m_container); },
                                         m_overview);
        m_overviewColumn->addWidget(card);
    }
    m_overviewColumn->addWidget(buildActions(m_overview));
    m_overviewColumn->addWidget(buildUpcoming(m_overview));
    // Takes up the spare height, so that on a tall window the blocks stay together at the top.
    m_overviewColumn->addStretch(1);
}

// Returns null when there are no accounts, which the caller must check; otherwise a panel with one
// row per wallet and the total beneath.
QWidget* CashScreen::buildWallets(const CashSummary& summary, QWidget* parent) {
    if (summary.accounts.isEmpty()) return nullptr;
    QVBoxLayout* column = nullptr;
    QFrame* panel = makeCashPanel(parent, &column);
    panel->setObjectName(QStringLiteral("cashWallets"));
    column->setSpacing(2);
    for (const AccountBalance& balance : summary.accounts) {
        // The balance is captured by copy: the summary is a local of renderOverview and is gone by
        // the time the row is clicked. The sheet thus opens with the figures the row shows.
        column->addWidget(new WalletRowButton(
            balance, [this, balance] { AdjustBalanceSheet::show(this, m_container, balance); }, panel));
    }
    column->addWidget(makeDivider(panel));
    auto* total = new QHBoxLayout;
    total->setContentsMargins(8, 4, 8, 0);
    auto* label = new QVBoxLayout;
    label->setSpacing(0);
    label->addWidget(makeLabel(t::total(), "titleSmall", panel));
    // With several currencies the total rests on conversion, so it gets both the note and the "≈"
    // sign; with one currency neither appears.
    const bool mixed = summary.isMixedCurrency();
    if (mixed) {
        auto* note = makeLabel(t::atRecordedRates(), "bodySmall", panel);
        note->setObjectName(QStringLiteral("ratesNote"));
        note->setProperty("tone", QStringLiteral("variant"));
        label->addWidget(note);
    }
    total->addLayout(label);
    // For the colour below the sign is turned round: 500 000 at hand is passed as -500 000. The
    // saturating subtraction covers the smallest qint64, whose plain negation would overflow.
    const qint64 sum = summary.totalUzs();
    auto* amount = new FitLabel((mixed ? QStringLiteral("≈ ") : QString()) + somText(sum), panel);
    amount->setObjectName(QStringLiteral("walletsTotal"));
    amount->setProperty("textStyle", textStyleName(TextStyleRole::titleLarge));
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setMinimumHeight(32);
    // A positive total is money at hand: the colour of an advance.
    amount->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;")
                              .arg(BalanceColors::current().balanceColor(saturatingSub(0, sum)).name()));
    total->addWidget(amount, 1);
    column->addLayout(total);
    return panel;
}

// Shows the month's income, expense and difference in three equal columns.
QWidget* CashScreen::buildMonthBar(const CashSummary& summary, QWidget* parent) {
    const BalanceColors ledger = BalanceColors::current();
    QVBoxLayout* column = nullptr;
    QFrame* panel = makeCashPanel(parent, &column);
    panel->setObjectName(QStringLiteral("cashMonthBar"));
    column->addWidget(makeLabel(t::thisMonth(), "titleSmall", panel));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(12);
    // With 900 in and 1 200 out, left is -300, while the colour below gets 300. That opposite
    // value comes from swapping the operands, since negating a result held at the lower limit
    // would overflow.
    const qint64 left = saturatingSub(summary.monthIn, summary.monthOut);
    figures->addWidget(new CashFigure(t::income(), summary.monthIn, ledger.advanceColor(), panel), 1);
    figures->addWidget(new CashFigure(t::expense(), summary.monthOut, ledger.debtColor(), panel), 1);
    figures->addWidget(new CashFigure(t::left(), left,
                                      ledger.balanceColor(saturatingSub(summary.monthOut, summary.monthIn)), panel),
                       1);
    column->addLayout(figures);
    return panel;
}

// Builds both buttons in one loop, so they differ by direction alone: label, object name, icon,
// background and the form they open.
QWidget* CashScreen::buildActions(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    const QColor expense = BalanceColors::current().debtColor();
    for (const CashDirection direction : {CashDirection::income, CashDirection::expense}) {
        const bool income = direction == CashDirection::income;
        auto* button = new AppButton(income ? t::income() : t::expense(), box);
        button->setObjectName(income ? QStringLiteral("incomeButton") : QStringLiteral("expenseButton"));
        button->setIcon(cashIconOf(income ? CashIcon::income : CashIcon::expense, Qt::white));
        button->setMinimumHeight(48);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; }")
                                  .arg((income ? incomeButtonGreen() : expense).name()));
        // Captures the direction by value, as the loop variable does not outlive its turn.
        button->setAction([this, direction] { CashEntryFormSheet::show(this, m_container, direction); });
        line->addWidget(button, 1);
    }
    return box;
}

// The heading with its two buttons is built in any case, so a payment can be added while the list
// is empty, loading or failed.
QWidget* CashScreen::buildUpcoming(QWidget* parent) {
    const ColorScheme& c = AppTheme::current().colors;
    QVBoxLayout* column = nullptr;
    QFrame* panel = makeCashPanel(parent, &column);
    panel->setObjectName(QStringLiteral("upcomingPayments"));
    auto* head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(makeCashIcon(CashIcon::receipt, 20, c.primary, panel));
    head->addWidget(makeLabel(texts::more::utilities(), "titleSmall", panel), 1);
    auto* add = makeCashIconButton(CashIcon::add, t::newPayment(),
                                   [this] { ScheduledPaymentFormSheet::show(this, m_container); }, panel);
    add->setObjectName(QStringLiteral("newPaymentButton"));
    head->addWidget(add);
    auto* all = new QPushButton(t::all(), panel);
    all->setObjectName(QStringLiteral("allPaymentsButton"));
    all->setProperty("variant", QStringLiteral("text"));
    connect(all, &QPushButton::clicked, this, [this] { ScheduledPaymentsScreen::open(this, m_container); });
    head->addWidget(all);
    column->addLayout(head);
    // Loading or failed, the block shows its hint.
    const QList<ScheduledPaymentView> upcoming = m_container.read(cashUpcomingPaymentsProvider)->state().valueOr({});
    if (upcoming.isEmpty()) {
        auto* hint = makeLabel(t::billsHint(), "bodySmall", panel);
        hint->setObjectName(QStringLiteral("billsHint"));
        hint->setWordWrap(true);
        hint->setProperty("tone", QStringLiteral("variant"));
        column->addWidget(hint);
    }
    // With five payments tiles 0 to 2 are built, with two both, and with none the loop does not
    // run, so the hint and tiles do not appear together. The cast gives qMin two arguments of the
    // same type, which it requires.
    for (int i = 0; i < qMin(kUpcomingShown, int(upcoming.size())); ++i) {
        column->addWidget(new ScheduledPaymentTile(m_container, upcoming[i], true, panel));
    }
    return panel;
}

// Selection is taken from the query and not from the last click, so the chips also follow a query
// changed elsewhere.
void CashScreen::renderFilters() {
    const CashQuery query = m_container.read(cashQueryProvider)->state();
    m_directions->setLabels({t::all(), t::income(), t::expense()});
    for (int i = 0; i < int(std::size(kDirectionFilters)); ++i) {
        // Optionals are compared whole: two empty ones are equal, so a query without a direction
        // selects the first chip.
        if (kDirectionFilters[i] == query.direction) m_directions->setSelected(i);
    }
    // Replaced in the same call as the labels below, which keeps the click handler's index valid
    // for this list. While the accounts have no value the list is empty.
    m_walletList = m_container.read(cashAccountsProvider)->state().valueOr({});
    // With one wallet there is nothing to choose between.
    m_wallets->setVisible(m_walletList.size() > 1);
    QStringList names{t::allWallets()};
    // Starts at 0 for no wallet filter and at -1 for a wallet not yet found. A query for the
    // second wallet matches at i = 1 and gives chip 2. If it stays -1, the selection is cleared,
    // because marking "all wallets" would misstate a list that is still filtered.
    int chosen = query.accountId ? -1 : 0;
    for (int i = 0; i < m_walletList.size(); ++i) {
        names << m_walletList[i].name;
        if (query.accountId && m_walletList[i].id == *query.accountId) chosen = i + 1;
    }
    m_wallets->setLabels(names);
    if (chosen >= 0) m_wallets->setSelected(chosen);
    else m_wallets->clearSelection();
}

// Picks one of four states in a fixed order: error, loading, empty, content. The first two return
// before the model is touched, so its earlier rows stay in place behind them.
void CashScreen::renderEntries() {
    const auto& state = m_container.read(cashEntriesProvider)->state();
    if (state.hasError()) return m_results->showError(state.error());
    if (!state.hasValue()) return m_results->showLoading();
    const QList<CashDayGroup>& groups = state.value()->groups;
    // Set before the check for emptiness, so that an empty result also clears the rows of the
    // previous filter.
    m_model->setRows(cashDayRows(groups));
    // Also when the filters leave nothing: never an empty page.
    if (groups.isEmpty()) {
        // The button on the empty page opens the form for a new income, whichever direction is
        // being filtered.
        return m_results->showEmpty(new EmptyState(AppIcon::wallet, t::noEntries(), t::noEntriesText(), t::income(), [this] {
            CashEntryFormSheet::show(this, m_container, CashDirection::income);
        }));
    }
    // Colours, texts and amounts are drawn by the delegate, so a new theme, language or money
    // format needs a repaint even when the rows are the same.
    m_list->viewport()->update();
    m_results->showContent();
    // Comes last, once the rows are in and the list is shown: a first page too short to scroll
    // would otherwise give no occasion to load older days.
    m_nearEnd->check();
}

// Asks first, deletes after the owner confirms, and reports success last. The list is not changed
// here; it follows through the cashEntriesProvider listener.
void CashScreen::removeEntry(const CashEntry& entry) {
    // The write keeps a copy of the id instead of the entry: `entry` is a reference from the
    // caller and may be gone by the time the question is answered.
    confirmThenWrite<bool>(this, {t::remove(), t::deleteEntryAsk(), t::remove(), true},
                           cashWrite<bool>(m_container, [id = entry.id](CashController& cash) {
                               return cash.deleteEntry(id);
                           }),
                           [this](bool billUnpaid) {
                               // The result of the deletion tells whether a bill went back to
                               // unpaid; if so, a second sentence is added to the message, as that
                               // change is not visible from the removed row.
                               AppSnackbar::success(this, billUnpaid ? t::entryDeleted() + QLatin1Char(' ') +
                                                                           t::billUnpaidAgain()
                                                                     : t::entryDeleted());
                           });
}

}  // namespace borvik

#include "moc_cash_screen.cpp"
