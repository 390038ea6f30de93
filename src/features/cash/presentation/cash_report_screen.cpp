/*
 * Shows two read-only views of the cash book: one month's totals by currency and category, and a
 * comparison of spending by week or month. Each screen keeps a single column that render() empties
 * and fills again from a provider's current state, so a change of data, language, theme or money
 * format takes the same path. The report screen moves reportMonthProvider and listens to it and to
 * cashReportProvider. The spending screen keeps its period itself and swaps its listener when the
 * period changes. The helpers at the top build the report's rows from plain totals and hold no
 * state.
 */
#include "features/cash/presentation/cash_report_screen.h"

#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/checked_math.h"
#include "core/utils/money.h"
#include "features/cash/cash_labels.h"
#include "features/cash/cash_providers.h"
#include "features/cash/presentation/cash_widgets.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace borvik {

namespace t = texts::cash;

// The first check avoids dividing by zero when no category has an amount. The result is kept
// within 0 to 1: 250,000 against a maximum of 1,000,000 gives 0.25, a negative total gives 0, and
// a total above the maximum gives 1.
double categoryBarFraction(qint64 total, qint64 maximum) {
    if (maximum <= 0) return 0.0;
    return qBound(0.0, double(total) / double(maximum), 1.0);
}

namespace {

// A bar filled to a share of its width.
class ShareBar : public QWidget {
public:
    ShareBar(double fraction, const QColor& color, QWidget* parent) : QWidget(parent), m_fraction(fraction), m_color(color) {
        // The corner radius in paintEvent() is 3, half of this height, which makes the ends of the
        // bar round. The two numbers have to change together.
        setFixedHeight(6);
    }
    double fraction() const { return m_fraction; }

protected:
    // Draws the track over the full width and then the filled part on top of it. The track's
    // colour is read at paint time, while the fill keeps the colour given when the bar was made,
    // so a theme change needs a new bar for it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AppTheme::current().colors.surfaceContainerHighest);
        painter.drawRoundedRect(rect(), 3, 3);
        // A share of 0 leaves just the empty track.
        if (m_fraction <= 0) return;
        painter.setBrush(m_color);
        // A QRectF keeps the fraction of a pixel, so close shares still differ slightly. A bar 200
        // wide with a share of 0.25 is filled up to 50.
        painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 3, 3);
    }

private:
    double m_fraction;
    QColor m_color;
};

// The month bar's band, filled at paint time so that it follows a change of
// theme made while the report is open (a colour fixed when the page was made
// left the month's name light on light in the dark theme).
class ReportMonthBand : public QWidget {
public:
    explicit ReportMonthBand(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), AppTheme::current().colors.surfaceContainer);
    }
};

// Takes items from the front until takeAt() gives null. A layout item does not own its widget, so
// the widget is deleted on its own; for spacing and stretches widget() is null and that delete
// does nothing. Pointers to anything in the column are dead afterwards.
void clearColumn(QVBoxLayout* column) {
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item->layout();
        delete item;
    }
}

// "March 2024" in the active language, the month's own (stand-alone) name.
QString monthTitle(const QDate& month) {
    const QLocale locale(AppL10n::of().localeName());
    QString name = locale.standaloneMonthName(month.month(), QLocale::LongFormat);
    // Many languages write month names in lower case, but here the name begins a title. The check
    // protects the access to the first character when the locale has no name to give.
    if (!name.isEmpty()) name[0] = name[0].toUpper();
    return name + QLatin1Char(' ') + QString::number(month.year());
}

// Income and expense stand side by side, with what is left below them. In a report with more than
// one currency the remainder is marked as approximate and a note says that the recorded rates were
// used.
QWidget* totalsPanel(const CashReport& report, QWidget* parent) {
    const BalanceColors ledger = BalanceColors::current();
    QVBoxLayout* column = nullptr;
    QFrame* panel = makeCashPanel(parent, &column);
    panel->setObjectName(QStringLiteral("reportTotals"));
    auto* figures = new QHBoxLayout;
    figures->addWidget(new CashFigure(t::income(), report.totalIn, ledger.advanceColor(), panel), 1);
    figures->addWidget(new CashFigure(t::expense(), report.totalOut, ledger.debtColor(), panel), 1);
    column->addLayout(figures);
    column->addWidget(makeDivider(panel));
    auto* leftRow = new QHBoxLayout;
    leftRow->addWidget(makeLabel(t::left(), "titleSmall", panel), 1);
    // saturatingSub is used in place of a plain minus, whose overflow would be undefined for
    // signed numbers. Income of 5,000,000 and expense of 3,200,000 leave 1,800,000 in the advance
    // colour; a result below 0 takes the debt colour, and 0 itself does not.
    const qint64 left = saturatingSub(report.totalIn, report.totalOut);
    auto* leftAmount = makeLabel((report.isMixedCurrency() ? QStringLiteral("≈ ") : QString()) + somText(left),
                                 "titleLarge", panel);
    leftAmount->setObjectName(QStringLiteral("reportLeft"));
    leftAmount->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;")
                                  .arg((left < 0 ? ledger.debtColor() : ledger.advanceColor()).name()));
    leftRow->addWidget(leftAmount);
    column->addLayout(leftRow);
    if (report.isMixedCurrency()) {
        auto* note = makeLabel(t::atRecordedRates(), "bodySmall", panel);
        note->setObjectName(QStringLiteral("reportRatesNote"));
        note->setAlignment(Qt::AlignRight);
        note->setProperty("tone", QStringLiteral("variant"));
        column->addWidget(note);
    }
    return panel;
}

