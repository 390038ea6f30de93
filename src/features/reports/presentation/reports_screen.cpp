/*
 * Draws the reports page from two watched providers, the chosen period and the ledger report. A
 * chip writes the period, refresh() invalidates the report, and both changes, like a new language
 * or theme, lead to render(). That method picks one page of a four-page stack and, for a report
 * with content, throws the old body away and has buildBody() make a new one, with one build method
 * for each card. The build methods keep nothing between calls. What lasts from one render to the
 * next is the page on show, the scroll position and m_refreshing, which decides whether a loading
 * report hides the figures.
 */
#include "features/reports/presentation/reports_screen.h"

#include "core/errors/error_presentation.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "core/utils/app_date.h"
#include "core/utils/money.h"
#include "features/ledger/ledger_labels.h"
#include "features/reports/presentation/debtors_screen.h"
#include "features/reports/presentation/report_actions.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/report_charts_module.h"
#include "features/reports/report_labels.h"
#include "features/reports/reports_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reports_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace borvik {

namespace t = texts::reports;

namespace {

// A period's index here is also the index of its chip: the chip handler looks up
// kReportPeriods[index], and retranslate() sets the labels in the same order. Changing one without
// the other would make a chip choose a period it does not name.
constexpr ReportPeriod kReportPeriods[] = {ReportPeriod::week, ReportPeriod::month, ReportPeriod::quarter,
                                     ReportPeriod::year};
// Colours go to payment methods by position, i % 4, both in the chart's slices and in the rows
// beside it, so a fifth method gets the first colour again. The 4 in buildMethods() has to follow
// the length of this table.
const QColor kMethodPalette[] = {QColor(0x2E, 0x7D, 0x32), QColor(0x15, 0x65, 0xC0), QColor(0x6A, 0x1B, 0x9A),
                                 QColor(0x75, 0x75, 0x75)};
constexpr int kTopDebtors = 5;

// Writes the colour with its alpha first, so a translucent theme colour keeps its transparency in
// a style sheet. The opaque first colour of the palette becomes "#ff2e7d32".
QString css(const QColor& c) { return c.name(QColor::HexArgb); }

// Takes the place of a card's contents when there is nothing to draw. The parent may be null: the
// build methods pass none when the note itself is what they return.
QLabel* centredNote(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, "bodyMedium", parent);
    label->setProperty("tone", QStringLiteral("variant"));
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumHeight(48);
    return label;
}

// A bold amount in a fixed colour. The colour goes on last: MoneyText sets
// its own style on every change (the body is rebuilt on a theme change).
MoneyText* money(qint64 amount, TextStyleRole role, const QColor& color, bool suffix, QWidget* parent) {
    auto* text = new MoneyText(amount, parent);
    text->setStyleRole(role);
    text->setSuffix(suffix);
    // The size is read from the theme of this moment and fixed in the style sheet, so an amount
    // follows a theme change only by being built again.
    text->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: 700;")
                            .arg(css(color))
                            .arg(AppTheme::current().textStyle(role).size));
    return text;
}

// The chart the module drew, named `name`, or in its place why there is none.
QWidget* chartOrNote(QWidget* chart, const QString& name, const ReportCharts& charts, QWidget* parent) {
    // A null chart means that the module drew none, and the note then gives the module's own
    // reason. Callers can add the result to a layout without a check, and the two object names
    // tell which of the two they got.
    if (chart) {
        chart->setObjectName(name);
        return chart;
    }
    QLabel* note = centredNote(charts.unavailableReason(), parent);
    note->setObjectName(QStringLiteral("chartsUnavailable"));
    note->setWordWrap(true);
    return note;
}

// One line of the cash-flow chart for `points`, one per day.
FlowLine flowLine(const QList<QPointF>& points, const QColor& color) {
    FlowLine line;
    line.curve = ReportChart::monotoneCurve(points);
    // A single point has no neighbour to be joined to, so a report of one day is marked by a dot.
    // With two or more days the dot keeps its default.
    if (points.size() == 1) line.dot = points.first();
    line.color = color;
    return line;
}

}  // namespace

