/*
 * Shows the debtors of the ledger report as a scrolling list under a band with their count and
 * total. The screen keeps four pages in a stack, and render() chooses one from the state of the
 * report. It runs once at construction and again when the report, the language or the money format
 * changes. Tiles are not updated in place: a render that has debtors deletes the old ones and
 * builds new ones. A tile opens its customer's page on a click or a key press.
 */
#include "features/reports/presentation/debtors_screen.h"

#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/money.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/reports_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reports_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::reports;

DebtorTile::DebtorTile(ProviderContainer& container, const DebtorRow& row, QWidget* parent)
    : QFrame(parent), m_container(container), m_row(row) {
    setObjectName(QStringLiteral("debtorTile"));
    setCursor(Qt::PointingHandCursor);
    // Without a focus policy the tile could not be reached with Tab, and keyPressEvent would get
    // no keys.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(56);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(12);
    layout->addWidget(new CustomerAvatar(row.customer.fullName, 18, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = makeLabel(QString(), "bodyLarge", this);
    // The explicit minimum lets the label become narrower than its text when the window is small.
    name->setMinimumWidth(40);
    // The row has no final width yet at this point, so the name is cut to a fixed 360 pixels; the
    // tooltip keeps it whole.
    name->setText(name->fontMetrics().elidedText(row.customer.fullName, Qt::ElideRight, 360));
    name->setToolTip(row.customer.fullName);
    texts->addWidget(name);
    m_subtitle = makeLabel(subtitle(), "bodySmall", this);
    m_subtitle->setObjectName(QStringLiteral("debtorSubtitle"));
    // The same test chooses the wording in subtitle(), so colour and text agree.
    if (showsOverdue()) {
        m_subtitle->setStyleSheet(
            QStringLiteral("color: %1;").arg(BalanceColors::current().overdueColor().name()));
    }
    texts->addWidget(m_subtitle);
    layout->addLayout(texts, 1);
    auto* balance = new MoneyText(row.balance, this);
    balance->setObjectName(QStringLiteral("debtorBalance"));
    balance->setColoured(true);
    balance->setStyleRole(TextStyleRole::titleSmall);
    layout->addWidget(balance);
}

// Being overdue outranks the payment history: a debtor who is 5 days overdue and paid last week is
// shown as overdue. The last payment comes next, and "never paid" is left for a row without a
// payment day.
QString DebtorTile::subtitle() const {
    if (showsOverdue()) return t::rowOverdue(m_row.overdueDays);
    if (m_row.lastPaymentDay) return t::rowLastPayment().arg(AppDate::dayShort(*m_row.lastPaymentDay, activeLocaleTag()));
    return t::rowNeverPaid();
}

void DebtorTile::open() {
    openCustomerPage(this, m_container, m_row.customer.id, m_row.customer.fullName);
}

void DebtorTile::mouseReleaseEvent(QMouseEvent* event) {
    // Qt sends the release to the widget that was pressed, even when the pointer has left it. The
    // rect test lets the user call off a click by dragging away. The base handler runs after
    // open(), so opening the page must not delete this tile at once.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
    QFrame::mouseReleaseEvent(event);
}

void DebtorTile::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        open();
        // Returning without the base handler keeps the key from travelling on to the parent; other
        // keys are passed on as usual.
        return;
    }
    QFrame::keyPressEvent(event);
}