// The in and out figures are in the row's own currency and are not converted. Another currency
// than som gets a further figure, the net of its som values: 3,900,000 in and 1,300,000 out show
// as about 2,600,000.
QWidget* currencyRow(const CurrencyTotal& total, QWidget* parent) {
    const BalanceColors ledger = BalanceColors::current();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("currencyRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    auto* code = makeLabel(currencyCode(total.currency), "bodyMedium", row);
    code->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // Each row has a layout of its own, so nothing lines up the columns between rows by itself.
    // The minimum width makes codes of different widths take the same room.
    code->setMinimumWidth(48);
    line->addWidget(code);
    // Nothing moved is "0", never "+0" or "−0".
    const auto figure = [](CashDirection direction, qint64 amount) {
        return amount == 0 ? Money::format(0) : signedAmount(direction, Money::format(amount));
    };
    auto* in = makeLabel(figure(CashDirection::income, total.inAmount), "bodyMedium", row);
    in->setStyleSheet(QStringLiteral("color: %1;").arg(ledger.advanceColor().name()));
    line->addWidget(in, 1);
    auto* out = makeLabel(figure(CashDirection::expense, total.outAmount), "bodyMedium", row);
    out->setStyleSheet(QStringLiteral("color: %1;").arg(ledger.debtColor().name()));
    line->addWidget(out, 1);
    if (total.currency != Currency::uzs) {
        auto* som = makeLabel(QStringLiteral("≈ ") + Money::format(saturatingSub(total.inUzs, total.outUzs)),
                              "bodySmall", row);
        som->setObjectName(QStringLiteral("currencySom"));
        som->setProperty("tone", QStringLiteral("variant"));
        line->addWidget(som);
    }
    return row;
}

// The maximum comes from the caller because a bar has a meaning only next to the others; a row
// cannot work out its own scale.
QWidget* categoryRow(const CategoryTotal& total, qint64 maximum, const QColor& color, QWidget* parent) {
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("categoryRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(4);
    auto* line = new QHBoxLayout;
    auto* name = makeLabel(statisticsCategoryName(total.name), "bodyMedium", row);
    // The name gives way to the amount and can be cut off, since its Ignored policy asks for no
    // width. The tooltip still holds the full text.
    name->setToolTip(name->text());
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(name, 1);
    auto* amount = makeLabel(Money::format(total.total), "bodyMedium", row);
    amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
    line->addWidget(amount);
    column->addLayout(line);
    auto* bar = new ShareBar(categoryBarFraction(total.total, maximum), color, row);
    bar->setObjectName(QStringLiteral("categoryBar"));
    // ShareBar is local to this file and has no Q_OBJECT macro, so its fraction() cannot be
    // reached from elsewhere. The dynamic property makes the same number readable through a plain
    // QWidget.
    bar->setProperty("fraction", categoryBarFraction(total.total, maximum));
    column->addWidget(bar);
    return row;
}

}  // namespace

// ---- the month report -----------------------------------------------------------

void CashReportScreen::open(QWidget* anchor, ProviderContainer& container) {
    pushTitledPage(anchor, QStringLiteral("cashReportPage"), t::report(), new CashReportScreen(container));
}

CashReportScreen::CashReportScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("cashReportScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* band = new ReportMonthBand(this);
    band->setObjectName(QStringLiteral("reportMonthBar"));
    auto* bar = new QHBoxLayout(band);
    bar->setContentsMargins(8, 4, 8, 4);
    // The arrows just move the month in the provider; title and figures follow through the
    // listener. Going back has no check here, unlike going forward.
    m_previous = makeCashIconButton(CashIcon::chevronLeft, t::previousMonth(),
                                    [this] { m_container.read(reportMonthProvider)->shift(-1); }, band);
    m_previous->setObjectName(QStringLiteral("previousMonth"));
    m_next = makeCashIconButton(CashIcon::chevronRight, t::nextMonth(), [this] {
        auto month = m_container.read(reportMonthProvider);
        // Checked again at the click, although render() also disables the button, so the month is
        // not moved on the strength of an outdated button state.
        if (month->canGoForward()) month->shift(1);
    }, band);
    m_next->setObjectName(QStringLiteral("nextMonth"));
    m_month = makeLabel({}, "titleMedium", band);
    m_month->setObjectName(QStringLiteral("reportMonth"));
    m_month->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_previous);
    bar->addWidget(m_month, 1);
    bar->addWidget(m_next);
    layout->addWidget(band);

    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 16, 16, 24);
    m_column->setSpacing(6);
    // The scroll area goes inside the AsyncArea, so the error, loading and empty states replace
    // the figures while the month bar above stays usable. Another month can be picked from any of
    // those states.
    m_results = new AsyncArea(makeScrollBody(m_content), this);
    layout->addWidget(m_results, 1);

    // The month has its own listener because it changes before its report has been read. The title
    // and the forward arrow are thus updated at once.
    m_container.listen(reportMonthProvider, this, [this] { render(); });
    m_container.listen(cashReportProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &CashReportScreen::render);
    // Colours and amounts are drawn when the page is built: a new theme or money format builds it again.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &CashReportScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &CashReportScreen::render);
    render();
}