// Builds the widgets without texts, connects the providers and signals, and then calls
// retranslate(), which fills in the texts and renders. That call has to stay last, because
// render() reaches the chips, the stack, its pages and the scroll area.
ReportsScreen::ReportsScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    QVBoxLayout* layout = setUpPage(this, QStringLiteral("reportsScreen"));
    auto* bar = new AppBar(this);
    bar->setObjectName(QStringLiteral("reportsBar"));
    m_refresh = new IconButton(AppIcon::refresh, QString(), [this] { refresh(); }, bar);
    m_refresh->setObjectName(QStringLiteral("reportsRefresh"));
    m_export = new IconButton(AppIcon::tableChart, QString(), [this] { runLedgerExport(this, m_container); }, bar);
    m_export->setObjectName(QStringLiteral("reportsExport"));
    bar->addAction(m_refresh);
    bar->addAction(m_export);
    layout->addWidget(bar);
    // F5 stands in for pulling the page down.
    auto* reload = new QShortcut(QKeySequence::Refresh, this);
    // The key works only while the focus is on this screen or a widget inside it, so it does not
    // refresh the report from elsewhere in the window.
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, &ReportsScreen::refresh);

    auto* periodRow = new QWidget(this);
    auto* periodLayout = new QHBoxLayout(periodRow);
    periodLayout->setContentsMargins(16, 4, 16, 8);
    m_periods = new ChoiceChips(periodRow);
    m_periods->setObjectName(QStringLiteral("reportPeriods"));
    periodLayout->addWidget(m_periods);
    layout->addWidget(periodRow);
    connect(m_periods, &ChoiceChips::chosen, this, [this](int index) {
        // The index goes straight into the array below, so one outside it is dropped first.
        if (index < 0 || index >= int(std::size(kReportPeriods))) return;
        // Cleared before the period changes: if a refresh is still running, the new period must
        // show the spinner and not keep the figures of the old one. The listeners call render(),
        // which reads this flag.
        m_refreshing = false;
        m_container.read(reportPeriodProvider)->setState(kReportPeriods[index]);
    });

    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(new ProgressSpinner(32, 3.0, loading), 0, Qt::AlignCenter);
    m_error = EmptyState::error(QString());
    m_empty = new EmptyState(AppIcon::barChart, QString(), QString());
    m_scroll = makeScrollBody(nullptr);
    m_scroll->setObjectName(QStringLiteral("reportBody"));
    // The order fixes the page numbers used elsewhere: 0 loading, 1 error, 2 empty, 3 report.
    // render() sets these numbers and shownState() turns them into names, so a new page belongs at
    // the end or all three places change.
    for (QWidget* page : {loading, static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_empty),
                          static_cast<QWidget*>(m_scroll)}) {
        m_stack->addWidget(page);
    }
    layout->addWidget(m_stack, 1);

    m_container.listen(ledgerReportProvider, this, [this] { render(); });
    m_container.listen(reportPeriodProvider, this, [this] { render(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &ReportsScreen::retranslate);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &ReportsScreen::render);
    retranslate();
}

// Reads the state off the stack instead of keeping a copy, so it cannot differ from the page on
// show. The names stand in the order in which the constructor adds the pages.
QString ReportsScreen::shownState() const {
    static const char* names[] = {"loading", "error", "empty", "report"};
    return QString::fromLatin1(names[m_stack->currentIndex()]);
}

// The flag goes up before the provider is invalidated, because a render that finds the report
// loading with the flag down switches to the spinner.
void ReportsScreen::refresh() {
    m_refreshing = true;
    m_container.invalidate(ledgerReportProvider);
    render();
}

void ReportsScreen::retranslate() {
    const L10nKind kind = AppL10n::of().kind();
    m_refresh->setToolTip(t::refresh.in(kind));
    m_refresh->setAccessibleName(t::refresh.in(kind));
    m_export->setToolTip(t::exportTooltip.in(kind));
    m_export->setAccessibleName(t::exportTooltip.in(kind));
    if (auto* bar = findChild<AppBar*>(QStringLiteral("reportsBar"))) bar->setTitle(t::title.in(kind));
    // The labels are set before render(), which marks the selected chip again.
    m_periods->setLabels({t::period7.in(kind), t::period30.in(kind), t::period90.in(kind), t::period365.in(kind)});
    m_empty->setTexts(t::emptyTitle.in(kind), t::emptyText.in(kind));
    render();
}

