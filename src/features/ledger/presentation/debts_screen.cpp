/*
 * Shows the debt entries of one status filter with their count and remaining total, and can swap
 * them for a second widget supplied through a provider. The chosen filter and side live in
 * providers, not in the widget: a chip only writes to its provider, whose listener then calls
 * follow() or applySide(). Both end in render(), which reads the state afresh and alone decides
 * between error, loading, empty and rows. The constructor therefore builds the widgets first, then
 * adds the listeners, and runs the same methods once for the first fill.
 */
#include "features/ledger/presentation/debts_screen.h"

#include "core/theme/app_theme.h"
#include "core/utils/money.h"
#include "features/auth/session_providers.h"
#include "features/ledger/ledger_labels.h"
#include "features/ledger/ledger_providers.h"
#include "features/ledger/ledger_rows.h"
#include "features/ledger/ledger_extensions.h"
#include "features/ledger/presentation/debt_detail_sheet.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/ledger_delegates.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/ledger_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/floating_button_room.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QShortcut>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::ledger;

namespace {
// A chip's index is its index in this array: retranslate() takes the labels in this order,
// follow() the selection, and the chip handler the filter to set. Reordering here moves all three
// together; index 2, for example, is `partial` in each.
constexpr DebtFilter kDebtFilters[] = {DebtFilter::all,    DebtFilter::open,      DebtFilter::partial,
                                   DebtFilter::closed, DebtFilter::cancelled, DebtFilter::overdue};
}

DebtsScreen::DebtsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_model(new DebtsModel(this)) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("debtsScreen"));
    m_bar = new AppBar(this);
    if (const auto& voice = container.read(ledgerVoiceEntryProvider)->button) {
        m_bar->addAction(voice(container, true, m_bar));
    }
    if (const auto& action = container.read(ledgerExtensionsProvider)->debtsBarAction) {
        m_bar->addAction(action(container, m_bar));
    }
    layout->addWidget(m_bar);

    // Without a body, m_sides and m_borrowings both stay null, and the later code tests for that.
    const LedgerBorrowings& borrowings = *container.read(ledgerBorrowingsProvider);
    if (borrowings.body) {
        auto* sideBox = new QWidget(this);
        auto* sideLayout = new QVBoxLayout(sideBox);
        sideLayout->setContentsMargins(16, 8, 16, 0);
        m_sides = new ChoiceChips(sideBox);
        m_sides->setObjectName(QStringLiteral("debtSidePicker"));
        sideLayout->addWidget(m_sides);
        layout->addWidget(sideBox);
        // Index 1 is the taken side, matching the label order in retranslate().
        connect(m_sides, &ChoiceChips::chosen, this, [this](int index) {
            m_container.read(debtSideProvider)->setState(index == 1 ? DebtSide::taken : DebtSide::given);
        });
        m_borrowings = borrowings.body(container, this);
    }

    m_filterBox = new QWidget(this);
    auto* filterLayout = new QVBoxLayout(m_filterBox);
    filterLayout->setContentsMargins(16, 8, 16, 8);
    m_filters = new ChoiceChips(m_filterBox);
    filterLayout->addWidget(m_filters);
    layout->addWidget(m_filterBox);
    connect(m_filters, &ChoiceChips::chosen, this,
            [this](int index) { m_container.read(debtFilterProvider)->setState(kDebtFilters[index]); });

    m_totalBar = new QWidget(this);
    m_totalBar->setObjectName(QStringLiteral("debtTotalBar"));
    // Lets a style sheet paint the background of this widget.
    m_totalBar->setAttribute(Qt::WA_StyledBackground, true);
    auto* bar = new QHBoxLayout(m_totalBar);
    bar->setContentsMargins(16, 8, 16, 8);
    m_count = makeLabel({}, "labelLarge", m_totalBar);
    m_total = makeLabel({}, "labelLarge", m_totalBar);
    m_total->setStyleSheet(QStringLiteral("font-weight: 700;"));
    bar->addWidget(m_count, 1);
    bar->addWidget(m_total);
    layout->addWidget(m_totalBar);

    m_list = makeRowList(m_model, new DebtTileDelegate, [this](int row) {
        DebtDetailSheet::show(this, m_container, m_model->item(row).id);
    }, this);
    m_list->setObjectName(QStringLiteral("debtsList"));
    // Holds because DebtTileDelegate::sizeHint() gives one size for every row; a delegate with
    // varying heights would need this off.
    m_list->setUniformItemSizes(true);
    // The filter is read when the trigger fires, not captured, so the next page goes to the list
    // on show.
    m_nearEnd = new NearEndTrigger(m_list, [this] {
        m_container.read(debtListProvider({std::nullopt, m_container.read(debtFilterProvider)->state()}))->loadMore();
    });
    m_results = new AsyncArea(m_list, this);
    // The results and the borrowings share the same stretch, and applySide() shows one or the
    // other, so each fills the page in turn.
    layout->addWidget(m_results, 1);
    if (m_borrowings) layout->addWidget(m_borrowings, 1);

    // One button serves both sides; the side is looked up at each press, so the action follows a
    // switch without reconnecting.
    m_fab = new IconButton(AppIcon::add, t::giveLoan(), [this] {
        if (showsTaken()) return m_container.read(ledgerBorrowingsProvider)->add(this, m_container);
        DebtFormSheet::show(this, m_container);
    }, this);
    m_fab->setObjectName(QStringLiteral("debtsFab"));
    m_fab->setFloating();
    leaveRoomForFloatingButton(m_list);
    auto* refresh = new QShortcut(QKeySequence::Refresh, this);
    // The refresh key works while the focus is on this screen or inside it, not from elsewhere in
    // the window.
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        m_container.invalidate(debtListProvider({std::nullopt, m_container.read(debtFilterProvider)->state()}));
    });

    m_container.listen(debtFilterProvider, this, [this] { follow(); });
    m_container.listen(customerNamesProvider, this, [this] { renderNames(); });
    // The owner state matters too: when it turns false, showsTaken() does as well, and the screen
    // falls back to the given side though debtSideProvider may still hold `taken`.
    if (m_sides) {
        m_container.listen(debtSideProvider, this, [this] { applySide(); });
        m_container.listen(isOwnerProvider, this, [this] { applySide(); });
    }
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &DebtsScreen::retranslate);
    // The header's total follows "Always with tiyin" as the rows do.
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &DebtsScreen::render);
    // The chips get their labels before follow() selects one of them.
    retranslate();
    follow();
    renderNames();
}