void CashReportScreen::render() {
    auto month = m_container.read(reportMonthProvider);
    // Set before the early returns below, so the bar names the chosen month even while its report
    // is loading, has failed or is empty.
    m_month->setText(monthTitle(month->state()));
    m_next->setEnabled(month->canGoForward());

    const auto& state = m_container.read(cashReportProvider)->state();
    if (state.hasError()) return m_results->showError(state.error());
    if (!state.hasValue()) return m_results->showLoading();
    const CashReport& report = *state.value();
    // Decided by the number of entries and not by the totals. This branch returns before the
    // column is cleared, so the last month's rows stay behind the empty state until a month with
    // entries replaces them.
    if (report.entryCount == 0) {
        return m_results->showEmpty(new EmptyState(AppIcon::barChart, t::noMonthEntries(), t::pickAnotherMonth()));
    }
    // Cleared only once there is something to show in its place. From here on the order of the
    // addWidget calls is the order on the page.
    clearColumn(m_column);
    const BalanceColors ledger = BalanceColors::current();
    m_column->addWidget(totalsPanel(report, m_content));
    // With a single currency these rows would repeat the totals above, so the section is left out.
    if (report.isMixedCurrency()) {
        m_column->addWidget(makeCashHeading(t::byCurrency(), m_content));
        for (const CurrencyTotal& total : report.currencies) m_column->addWidget(currencyRow(total, m_content));
    }
    // One scale for both sections, so their bars compare.
    qint64 maximum = 0;
    // If the largest income is 4,000,000 and the largest expense 1,000,000, that expense fills a
    // quarter of its bar. If no total is above 0 the maximum stays 0, and categoryBarFraction()
    // then returns 0 for each row.
    for (const CategoryTotal& total : report.income + report.expense) maximum = qMax(maximum, total.total);
    if (!report.income.isEmpty()) {
        m_column->addWidget(makeCashHeading(t::incomeSources(), m_content));
        for (const CategoryTotal& total : report.income) {
            m_column->addWidget(categoryRow(total, maximum, ledger.advanceColor(), m_content));
        }
    }
    if (!report.expense.isEmpty()) {
        m_column->addWidget(makeCashHeading(t::whereItWent(), m_content));
        for (const CategoryTotal& total : report.expense) {
            m_column->addWidget(categoryRow(total, maximum, ledger.debtColor(), m_content));
        }
    }
    auto* count = makeLabel(t::entryCount(report.entryCount), "bodySmall", m_content);
    count->setObjectName(QStringLiteral("reportEntryCount"));
    count->setAlignment(Qt::AlignCenter);
    count->setProperty("tone", QStringLiteral("variant"));
    m_column->addSpacing(12);
    m_column->addWidget(count);
    // Takes up the spare height, so a short report stays at the top and its rows are not spread
    // over the page.
    m_column->addStretch(1);
    m_results->showContent();
}

// ---- the spending comparison ------------------------------------------------------

void SpendingScreen::open(QWidget* anchor, ProviderContainer& container) {
    pushTitledPage(anchor, QStringLiteral("spendingPage"), t::spendingTitle(), new SpendingScreen(container));
}