// Brings the whole screen in line with the providers and can be called at any time. The cases are
// tested in order: an error wins, then a report that is missing or loading for a new period shows
// the spinner, then a refresh in progress leaves the page alone, and only a finished report
// reaches the empty page or the body.
void ReportsScreen::render() {
    const L10nKind kind = AppL10n::of().kind();
    const ReportPeriod period = m_container.read(reportPeriodProvider)->state();
    for (int i = 0; i < int(std::size(kReportPeriods)); ++i) {
        // Marks the chip from the provider, so a period set from elsewhere moves the selection
        // too.
        if (kReportPeriods[i] == period) m_periods->setSelected(i);
    }
    const auto& state = m_container.read(ledgerReportProvider)->state();
    // Any finished state, a failure included, ends the refresh. Otherwise the flag would stay up
    // and the next load would keep old figures on screen.
    if (!state.isLoading()) m_refreshing = false;
    if (state.hasError()) {
        m_error->setTexts(texts::shared::errorTitle.in(kind), ErrorPresentation::describeError(state.error(), kind));
        m_stack->setCurrentIndex(1);
        return;
    }
    // A refresh keeps the figures on screen until the new report arrives;
    // a new period shows the spinner.
    if (!state.hasValue() || (state.isLoading() && !m_refreshing)) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // Only a refresh gets this far while loading: there is a value, but an outdated one. Returning
    // here leaves the current page and its widgets untouched.
    if (state.isLoading()) return;
    const LedgerReport& report = *state.value();
    if (report.isEmpty()) {
        m_stack->setCurrentIndex(2);
        return;
    }
    // The position is read before the old body goes, since the scroll bar loses its range with it.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // takeWidget() hands the body over to the caller, so it has to be deleted here; its children
    // go with it. The new body is then owned by the scroll area.
    delete m_scroll->takeWidget();
    m_scroll->setWidget(buildBody(report));
    m_stack->setCurrentIndex(3);
    // setValue() limits the position to the scroll bar's range, so a shorter report cannot be
    // scrolled past its end.
    m_scroll->verticalScrollBar()->setValue(scrolled);
}

// Stacks the date range, the totals card and four titled cards into one column. The body is made
// without a parent, and render() gives it to the scroll area, which owns it from then on.
QWidget* ReportsScreen::buildBody(const LedgerReport& report) {
    const L10nKind kind = AppL10n::of().kind();
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 4, 16, 24);
    column->setSpacing(8);
    const QString locale = activeLocaleTag();
    QLabel* range = makeLabel(AppDate::dayShort(report.range.from, locale) + QStringLiteral(" — ")
                                  + AppDate::dayShort(report.range.to, locale),
                              "bodyMedium", body);
    range->setObjectName(QStringLiteral("reportRange"));
    range->setProperty("tone", QStringLiteral("variant"));
    column->addWidget(range);
    column->addWidget(makeCard(buildTotals(report), body));
    // Each row pairs a title with the method that builds the card below it, and the order of rows
    // is the order on screen. A new section needs a row here and a build method of the same
    // signature.
    const struct {
        const L10nText* title;
        QWidget* (ReportsScreen::*build)(const LedgerReport&);
    } sections[] = {{&t::cashFlow, &ReportsScreen::buildCashflow},
                    {&t::overdue, &ReportsScreen::buildOverdue},
                    {&t::paymentMethods, &ReportsScreen::buildMethods},
                    {&t::topDebtors, &ReportsScreen::buildDebtors}};
    for (const auto& section : sections) {
        QLabel* title = makeLabel(section.title->in(kind), "titleMedium", body);
        title->setContentsMargins(4, 12, 0, 0);
        column->addWidget(title);
        column->addWidget(makeCard((this->*section.build)(report), body));
    }
    // The stretch takes up the spare height, so a short report stays at the top and its cards are
    // not pulled apart.
    column->addStretch(1);
    return body;
}