void DebtsScreen::retranslate() {
    const AppL10n& l10n = AppL10n::of();
    m_bar->setTitle(l10n(t::debtsTitle));
    QStringList labels;
    for (DebtFilter filter : kDebtFilters) labels << debtFilterName(filter, l10n);
    m_filters->setLabels(labels);
    if (m_sides) m_sides->setLabels({l10n(t::sideGiven), l10n(t::sideTaken)});
    // Sets the button's tool tip in the new language and, through render(), rebuilds the count and
    // total texts.
    applySide();
}

// The picker is tested first because it may be null. A seller gets false even if the stored side
// is `taken`.
bool DebtsScreen::showsTaken() const {
    return m_sides && *m_container.read(isOwnerProvider) &&
           m_container.read(debtSideProvider)->state() == DebtSide::taken;
}

void DebtsScreen::applySide() {
    const bool taken = showsTaken();
    if (m_sides) {
        // Hides the box around the chips, not the chips alone, so its margins leave no gap.
        m_sides->parentWidget()->setVisible(*m_container.read(isOwnerProvider));
        // Selected from showsTaken(), not from the stored side, so the chip agrees with what is on
        // show.
        m_sides->setSelected(taken ? 1 : 0);
        m_borrowings->setVisible(taken);
    }
    m_filterBox->setVisible(!taken);
    m_results->setVisible(!taken);
    m_fab->setToolTip(taken ? t::iBorrowed() : withKeys(t::giveLoan(), QKeySequence(Qt::CTRL | Qt::Key_D)));
    render();
}

// Runs at the start and on each change of the filter. Selecting the chip here, not in its click
// handler, keeps it right when the filter is changed from elsewhere.
void DebtsScreen::follow() {
    const DebtFilter filter = m_container.read(debtFilterProvider)->state();
    for (int i = 0; i < int(std::size(kDebtFilters)); ++i) {
        if (kDebtFilters[i] == filter) m_filters->setSelected(i);
    }
    // Only the chosen filter's list is followed.
    delete m_listListener;
    // A new context object for each filter lets the old subscription end with its own object; with
    // `this` as the context, the subscriptions would pile up as filters are chosen.
    m_listListener = new QObject(this);
    m_container.listen(debtListProvider({std::nullopt, filter}), m_listListener, [this] { render(); });
    render();
}

void DebtsScreen::renderNames() {
    const auto& state = m_container.read(customerNamesProvider)->state();
    // A failed read of the names shows the rows without names.
    m_model->setNames(state.valueOr({}));
}

// The total bar is hidden first, so each early return leaves it hidden and only a page with rows
// brings it back. An error is tested before a value and so wins over it.
void DebtsScreen::render() {
    const DebtFilter filter = m_container.read(debtFilterProvider)->state();
    const auto& state = m_container.read(debtListProvider({std::nullopt, filter}))->state();
    m_totalBar->hide();
    // Nothing to draw while the results are hidden; applySide() calls render() again on the way
    // back.
    if (showsTaken()) return;
    if (state.hasError()) return m_results->showError(state.error());
    if (!state.hasValue()) return m_results->showLoading();
    const DebtPage& page = *state.value();
    if (page.debts.isEmpty()) {
        // Drops the previous filter's rows, which would otherwise stay in the model behind the
        // empty state.
        m_model->setRows({});
        return m_results->showEmpty(new EmptyState(AppIcon::receipt, t::noEntries(), t::noEntriesHint()));
    }
    m_model->setRows(page.debts);
    // The bar tells of every entry of the filter, also those not loaded yet.
    m_count->setText(borvik::countLabel(page.count, AppL10n::of()));
    m_total->setText(t::remaining() + QStringLiteral(": ") +
                     Money::formatWithSuffix(page.remaining, texts::shared::currencySuffix()));
    m_totalBar->show();
    m_results->showContent();
    // Asked once the new rows are in, since a page shorter than the view leaves nothing to scroll.
    if (page.more) m_nearEnd->check();
}

void DebtsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The button is placed by hand, 20 pixels from the right and bottom edges: in a screen 400
    // wide, a button 56 wide goes to x = 324. Raising it keeps it above the list.
    m_fab->move(width() - m_fab->width() - 20, height() - m_fab->height() - 20);
    m_fab->raise();
}

}  // namespace borvik

#include "moc_debts_screen.cpp"