// There is no AsyncArea here, in contrast to the report: the loading, failed and empty states are
// drawn into the same column as the figures. The period chips sit outside the scrolled part and
// remain in reach.
SpendingScreen::SpendingScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("spendingScreen"));
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(16, 12, 16, 24);
    m_column->setSpacing(8);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* chipsBox = new QWidget(this);
    auto* chipsLayout = new QVBoxLayout(chipsBox);
    chipsLayout->setContentsMargins(16, 8, 16, 0);
    m_periods = new ChoiceChips(chipsBox);
    m_periods->setObjectName(QStringLiteral("periodChips"));
    chipsLayout->addWidget(m_periods);
    layout->addWidget(chipsBox);
    layout->addWidget(makeScrollBody(m_content), 1);
    // The index follows the order of the labels set in render(): 0 is the week, anything else the
    // month. A third period would need a change here, in the labels and in the selection.
    connect(m_periods, &ChoiceChips::chosen, this,
            [this](int index) { setPeriod(index == 0 ? SpendingPeriod::week : SpendingPeriod::month); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &SpendingScreen::render);
    // Colours and amounts are drawn when the page is built: a new theme or money format builds it again.
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &SpendingScreen::render);
    connect(AppTheme::notifier(), &AppearanceNotifier::moneyFormatChanged, this, &SpendingScreen::render);
    // Comes last because it renders straight away and needs the chips and the column. It also sets
    // up the provider listener, which is why none is added in the constructor.
    follow();
}

// Choosing the current period again is harmless: the listener is replaced by an equal one and the
// page is drawn once more.
void SpendingScreen::setPeriod(SpendingPeriod period) {
    m_period = period;
    follow();
}

void SpendingScreen::follow() {
    // Only the chosen period's holder is followed; each keeps its own value.
    delete m_listener;
    // The subscription belongs to this small object and not to the screen, so deleting it ends
    // just that one. Tied to the screen, the listener of an earlier period would live on and
    // redraw the page for data that is not shown.
    m_listener = new QObject(this);
    m_container.listen(spendingProvider(m_period), m_listener, [this] { render(); });
    // Draws the new period at once from whatever its provider holds now, be it a value, an error
    // or the spinner, without waiting for a change.
    render();
}

void SpendingScreen::render() {
    m_periods->setLabels({t::week(), t::month()});
    m_periods->setSelected(m_period == SpendingPeriod::week ? 0 : 1);
    // Emptied before the state is looked at, as each branch below fills the column itself. Each of
    // them ends with a stretch that keeps its content at the top.
    clearColumn(m_column);
    const auto& state = m_container.read(spendingProvider(m_period))->state();
    if (state.hasError()) {
        auto* failure = makeLabel(describeFailure(state.error()), "bodyMedium", m_content);
        // Failure texts can be long; without wrapping, a single line would set the width of the
        // scrolled content.
        failure->setWordWrap(true);
        m_column->addWidget(failure);
        m_column->addStretch(1);
        return;
    }
    if (!state.hasValue()) {
        m_column->addWidget(new ProgressSpinner(28, 2.5, m_content), 0, Qt::AlignCenter);
        m_column->addStretch(1);
        return;
    }
    const SpendingComparison& comparison = *state.value();
    if (comparison.isEmpty()) {
        // Both the button's label and its action are left empty, so this state offers a text and
        // nothing to press. The report's empty state does the same by omitting them.
        m_column->addWidget(new EmptyState(AppIcon::barChart, t::nothingToCompare(), t::pickAnotherMonth(), {}, {},
                                           m_content));
        m_column->addStretch(1);
        return;
    }
    m_column->addWidget(new SpendingSummary(comparison, {}, m_content));
    // The explanation depends on m_period, the same field that picks the provider above, so text
    // and figures belong to the same period.
    auto* explain = makeLabel(m_period == SpendingPeriod::week ? t::explainWeek() : t::explainMonth(), "bodySmall",
                              m_content);
    explain->setObjectName(QStringLiteral("spendingExplain"));
    explain->setWordWrap(true);
    explain->setProperty("tone", QStringLiteral("variant"));
    m_column->addWidget(explain);
    if (!comparison.expense.isEmpty()) {
        m_column->addWidget(makeCashHeading(t::expensesByCategory(), m_content));
        // The flag tells the row whether it stands for an expense or for income: true in this
        // section, false in the one below. A section without categories is left out together with
        // its heading.
        for (const CategoryComparison& row : comparison.expense) m_column->addWidget(new ComparisonRow(row, true, m_content));
    }
    if (!comparison.income.isEmpty()) {
        m_column->addWidget(makeCashHeading(t::incomeByCategory(), m_content));
        for (const CategoryComparison& row : comparison.income) m_column->addWidget(new ComparisonRow(row, false, m_content));
    }
    m_column->addStretch(1);
}

}  // namespace borvik

#include "moc_cash_report_screen.cpp"