// The total debt stands alone in the large style with its currency suffix; the two figures below
// the divider share the width equally and go without the suffix. They use the debt and advance
// colours that buildCashflow() gives to the same two quantities.
QWidget* ReportsScreen::buildTotals(const LedgerReport& report) {
    const L10nKind kind = AppL10n::of().kind();
    const BalanceColors colors = BalanceColors::current();
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(makeLabel(t::totalDebt.in(kind), "labelLarge", box));
    MoneyText* total = money(report.debtTotal(), TextStyleRole::headlineMedium, colors.debtColor(), true, box);
    total->setObjectName(QStringLiteral("totalDebt"));
    column->addWidget(total);
    QLabel* count = makeLabel(t::debtorCount.in(kind, report.debtorCount), "bodySmall", box);
    count->setObjectName(QStringLiteral("debtorCount"));
    count->setProperty("tone", QStringLiteral("variant"));
    count->setAlignment(Qt::AlignRight);
    column->addWidget(count);
    column->addWidget(makeDivider(box));
    auto* figures = new QHBoxLayout;
    const struct {
        const char* name;
        const L10nText* label;
        qint64 amount;
        QColor color;
    } items[] = {{"givenTotal", &t::creditGiven, report.givenTotal(), colors.debtColor()},
                 {"takenTotal", &t::paymentsReceived, report.takenTotal(), colors.advanceColor()}};
    for (const auto& item : items) {
        auto* cell = new QVBoxLayout;
        cell->addWidget(makeLabel(item.label->in(kind), "labelMedium", box));
        MoneyText* amount = money(item.amount, TextStyleRole::titleLarge, item.color, false, box);
        amount->setObjectName(QString::fromLatin1(item.name));
        cell->addWidget(amount);
        figures->addLayout(cell, 1);
    }
    column->addLayout(figures);
    return box;
}

// Turns the daily figures into a chart description, in which a day's x is its index in the list
// and not its date, and lets the charts module draw it. The legend is built here from ordinary
// widgets, so it is shown even when a note replaces the chart.
QWidget* ReportsScreen::buildCashflow(const LedgerReport& report) {
    const L10nKind kind = AppL10n::of().kind();
    if (report.cashflow.isEmpty()) return centredNote(t::noActivity.in(kind), nullptr);
    const ThemeData& theme = AppTheme::current();
    const BalanceColors colors = BalanceColors::current();
    const int n = int(report.cashflow.size());
    const double maxY = ReportChart::maxY(report.cashflow);

    CashflowChart chart;
    chart.labelColor = theme.colors.onSurfaceVariant;
    chart.gridColor = theme.colors.outlineVariant;
    chart.height = 220;
    // With n days the axis runs from 0 to n - 1, for instance 0 to 29 for thirty. One day would
    // give an axis from 0 to 0 with no width, so it gets half a step on either side and its dot
    // lands in the middle.
    chart.xMin = n == 1 ? -0.5 : 0;
    chart.xMax = n == 1 ? 0.5 : n - 1;
    const QString locale = activeLocaleTag();
    // Only the days picked by xLabelIndices() get a label; each label sits at its day's index, so
    // it lines up with the points below.
    for (int i : ReportChart::xLabelIndices(n)) {
        chart.xTicks.append({AppDate::dayShort(report.cashflow[i].day, locale), double(i)});
    }
    chart.yMax = maxY;
    QStringList yLabels;
    for (double tick : ReportChart::yTicks(maxY)) {
        // Ticks are doubles while amounts are whole numbers, hence the rounding. If three ticks
        // all read "0", the second gets one zero-width space and the third two: they look the same
        // but are different strings. The tick keeps its exact value as its position.
        const qint64 tiyin = qint64(std::llround(tick));
        // Category labels must differ; an axis of tiny values repeats them.
        QString label = Money::shortText(tiyin, t::axisMillion.in(kind), t::axisThousand.in(kind));
        while (yLabels.contains(label)) label += QChar(0x200B);
        yLabels << label;
        chart.yTicks.append({label, tick});
    }
    QList<QPointF> given, taken;
    for (int i = 0; i < n; ++i) {
        given << QPointF(i, double(report.cashflow[i].given));
        taken << QPointF(i, double(report.cashflow[i].taken));
    }
    // Both lines come from the same loop and so have a point for every day. Their colours have to
    // match the legend below, which names them in the same order.
    chart.lines = {flowLine(given, colors.debtColor()), flowLine(taken, colors.advanceColor())};

    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    const auto charts = m_container.read(reportChartsProvider);
    // The box is passed as parent to both the chart and the note, so whichever is made belongs to
    // this card.
    column->addWidget(chartOrNote(charts->cashflow(chart, box), QStringLiteral("cashflowChart"), *charts, box));
    auto* legend = new QHBoxLayout;
    legend->addStretch(1);
    for (const auto& [color, text] : {std::pair{colors.debtColor(), t::creditGiven.in(kind)},
                                      std::pair{colors.advanceColor(), t::paymentsReceived.in(kind)}}) {
        auto* swatch = new QFrame(box);
        swatch->setFixedSize(14, 4);
        swatch->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(css(color)));
        legend->addWidget(swatch);
        legend->addWidget(makeLabel(text, "bodySmall", box));
        legend->addSpacing(12);
    }
    legend->addStretch(1);
    column->addLayout(legend);
    return box;
}