DebtorsScreen::DebtorsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("debtorsScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(new ProgressSpinner(32, 3.0, loading), 0, Qt::AlignCenter);
    // Both message pages start without text, because render() sets it in the current language.
    m_error = EmptyState::error(QString());
    m_empty = new EmptyState(AppIcon::smile, QString());

    auto* listPage = new QWidget;
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    auto* band = new QFrame(listPage);
    band->setObjectName(QStringLiteral("debtorsHeader"));
    // The id selector limits the background to the band; a bare rule would also reach the labels
    // inside it.
    band->setStyleSheet(QStringLiteral("#debtorsHeader { background: %1; }")
                            .arg(AppTheme::current().colors.surfaceContainerHigh.name()));
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(16, 12, 16, 12);
    m_count = makeLabel(QString(), "titleSmall", band);
    m_total = makeLabel(QString(), "titleMedium", band);
    m_total->setStyleSheet(QStringLiteral("font-weight: 700;"));
    bandRow->addWidget(m_count, 1);
    bandRow->addWidget(m_total);
    listLayout->addWidget(band);
    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 4, 0, 16);
    m_listLayout->setSpacing(0);
    listLayout->addWidget(makeScrollBody(m_list, listPage), 1);

    // The order is a contract: 0 is loading, 1 error, 2 empty and 3 the list. render() selects by
    // these numbers and shownState() names them, so a page added or moved here means changing
    // both.
    for (QWidget* page : {loading, static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_empty), listPage}) {
        m_stack->addWidget(page);
    }
    layout->addWidget(m_stack, 1);
    m_container.listen(ledgerReportProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &DebtorsScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &DebtorsScreen::render);
    // Has to come after the stack is filled, since it sets texts on the pages and picks one by
    // index.
    render();
}

void DebtorsScreen::open(QWidget* anchor, ProviderContainer& container) {
    pushTitledPage(anchor, QStringLiteral("debtorsPage"), t::debtorsTitle(), new DebtorsScreen(container));
}

QString DebtorsScreen::shownState() const {
    // Must stay in the order in which the constructor adds the pages.
    static const char* names[] = {"loading", "error", "empty", "list"};
    return QString::fromLatin1(names[m_stack->currentIndex()]);
}

QString DebtorsScreen::headerCount() const { return m_count->text(); }
QString DebtorsScreen::headerTotal() const { return m_total->text(); }

QList<DebtorTile*> DebtorsScreen::tiles() const {
    // Finds the tiles as direct children of m_list, so they have to be created with it as parent,
    // as render() does. Nested widgets are not searched.
    return m_list->findChildren<DebtorTile*>(QString(), Qt::FindDirectChildrenOnly);
}

void DebtorsScreen::render() {
    const L10nKind kind = AppL10n::of().kind();
    m_empty->setTexts(t::noCustomers.in(kind), QString());
    const auto& state = m_container.read(ledgerReportProvider)->state();
    // Tested before the value, so an error is shown even when the state still holds an earlier
    // report.
    if (state.hasError()) {
        m_error->setTexts(texts::shared::errorTitle.in(kind), ErrorPresentation::describeError(state.error(), kind));
        m_stack->setCurrentIndex(1);
        return;
    }
    // A reload shows the spinner too, although an older value may be there. Past this point the
    // state has a value and can be dereferenced.
    if (!state.hasValue() || state.isLoading()) {
        m_stack->setCurrentIndex(0);
        return;
    }
    const LedgerReport& report = *state.value();
    if (report.debtors.isEmpty()) {
        m_stack->setCurrentIndex(2);
        return;
    }
    // The count and total speak for every debtor, also past the rows listed.
    m_count->setText(t::debtorCount.in(kind, report.debtorCount));
    m_total->setText(Money::formatWithSuffix(report.debtTotal(), texts::shared::currencySuffix.in(kind)));
    // Direct children only: a tile deletes its own labels, and listing those as well would delete
    // them twice. Deleting a widget also takes it out of the layout, so the loop below removes
    // what is left, the stretch of the previous render. Old stretches would otherwise pile up
    // between the rows.
    qDeleteAll(m_list->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    while (m_listLayout->count() > 0) delete m_listLayout->takeAt(0);
    for (const DebtorRow& row : report.debtors) m_listLayout->addWidget(new DebtorTile(m_container, row, m_list));
    // Takes up the spare height, so that a short list stays at the top with its rows unstretched.
    m_listLayout->addStretch(1);
    // The page is switched last, once the band and the rows hold the new report.
    m_stack->setCurrentIndex(3);
}

}  // namespace borvik

#include "moc_debtors_screen.cpp"