// Goes through the buckets twice: first to learn whether any holds a credit and which total is the
// largest, then to draw a row for each one, the empty ones included. The bars compare the buckets
// with each other, not with the whole debt.
QWidget* ReportsScreen::buildOverdue(const LedgerReport& report) {
    const L10nKind kind = AppL10n::of().kind();
    const BalanceColors colors = BalanceColors::current();
    qint64 scale = 0;
    bool any = false;
    for (const OverdueBucket& b : report.overdue) {
        if (b.count > 0) {
            any = true;
            // Only buckets with credits in them count towards the scale, which stays 0 if none of
            // them has a positive total.
            scale = std::max(scale, b.total);
        }
    }
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Without a single overdue credit, one line with a check mark replaces a set of rows that
    // would all show zero.
    if (!any) {
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        auto* icon = new QLabel(box);
        icon->setPixmap(appIconPixmap(AppIcon::checkCircleOutline, 22, colors.settledColor()));
        row->addWidget(icon);
        QLabel* none = makeLabel(t::noOverdue.in(kind), "bodyMedium", box);
        none->setObjectName(QStringLiteral("noOverdue"));
        row->addWidget(none);
        row->addStretch(1);
        column->addLayout(row);
        return box;
    }
    for (const OverdueBucket& b : report.overdue) {
        // The oldest bucket is recognised by its label, so this text has to stay equal to the one
        // the report gives it; otherwise the row falls back to the warning colour.
        const QColor color = b.label == QLatin1String("30+") ? colors.overdueColor() : colors.warningColor();
        auto* rowBox = new QWidget(box);
        rowBox->setObjectName(QStringLiteral("bucket_") + b.label);
        auto* rowColumn = new QVBoxLayout(rowBox);
        rowColumn->setContentsMargins(0, 0, 0, 0);
        rowColumn->setSpacing(4);
        auto* line = new QHBoxLayout;
        line->addWidget(makeLabel(overdueBucketName(b.label, kind), "bodyMedium", rowBox), 1);
        QLabel* count = makeLabel(groupedCount(b.count), "bodySmall", rowBox);
        count->setObjectName(QStringLiteral("bucketCount"));
        count->setProperty("tone", QStringLiteral("variant"));
        line->addWidget(count);
        line->addSpacing(12);
        auto* amount = new MoneyText(b.total, rowBox);
        amount->setObjectName(QStringLiteral("bucketTotal"));
        line->addWidget(amount);
        rowColumn->addLayout(line);
        auto* bar = new QProgressBar(rowBox);
        bar->setObjectName(QStringLiteral("bucketBar"));
        bar->setTextVisible(false);
        bar->setRange(0, 1000);
        // The largest bucket fills its bar and the others are measured against it: totals of 200
        // and 500 give 0.4 and 1.0, so bar values of 400 and 1000. A scale of 0 would divide by
        // zero and gives an empty bar instead, and the clamp keeps a negative total within the
        // range.
        const double share = scale > 0 ? std::clamp(double(b.total) / double(scale), 0.0, 1.0) : 0.0;
        bar->setValue(int(std::lround(share * 1000)));
        bar->setFixedHeight(6);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(css(AppTheme::current().colors.surfaceContainerHighest), css(color)));
        rowColumn->addWidget(bar);
        column->addWidget(rowBox);
    }
    return box;
}

QWidget* ReportsScreen::buildMethods(const LedgerReport& report) {
    const L10nKind kind = AppL10n::of().kind();
    const qint64 all = report.methodTotal();
    // The total is what the percentages are taken of, so zero or less leaves nothing to share out
    // and the note is shown, even if methods are listed.
    if (report.methods.isEmpty() || all <= 0) return centredNote(t::noPayments.in(kind), nullptr);
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    MethodsChart chart;
    chart.size = 150;
    const QColor gap = AppTheme::current().colors.surfaceContainerLow;
    for (int i = 0; i < report.methods.size(); ++i) {
        const QColor color = kMethodPalette[i % 4];
        // A border in the card's colour draws the gap between sections.
        const bool several = report.methods.size() > 1;
        // A slice cannot have a negative size, so such a total counts as 0 in the chart, while its
        // row still shows the real amount. A lone method gets no border, since a gap would cut a
        // line into the full ring.
        chart.slices.append({double(std::max<qint64>(report.methods[i].total, 0)), color, several ? gap : color,
                             several ? 3 : 0});
    }
    const auto charts = m_container.read(reportChartsProvider);
    row->addWidget(chartOrNote(charts->methods(chart, box), QStringLiteral("methodsChart"), *charts, box));
    auto* rows = new QVBoxLayout;
    rows->addStretch(1);
    const AppL10n& l10n = AppL10n::of();
    for (int i = 0; i < report.methods.size(); ++i) {
        const MethodShare& m = report.methods[i];
        auto* line = new QWidget(box);
        line->setObjectName(QStringLiteral("methodRow"));
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 2, 0, 2);
        auto* dot = new QFrame(line);
        dot->setFixedSize(10, 10);
        // The same index and palette as for the slices above, so the dot identifies the slice.
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(css(kMethodPalette[i % 4])));
        lineLayout->addWidget(dot);
        QLabel* name = makeLabel(paymentMethodName(m.method, l10n), "bodyMedium", line);
        name->setObjectName(QStringLiteral("methodName"));
        lineLayout->addWidget(name, 1);
        // Each share is worked out on its own from the same total, so rounded percentages need not
        // add up to exactly 100.
        QLabel* share = makeLabel(QString::number(ReportChart::sharePercent(m.total, all)) + QLatin1Char('%'),
                                  "labelLarge", line);
        share->setObjectName(QStringLiteral("methodShare"));
        lineLayout->addWidget(share);
        lineLayout->addSpacing(8);
        auto* amount = new MoneyText(m.total, line);
        amount->setObjectName(QStringLiteral("methodTotal"));
        lineLayout->addWidget(amount);
        rows->addWidget(line);
    }
    rows->addStretch(1);
    row->addLayout(rows, 1);
    return box;
}

// Shows the first debtors in the order the report lists them; nothing is sorted here, so the
// report has to put the largest first.
QWidget* ReportsScreen::buildDebtors(const LedgerReport& report) {
    const L10nKind kind = AppL10n::of().kind();
    if (report.debtors.isEmpty()) return centredNote(t::noCustomers.in(kind), nullptr);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < std::min<int>(kTopDebtors, report.debtors.size()); ++i) {
        auto* tile = new DebtorTile(m_container, report.debtors[i], box);
        tile->layout()->setContentsMargins(0, 6, 0, 6);
        column->addWidget(tile);
    }
    // Exactly five debtors all fit and need no button; from the sixth on it leads to the full
    // list.
    if (report.debtors.size() > kTopDebtors) {
        auto* more = new QPushButton(t::showAll.in(kind), box);
        more->setObjectName(QStringLiteral("showAllDebtors"));
        more->setProperty("variant", QStringLiteral("text"));
        more->setCursor(Qt::PointingHandCursor);
        connect(more, &QPushButton::clicked, this, [this] { DebtorsScreen::open(this, m_container); });
        column->addWidget(more, 0, Qt::AlignRight);
    }
    return box;
}

}  // namespace borvik

#include "moc_reports_screen.cpp"
