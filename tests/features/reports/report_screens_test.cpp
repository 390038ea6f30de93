/*
 * Checks the reports feature from its chart arithmetic and label texts up to the screens, the
 * printed statement, and spreadsheet import and export. The plain tests call static functions with
 * tables of cases. The fixture tests put customers, debts and payments in a ledger, wait until a
 * provider or widget settles, then compare what is shown or written with figures worked out by
 * hand. File dialogs and charts are replaced through provider overrides, so a test chooses the
 * paths and the charts module before it starts an action. Work runs asynchronously, so results are
 * awaited with spinUntil before they are read, and most dates are counted back from a ledger day
 * of 15 March 2024.
 */
#include "charts/qt_report_charts.h"
#include "core/files/private_temp.h"
#include "core/utils/money.h"
#include "data/export/ledger_export.h"
#include "data/export/xlsx_writer.h"
#include "data/import/import_writer.h"
#include "data/import/sheet_reader.h"
#include "../../data/import/zip_parts.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/reports/file_pickers.h"
#include "features/reports/presentation/debtors_screen.h"
#include "features/reports/presentation/report_actions.h"
#include "features/reports/presentation/reports_screen.h"
#include "features/reports/presentation/statement_pages_view.h"
#include "features/reports/presentation/statement_screen.h"
#include "features/reports/report_charts_module.h"
#include "features/reports/report_labels.h"
#include "features/reports/reports_providers.h"
#include "l10n/app_l10n.h"
#include "features/reports/presentation/report_widgets.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/enter_presses_button.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/save_copy_dialog.h"
#include "shared/widgets/screen_widgets.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QProgressBar>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSemaphore>
#include <QStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using namespace borvik::testing;

// ---- the figures behind the charts

TEST(ReportChartTest, axisTopAndTicksFollowTheLargestValue) {
    // The axis top is the largest of given and taken over all points plus 15 percent: 90,000,000
    // gives 103,500,000 and 200 gives 230. When everything is zero the top is 1, so the axis keeps
    // a height that can be divided by. The four ticks are zero, one third, two thirds and the top.
    const struct {
        const char* what;
        QList<CashflowPoint> points;
        double maxY;
        QList<double> ticks;
    } cases[] = {
        {"no activity keeps a unit axis", {{QDate(2024, 3, 1), 0, 0}}, 1.0, {0, 1.0 / 3, 2.0 / 3, 1.0}},
        {"largest given", {{QDate(2024, 3, 1), 90'000'000, 5}, {QDate(2024, 3, 2), 10, 20}}, 103'500'000,
         {0, 34'500'000, 69'000'000, 103'500'000}},
        {"largest taken", {{QDate(2024, 3, 1), 100, 200}}, 230, {0, 230.0 / 3, 460.0 / 3, 230}},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ReportChart::maxY(c.points), c.maxY) << c.what;
        // The ticks are computed from the expected top, not from the one just calculated, so a
        // wrong maxY does not also show up as wrong ticks.
        const QList<double> ticks = ReportChart::yTicks(c.maxY);
        // The sizes must match before the loop below may index both lists.
        ASSERT_EQ(ticks.size(), c.ticks.size()) << c.what;
        for (int i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-6) << c.what;
    }
}

// The expected indices fit a step of n / 4 rounded up, with the last point added when the step
// misses it. For 11 points the step is 3, giving 0, 3, 6, 9 and then 10; for 10 points the step
// lands on 9 by itself and nothing is added twice. No points give no labels.
TEST(ReportChartTest, dayLabelsOnFirstEveryKthAndLast) {
    const struct {
        int n;
        QList<int> indices;
    } cases[] = {{0, {}}, {1, {0}}, {3, {0, 1, 2}}, {4, {0, 1, 2, 3}}, {5, {0, 2, 4}}, {10, {0, 3, 6, 9}},
                 {11, {0, 3, 6, 9, 10}}, {30, {0, 8, 16, 24, 29}}};
    for (const auto& c : cases) EXPECT_EQ(ReportChart::xLabelIndices(c.n), c.indices) << c.n << " points";
}

// Exact halves go up: 1 of 8 is 12.5 and becomes 13, 3 of 8 is 37.5 and becomes 38. A negative
// total and a zero whole both give 0, so there is no division by zero. The last case is near the
// top of qint64, where multiplying the total by 100 in 64 bits would overflow.
TEST(ReportChartTest, methodSharesRoundHalvesAwayFromZero) {
    const struct {
        qint64 total, all;
        int percent;
    } cases[] = {{1, 3, 33}, {2, 3, 67}, {1, 8, 13}, {3, 8, 38}, {5, 5, 100}, {0, 5, 0}, {-1, 5, 0}, {1, 0, 0},
                 {std::numeric_limits<qint64>::max() / 2, std::numeric_limits<qint64>::max(), 50}};
    for (const auto& c : cases) {
        EXPECT_EQ(ReportChart::sharePercent(c.total, c.all), c.percent) << c.total << " of " << c.all;
    }
}

// An ordinary smooth curve can swing past its points and show amounts that were never there, such
// as a dip below zero. The flat stretch from x 1 to x 2 is the strict case: both bounds are 100,
// so the curve has to stay at 100 there.
TEST(ReportChartTest, curveStaysBetweenNeighbouringPoints) {
    const QList<QPointF> points = {{0, 0}, {1, 100}, {2, 100}, {3, 5}, {4, 90}, {5, 0}};
    const QList<QPointF> curve = ReportChart::monotoneCurve(points, 16);
    ASSERT_EQ(curve.first(), points.first());
    ASSERT_EQ(curve.last(), points.last());
    for (const QPointF& p : curve) {
        // The points sit at x 0, 1, 2 and so on, so the whole part of x is the segment number: x
        // 2.5 belongs to the segment from 100 down to 5. The last point, x 5, would start a sixth
        // segment that does not exist, so the index is capped at 4.
        const int segment = std::min(int(p.x()), int(points.size()) - 2);
        const double lo = std::min(points[segment].y(), points[segment + 1].y());
        const double hi = std::max(points[segment].y(), points[segment + 1].y());
        // The small tolerance allows for floating-point rounding where the curve touches a bound
        // exactly.
        EXPECT_GE(p.y(), lo - 1e-9) << "at x " << p.x();
        EXPECT_LE(p.y(), hi + 1e-9) << "at x " << p.x();
    }
}

// A key that is not one of the known buckets falls into the oldest one, as "anything" does. The
// names hold an en dash and Cyrillic letters, so they are decoded as UTF-8, while the keys are
// plain ASCII.
TEST(ReportLabelsTest, bucketNamesInEveryLanguage) {
    const struct {
        const char* key;
        L10nKind kind;
        const char* name;
    } cases[] = {{"today", L10nKind::en, "Today"},       {"1-7", L10nKind::en, "1–7 days"},
                 {"8-30", L10nKind::ru, "8–30 дней"},    {"30+", L10nKind::uz, "30+ kun"},
                 {"anything", L10nKind::en, "30+ days"}, {"today", L10nKind::uz, "Bugun"}};
    for (const auto& c : cases) {
        EXPECT_EQ(overdueBucketName(QString::fromLatin1(c.key), c.kind), QString::fromUtf8(c.name)) << c.key;
    }
}

// The name is put into lower-case Latin letters, apostrophes and other marks are dropped, and runs
// of spaces become one hyphen, with none at the ends. The Uzbek letters give the same result from
// Cyrillic and from either apostrophe style. An empty name falls back to the first eight
// characters of the customer's id, so the file can still be told from others.
TEST(StatementNamesTest, fileNameFromTheCustomerAndTheDay) {
    const QDate day(2026, 3, 5);
    const QString id = QStringLiteral("c7f3a9e2-0000-4000-8000-000000000001");
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"Zarvon O'Tolvek", "akt-sverka-zarvon-otolvek-2026-03-05.pdf"},
                 {"Зарвон Толвек", "akt-sverka-zarvon-tolvek-2026-03-05.pdf"},
                 {"Шухрат Щёкин", "akt-sverka-shuxrat-shyokin-2026-03-05.pdf"},
                 {"Ғайрат Тўхтаев", "akt-sverka-gayrat-toxtayev-2026-03-05.pdf"},
                 {"G\u02BBayrat To\u02BBxtayev", "akt-sverka-gayrat-toxtayev-2026-03-05.pdf"},
                 {"G\u2018ayrat To\u2019xtayev", "akt-sverka-gayrat-toxtayev-2026-03-05.pdf"},
                 {"Zoë Müller", "akt-sverka-zoe-muller-2026-03-05.pdf"},
                 {"  Ali  `Vali’  #2 ", "akt-sverka-ali-vali-2-2026-03-05.pdf"},
                 {"", "akt-sverka-c7f3a9e2-2026-03-05.pdf"}};
    for (const auto& c : cases) {
        EXPECT_EQ(StatementScreen::fileNameFor(QString::fromUtf8(c.name), day, id), QString::fromLatin1(c.file))
            << c.name;
    }
    // Two customers written in Cyrillic get two files.
    EXPECT_NE(StatementScreen::fileNameFor(QStringLiteral("Иван Петров"), day, id),
              StatementScreen::fileNameFor(QStringLiteral("Олег Сидоров"), day, id));
    // The moment is noon local time converted to UTC, so the expected days below are local
    // calendar days.
    const QDateTime now = QDateTime(QDate(2024, 3, 15), QTime(12, 0)).toUTC();
    // No period means the whole history, which is asked for from a fixed early day. A month
    // reaches back to 15 February, which makes 30 days with both ends counted.
    EXPECT_EQ(StatementScreen::firstDay(std::nullopt, now), QDate(2000, 1, 1));
    EXPECT_EQ(StatementScreen::firstDay(ReportPeriod::month, now), QDate(2024, 2, 15));
    // The whole history is printed from the first entry's day, not from 2000.
    CustomerStatement whole;
    whole.from = QDate(2000, 1, 1);
    whole.rows = {StatementRow{QDate(2024, 2, 10), 500000, 0, 500000}, StatementRow{QDate(2024, 3, 1), 0, 100000, 400000}};
    StatementScreen::startAtFirstEntry(whole, QDate(2024, 3, 15));
    EXPECT_EQ(whole.from, QDate(2024, 2, 10));
    // Without entries there is no first day to start from, so the statement starts on the day
    // passed in.
    whole.rows.clear();
    StatementScreen::startAtFirstEntry(whole, QDate(2024, 3, 15));
    EXPECT_EQ(whole.from, QDate(2024, 3, 15));
    EXPECT_EQ(StatementScreen::labels(L10nKind::ru).currency, QStringLiteral("сум"));
    // Made today, the footer still says which day.
    const QDateTime madeNow = QDateTime::currentDateTime();
    EXPECT_EQ(StatementScreen::madeAt(madeNow, QStringLiteral("uz")),
              madeNow.date().toString(QStringLiteral("dd.MM.yyyy")) + madeNow.toString(QStringLiteral(" HH:mm")));
    EXPECT_EQ(StatementScreen::labels(L10nKind::uz).currency, QStringLiteral("so'm"));
}

// ---- holders and screens over the app as composed

// Answers the file dialogs with fixed paths; none means "cancelled".
struct FixedPickers {
    // Read when the dialog is asked for, not when the picker is built, so a test may set it at any
    // time before it starts the action.
    std::optional<QString> save;
    std::optional<QString> open;
    // Names offered to the save dialog, oldest first. They are recorded even when the dialog is
    // cancelled, so an empty list proves that no dialog was asked for.
    QStringList suggested;
};

// Runs the real screens over the fixture's ledger with two things replaced: the file dialogs,
// answered from m_files, and the charts, taken from m_charts. That pointer starts on the charts
// linked into the test program and has a deleter that does nothing, because the fixture does not
// own them. A test that wants other charts assigns m_charts first and then invalidates
// reportChartsProvider.
class ReportScreensTest : public LedgerUiFixture {
protected:
    // Shared with the picker callbacks, which hold their own reference, so a callback that
    // outlives the fixture still has valid answers to read.
    std::shared_ptr<FixedPickers> m_files = std::make_shared<FixedPickers>();
    // Removed with its contents when the fixture is destroyed, so files from one test are not seen
    // by the next.
    QTemporaryDir m_dir;
    // The charts the screens draw with; read when a screen first draws one.
    std::shared_ptr<ReportCharts> m_charts{&qtReportCharts(), [](ReportCharts*) {}};

    // Taken when the fixture is constructed, before SetUp switches to English, so that TearDown
    // can put back the language that was active earlier. The active language is global and would
    // otherwise leak into later tests.
    L10nKind m_language = AppL10n::of().kind();

    // The language and the fonts folder are set before the base SetUp, so anything built there
    // already finds them in place.
    void SetUp() override {
        // The texts below are the English ones.
        AppL10n::setActive(L10nKind::en);
        StatementPdf::setFontsDir(QStringLiteral(BORVIK_ASSETS_DIR "/fonts"));
        LedgerUiFixture::SetUp();
    }
    // The base is taken down first, so the language does not change under widgets that the base
    // still holds.
    void TearDown() override {
        LedgerUiFixture::TearDown();
        AppL10n::setActive(m_language);
    }

    // The overrides catch m_files by a shared pointer and m_charts through this. The charts
    // override reads m_charts each time the provider is built, which is why a new module takes
    // effect only after an invalidate.
    std::vector<ProviderOverride> extraOverrides() override {
        auto pickers = std::make_shared<FilePickers>();
        auto files = m_files;
        // Stands in for the save dialog: it notes the suggested name, copies the finished source
        // file to the chosen path if there is one, and returns a future that is already complete.
        // An empty answer is passed on as a cancelled dialog, with nothing copied.
        pickers->share = [files](QWidget*, const QString& source, const QString& name) {
            files->suggested << name;
            if (files->save) copyFileReplacing(source, *files->save);
            return QtFuture::makeReadyFuture(files->save);
        };
        pickers->openPath = [files](QWidget*) { return QtFuture::makeReadyFuture(files->open); };
        return {overrideWithValue(filePickersProvider, pickers),
                overrideWith(reportChartsProvider, [this](Ref&) { return m_charts; })};
    }

    // Spins the event loop until the provider has a value and is no longer loading, then returns a
    // copy. While a refresh runs the old value may still be there, so checking hasValue alone
    // could return figures from before the change.
    LedgerReport awaitReport() {
        EXPECT_TRUE(spinUntil([&] {
            const auto& s = container().read(ledgerReportProvider)->state();
            return s.hasValue() && !s.isLoading();
        }));
        return *container().read(ledgerReportProvider)->state().value();
    }

    // Makes the host window the parent, which then owns the widget, and gives it a fixed size so
    // that layout does not depend on the platform's default. The pointer comes back with its own
    // type, so creation and display fit in one expression. A test may delete the widget earlier,
    // since Qt then takes it off its parent's list.
    template <class W>
    W* shown(W* widget) {
        widget->setParent(m_host.get());
        widget->resize(1000, 800);
        widget->show();
        return widget;
    }

    // An empty string means no bar is visible, so callers can compare the text inside spinUntil
    // without a null check.
    QString snackbarText() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }

    // Opening for writing truncates, so a test can use one name again for different contents. The
    // QFile closes as it goes out of scope, so the bytes are on disk by the time a caller uses the
    // path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

TEST_F(ReportScreensTest, reportFollowsThePeriodAndTheLedgersWrites) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    addDebt(aziz.id, 50'000, QDate(2024, 3, 1));
    auto* screen = shown(new ReportsScreen(container()));
    const LedgerReport month = awaitReport();
    // The default period is the month: from 15 February to 15 March 2024 is 30 days, counting both
    // ends, in a leap year.
    EXPECT_EQ(month.range, (ReportRange{QDate(2024, 2, 15), QDate(2024, 3, 15)}));
    EXPECT_EQ(month.givenTotal(), 50'000);

    // Writes show without a refresh, as on the ledger's screens.
    addDebt(aziz.id, 7'000, QDate(2024, 3, 14));
    pay(aziz.id, 3'000, QDate(2024, 3, 15));
    // A settled report may still be the one from before the write, so the whole wait is repeated
    // until the new sum appears: 50,000 and 7,000 given make 57,000, and the 3,000 paid leaves
    // 54,000 owed.
    EXPECT_TRUE(spinUntil([&] { return awaitReport().givenTotal() == 57'000; }));
    EXPECT_TRUE(spinUntil([&] { return awaitReport().debtTotal() == 54'000; }));
    // The widget is looked up again on each turn, because the screen may replace it when new
    // figures arrive.
    EXPECT_TRUE(spinUntil([&] {
        auto* total = screen->findChild<MoneyText*>(QStringLiteral("totalDebt"));
        return total && total->amount() == 54'000;
    }));

    container().read(reportPeriodProvider)->setState(ReportPeriod::week);
    const LedgerReport week = awaitReport();
    EXPECT_EQ(week.range, (ReportRange{QDate(2024, 3, 9), QDate(2024, 3, 15)}));
    // The week runs from 9 to 15 March, so only the debt of 14 March counts as given. The debt
    // total does not follow the period and stays at 54,000.
    EXPECT_EQ(week.givenTotal(), 7'000);
    EXPECT_EQ(week.debtTotal(), 54'000);
    delete screen;
}

TEST_F(ReportScreensTest, signedOutReportIsEmptyOverThePeriodsRange) {
    // With no signed-in user there is no ledger to read, yet the report must still settle with a
    // value; otherwise awaitReport would wait until it gave up.
    m_auth->setValue(std::nullopt);
    container().read(reportPeriodProvider)->setState(ReportPeriod::quarter);
    const LedgerReport report = awaitReport();
    EXPECT_TRUE(report.isEmpty());
    EXPECT_TRUE(report.overdue.isEmpty());
    EXPECT_TRUE(report.methods.isEmpty());
    // A quarter is 90 days with both ends counted: 15 in December, 31 in January, 29 in February
    // and 15 in March.
    EXPECT_EQ(report.range, (ReportRange{QDate(2023, 12, 17), QDate(2024, 3, 15)}));
    auto* screen = shown(new ReportsScreen(container()));
    EXPECT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("empty"); }));
}

TEST_F(ReportScreensTest, screenShowsTheReportsFigures) {
    const Customer a = addCustomer(QStringLiteral("Aziz"));
    const Customer b = addCustomer(QStringLiteral("Botir"));
    addDebt(a.id, 900'000, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 1));  // 14 days late
    addDebt(b.id, 300'000, QDate(2024, 3, 10));
    pay(b.id, 100'000, QDate(2024, 3, 12));
    const LedgerReport report = awaitReport();

    auto* screen = shown(new ReportsScreen(container()));
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("report"); }));
    // 900,000 and 300,000 given, less 100,000 paid, leaves 1,100,000 owed by two customers.
    EXPECT_EQ(screen->findChild<MoneyText*>(QStringLiteral("totalDebt"))->amount(), 1'100'000);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("debtorCount"))->text(), QStringLiteral("2 debtors"));
    EXPECT_EQ(screen->findChild<MoneyText*>(QStringLiteral("givenTotal"))->amount(), report.givenTotal());
    EXPECT_EQ(screen->findChild<MoneyText*>(QStringLiteral("takenTotal"))->amount(), 100'000);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("cashflowChart")), nullptr);

    // Overdue only in "8-30": all four rows, the one full bar.
    for (const char* key : {"today", "1-7", "8-30", "30+"}) {
        // The widget names carry the bucket keys, so a renamed key has to change here and in the
        // screen together.
        QWidget* row = screen->findChild<QWidget*>(QStringLiteral("bucket_") + QLatin1String(key));
        ASSERT_NE(row, nullptr) << key;
        const bool late = QLatin1String(key) == QLatin1String("8-30");
        EXPECT_EQ(row->findChild<QLabel*>(QStringLiteral("bucketCount"))->text(), late ? "1" : "0") << key;
        // The bar runs in thousandths of the overdue sum. All of it is in one bucket, so that bar
        // is at 1000 and the others are at 0.
        EXPECT_EQ(row->findChild<QProgressBar*>()->value(), late ? 1000 : 0) << key;
    }
    // One method, the whole ring.
    const QList<QWidget*> methods = screen->findChildren<QWidget*>(QStringLiteral("methodRow"));
    ASSERT_EQ(methods.size(), 1);
    EXPECT_EQ(methods[0]->findChild<QLabel*>(QStringLiteral("methodShare"))->text(), QStringLiteral("100%"));
    EXPECT_EQ(screen->findChildren<DebtorTile*>().size(), 2);
    // With two debtors everyone is already listed, so the button is not created at all rather than
    // being hidden.
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("showAllDebtors")), nullptr);
}

// The charts come from a module of their own. One that is missing or is no
// library at all leaves every figure around the charts in place and says, in
// their place, which file is wrong.
TEST_F(ReportScreensTest, unusableChartsModuleLeavesTheFiguresAndNamesTheFile) {
    const Customer a = addCustomer(QStringLiteral("Aziz"));
    addDebt(a.id, 300'000, QDate(2024, 3, 10));
    pay(a.id, 100'000, QDate(2024, 3, 12));
    awaitReport();
    // A file that exists and can be read but cannot be loaded as a library. The other case points
    // into a folder that does not exist.
    const QString garbage = writeFile(QStringLiteral("charts.so"), "not a library");
    struct Case {
        const char* name;
        QString path;
    };
    for (const Case& c : {Case{"missing", m_dir.filePath(QStringLiteral("absent/charts.so"))}, Case{"garbage", garbage}}) {
        // The pointer is replaced before the provider is invalidated. In the other order the
        // provider could be rebuilt with the previous charts.
        m_charts = std::make_shared<ReportChartsModule>(c.path);
        container().invalidate(reportChartsProvider);
        auto* screen = shown(new ReportsScreen(container()));
        // The screen has to reach its normal "report" state, not an error state: a charts module
        // that fails to load affects only the places where charts go.
        ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("report"); })) << c.name;
        EXPECT_EQ(screen->findChild<MoneyText*>(QStringLiteral("totalDebt"))->amount(), 200'000) << c.name;
        EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("methodRow")).size(), 1) << c.name;
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("cashflowChart")), nullptr) << c.name;
        const QList<QLabel*> notes = screen->findChildren<QLabel*>(QStringLiteral("chartsUnavailable"));
        ASSERT_EQ(notes.size(), 2) << c.name;  // cash flow and payment methods
        for (QLabel* note : notes) {
            // The note shows the path in the platform's own form, with backslashes on Windows, so
            // the expected path is converted in the same way.
            EXPECT_TRUE(note->text().contains(QDir::toNativeSeparators(c.path))) << c.name;
            EXPECT_TRUE(note->text().startsWith(QStringLiteral("The charts can't be shown"))) << c.name;
        }
        // The screen goes before the next pass swaps the module, so no screen is left drawing with
        // charts that have been replaced.
        delete screen;
    }
}

TEST_F(ReportScreensTest, builtChartsModuleDrawsBothCharts) {
    const Customer a = addCustomer(QStringLiteral("Aziz"));
    addDebt(a.id, 300'000, QDate(2024, 3, 10));
    pay(a.id, 100'000, QDate(2024, 3, 12));
    awaitReport();
    // The path of the module comes from the build through a macro. The local pointer keeps the
    // concrete type, because unavailableReason is asked of the module below while m_charts is only
    // a ReportCharts.
    auto module = std::make_shared<ReportChartsModule>(QStringLiteral(BORVIK_CHARTS_MODULE));
    m_charts = module;
    container().invalidate(reportChartsProvider);
    auto* screen = shown(new ReportsScreen(container()));
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("report"); }));
    // Asked after the screen has drawn, because the module is first put to use by a screen and an
    // earlier check could pass before any loading was tried.
    EXPECT_TRUE(module->unavailableReason().isEmpty());
    EXPECT_TRUE(screen->findChildren<QLabel*>(QStringLiteral("chartsUnavailable")).isEmpty());
    for (const char* name : {"cashflowChart", "methodsChart"}) {
        auto* view = screen->findChild<QGraphicsView*>(QString::fromLatin1(name));
        ASSERT_NE(view, nullptr) << name;
        ASSERT_NE(view->scene(), nullptr) << name;
        // An empty scene would also give a view that can be found by name, so the items prove that
        // something was drawn.
        EXPECT_FALSE(view->scene()->items().isEmpty()) << name;
    }
}

// The first pass adds one customer and four others, five debtors in all; the second adds one more
// to the same ledger, making six. Five tiles are listed both times, and the button appears only
// when somebody is left out.
TEST_F(ReportScreensTest, showAllAppearsFromTheSixthDebtor) {
    for (int count : {5, 6}) {
        const Customer c = addCustomer(QStringLiteral("Customer %1").arg(count));
        addDebt(c.id, 1'000 * count, QDate(2024, 3, 1));
        if (count == 5) {
            for (int i = 1; i < 5; ++i) addDebt(addCustomer(QStringLiteral("Other %1").arg(i)).id, 100, QDate(2024, 3, 1));
        }
        // The ledger has changed since the last pass, so the report is dropped and computed again
        // before the new screen reads it.
        container().invalidate(ledgerReportProvider);
        awaitReport();
        auto* screen = shown(new ReportsScreen(container()));
        ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("report"); }));
        EXPECT_EQ(screen->findChildren<DebtorTile*>().size(), 5) << count << " debtors";
        EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("showAllDebtors")) != nullptr, count == 6)
            << count << " debtors";
        delete screen;
    }
}

// The debt and the payment fall within the period, so there is activity to report even though the
// balance is zero. The "empty" state is for a ledger without such figures, not for one that is
// paid up.
TEST_F(ReportScreensTest, paidUpLedgerIsNotEmptyButHasNoDebtors) {
    const Customer a = addCustomer(QStringLiteral("Aziz"));
    addDebt(a.id, 10'000, QDate(2024, 3, 10));
    pay(a.id, 10'000, QDate(2024, 3, 11));
    auto* screen = shown(new ReportsScreen(container()));
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("report"); }));
    EXPECT_EQ(screen->findChild<MoneyText*>(QStringLiteral("totalDebt"))->amount(), 0);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("debtorCount"))->text(), QStringLiteral("0 debtors"));
    EXPECT_TRUE(screen->findChildren<DebtorTile*>().isEmpty());
}

// Customer i owes 100 times i, so every balance is different and the order is certain. The list
// takes the 200 largest: it starts at 20,300 for customer 203 and ends at 400 for customer 4,
// leaving out 300, 200 and 100. The header still counts 203 debtors and sums them all, 2,070,600
// in hundredths.
TEST_F(ReportScreensTest, debtorsHeaderCountsEveryDebtorBeyondTheListedRows) {
    qint64 total = 0;
    for (int i = 1; i <= 203; ++i) {
        const Customer c = addCustomer(QStringLiteral("Debtor %1").arg(i));
        addDebt(c.id, 100 * i, QDate(2024, 3, 1));
        total += 100 * i;
    }
    awaitReport();
    auto* screen = shown(new DebtorsScreen(container()));
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("list"); }));
    const QList<DebtorTile*> tiles = screen->tiles();
    ASSERT_EQ(tiles.size(), 200);
    EXPECT_EQ(tiles.first()->row().balance, 20'300);
    EXPECT_EQ(tiles.last()->row().balance, 400);
    EXPECT_EQ(screen->headerCount(), QStringLiteral("203 debtors"));
    EXPECT_EQ(screen->headerTotal(), Money::formatWithSuffix(total, QStringLiteral("so'm")));
}

TEST_F(ReportScreensTest, debtorRowSaysHowLateOrWhenLastPaid) {
    const Customer late = addCustomer(QStringLiteral("Late"));
    // Due on 3 March and looked at on 15 March, which makes 12 days late.
    addDebt(late.id, 5'000, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 3));
    const Customer today = addCustomer(QStringLiteral("Due today"));
    // A debt due on the current day is not late yet, so the row goes on to the last payment. This
    // is the boundary between the two kinds of subtitle.
    addDebt(today.id, 4'000, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 15));
    pay(today.id, 1'000, QDate(2024, 3, 10));
    const Customer never = addCustomer(QStringLiteral("Never paid"));
    addDebt(never.id, 2'000, QDate(2024, 3, 1));
    awaitReport();
    auto* screen = shown(new DebtorsScreen(container()));
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("list"); }));
    QMap<QString, DebtorTile*> byName;
    for (DebtorTile* tile : screen->tiles()) byName[tile->row().customer.fullName] = tile;
    EXPECT_EQ(byName["Late"]->subtitle(), QStringLiteral("12 days overdue"));
    EXPECT_TRUE(byName["Late"]->showsOverdue());
    EXPECT_TRUE(byName["Due today"]->subtitle().startsWith(QStringLiteral("Last payment: ")));
    EXPECT_FALSE(byName["Due today"]->showsOverdue());
    EXPECT_EQ(byName["Never paid"]->subtitle(), QStringLiteral("No payments"));

    AppL10n::setActive(L10nKind::ru);
    // The list is laid out again in the new language.
    byName.clear();
    // The tiles are fetched again because the pointers collected before the language change may
    // belong to tiles that no longer exist.
    for (DebtorTile* tile : screen->tiles()) byName[tile->row().customer.fullName] = tile;
    EXPECT_EQ(byName["Late"]->subtitle(), QStringLiteral("Просрочка 12 дн."));
    // Russian has a separate plural form for 2 to 4, so three debtors need "должника", where five
    // would need "должников".
    EXPECT_EQ(screen->headerCount(), QStringLiteral("3 должника"));
    EXPECT_TRUE(screen->headerTotal().endsWith(QStringLiteral("сум")));
}

TEST_F(ReportScreensTest, statementPreviewFollowsThePeriodAndReportsAMissingCustomer) {
    const Customer a = addCustomer(QStringLiteral("Zarvon O'Tolvek"));
    addDebt(a.id, 10'000, QDate(2024, 1, 2));
    addDebt(a.id, 20'000, QDate(2024, 3, 2));
    auto* screen = shown(new StatementScreen(container(), a.id));
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("preview"); }));
    // The statement opens on the quarter, 90 days back from 15 March 2024, which takes in both
    // debts.
    EXPECT_EQ(screen->statement()->from, QDate(2023, 12, 17));
    EXPECT_EQ(screen->statement()->rows.size(), 2);
    EXPECT_EQ(screen->fileName(), QStringLiteral("akt-sverka-zarvon-otolvek-2024-03-15.pdf"));
    // The statement's page is shown, drawn.
    EXPECT_EQ(screen->pagesView()->pageCount(), 1);
    const QImage page = screen->pagesView()->pageImage(0);
    ASSERT_FALSE(page.isNull());
    // Counts dark samples, looking at every second pixel in both directions, so about a quarter of
    // the page. A blank page gives 0, and the limit is low enough not to depend on exact glyph
    // shapes.
    int dark = 0;
    for (int y = 0; y < page.height(); y += 2) {
        for (int x = 0; x < page.width(); x += 2) dark += qGray(page.pixel(x, y)) < 100;
    }
    EXPECT_GT(dark, 500) << "text in black on the page";

    // The selected chip chosen again generates the document again.
    const int before = screen->generation();
    screen->periodBar()->chip(1)->click();
    EXPECT_EQ(screen->generation(), before + 1);
    screen->periodBar()->chip(0)->click();
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("preview"); }));
    // The month starts on 15 February, so the debt of 2 January is no longer a row. Its 10,000
    // moves to the opening balance and the sum owed stays the same.
    EXPECT_EQ(screen->statement()->rows.size(), 1);
    EXPECT_EQ(screen->statement()->opening, 10'000);
    screen->periodBar()->chip(3)->click();
    ASSERT_TRUE(spinUntil([&] { return screen->shownState() == QLatin1String("preview"); }));
    // The whole history runs from the first entry, not from a fixed year.
    EXPECT_EQ(screen->statement()->from, QDate(2024, 1, 2));
    // Nothing comes before the first entry, so the opening balance of a whole history is zero.
    EXPECT_EQ(screen->statement()->opening, 0);

    // Saved as a PDF where the user picks, under the suggested name.
    m_files->save = m_dir.filePath(QStringLiteral("out.pdf"));
    screen->saveAsPdf();
    // Saving is asynchronous: the PDF is made first and then copied to the chosen path, so the
    // test waits for the file to appear.
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(*m_files->save); }));
    EXPECT_EQ(m_files->suggested.last(), screen->fileName());
    QFile pdf(*m_files->save);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));

    // An unknown id must end in a message and not in an endless wait or an empty preview.
    auto* missing = shown(new StatementScreen(container(), QStringLiteral("no-such-customer")));
    ASSERT_TRUE(spinUntil([&] { return missing->shownState() == QLatin1String("error"); }));
    EXPECT_EQ(missing->errorText(), QStringLiteral("Customer not found."));
}

// Pages of a made-up document, each its own colour, handed out as a worker
// thread asks for them; each batch waits for the test's word.
struct HeldPages {
    // More pages than the view keeps near the top, so scrolling to the end forces it to ask for
    // others.
    static constexpr int kPages = 10;
    int tint = 0;  // tells two documents apart
    // One permit lets one batch through, whichever page it starts at, so the test decides when a
    // result may arrive.
    QSemaphore go;
    // Counted on worker threads and read on the test's thread, hence atomic.
    std::atomic<int> calls{0};
    // Starts true and is cleared by any call that runs on the UI thread, so one wrong call among
    // many is enough to fail the check.
    std::atomic<bool> offTheUiThread{true};

    // A batch the view asked for last may still be drawn on a worker when
    // the test ends, early or not: it reads these pages, so they outlive it.
    ~HeldPages() {
        // Hands out far more permits than there can be waiting batches, so none stays blocked, and
        // then waits for the pool. Without the permits the wait would last until each blocked
        // batch ran into its time limit.
        go.release(1000);
        QThreadPool::globalInstance()->waitForDone();
    }

    // The page number sets red and blue, and the tint sets green, so one pixel tells both the page
    // and the document. Page 9 with tint 180 is 225, 180, 30. The page part stays within 0 to 255
    // up to page 10.
    static QRgb colourOf(int tint, int page) { return qRgb(page * 25, tint, 255 - page * 25); }

    // The returned function keeps a plain pointer to this object, so the object has to outlive its
    // last call; the destructor sees to that. Passing a null uiThread turns the thread check off,
    // since a running thread is never null.
    StatementPagesView::Renderer renderer(QThread* uiThread) {
        return [this, uiThread](double, int first, int count) {
            const int tint = this->tint;
            // Counted before the wait below, so the test can tell that a batch has started and is
            // being held.
            ++calls;
            if (QThread::currentThread() == uiThread) offTheUiThread = false;
            // The time limit turns a forgotten release into an error after ten seconds instead of
            // a test that hangs.
            if (!go.tryAcquire(1, 10000)) throw std::runtime_error("the test never let the pages go");
            StatementPdf::PageImages pages;
            pages.pageCount = kPages;
            pages.firstPage = first;
            // The last batch may reach past the end of the document, so it is cut at the page
            // count and can hold fewer images than were asked for.
            for (int page = first; page < std::min(kPages, first + count); ++page) {
                QImage image(20, 28, QImage::Format_RGB32);
                image.fill(colourOf(tint, page));
                pages.images.append(image);
            }
            return pages;
        };
    }
};

TEST(StatementPagesViewTest, pagesAreDrawnOffTheUiThreadAndOnlyThoseNearTheViewKept) {
    // Declared before the view, so it is destroyed after it: the view goes first, and then the
    // held pages wait for any batch still on a worker.
    HeldPages held;
    StatementPagesView view;
    view.resize(500, 700);
    view.show();
    int ready = 0;
    QObject::connect(&view, &StatementPagesView::firstPagesReady, [&] { ++ready; });
    view.setRenderer(held.renderer(QThread::currentThread()));

    // While the worker draws, the UI thread goes on and shows no page yet.
    ASSERT_TRUE(spinUntil([&] { return held.calls == 1; }));
    // Gives a result that was delivered too early the chance to arrive, so the checks below would
    // notice it.
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 0);
    EXPECT_EQ(view.pageCount(), 0);
    // One permit for the one batch that is waiting. The page count comes with the first result,
    // because the view cannot know it earlier.
    held.go.release();
    ASSERT_TRUE(spinUntil([&] { return ready == 1; }));
    EXPECT_TRUE(held.offTheUiThread);
    EXPECT_EQ(view.pageCount(), HeldPages::kPages);
    EXPECT_EQ(view.pageImage(0).pixel(0, 0), HeldPages::colourOf(0, 0));

    // Scrolled to the end: the last pages are asked for, the first forgotten.
    held.go.release(8);
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    // Painting into a pixmap happens at once, so the view works out its visible pages without
    // waiting for the window system to ask for a repaint.
    view.grab();
    ASSERT_TRUE(spinUntil([&] { return !view.pageImage(HeldPages::kPages - 1).isNull(); }));
    EXPECT_EQ(view.pageImage(HeldPages::kPages - 1).pixel(0, 0), HeldPages::colourOf(0, HeldPages::kPages - 1));
    // A null image means the page is not held. Dropping far pages keeps memory bounded for long
    // documents, here to three batches at most.
    EXPECT_TRUE(view.pageImage(0).isNull());
    EXPECT_LE(view.keptPages(), 3 * StatementPagesView::kBatch);
    // The signal belongs to the first pages of a document, so batches fetched by scrolling must
    // not send it again.
    EXPECT_EQ(ready, 1);
}

TEST(StatementPagesViewTest, pagesOfAReplacedDocumentOrAClosedViewAreDropped) {
    // The two documents have the same page numbers, so the tint is what tells a page of the old
    // one from a page of the new one.
    HeldPages old{.tint = 180};
    HeldPages current;
    auto view = std::make_unique<StatementPagesView>();
    view->resize(500, 700);
    view->setRenderer(old.renderer(nullptr));
    view->setRenderer(current.renderer(nullptr));
    // The old batch is still held on its worker when the new one starts, so both are under way and
    // their results can arrive in either order.
    ASSERT_TRUE(spinUntil([&] { return old.calls == 1 && current.calls == 1; }));
    // The new document is let go first and the old one afterwards. This is the harder order,
    // because a late result of the old document could overwrite pages already shown.
    current.go.release();
    ASSERT_TRUE(spinUntil([&] { return view->pageCount() > 0; }));
    old.go.release();
    // Once the pool is idle the old result has been handed over, and processEvents lets it reach
    // the view. Only then does the colour check mean anything: green 0 is the new document, 180
    // would be the old one.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(view->pageImage(0).pixel(0, 0), HeldPages::colourOf(0, 0));

    // Closed while its pages are drawn: they arrive to nothing.
    HeldPages late;
    view->setRenderer(late.renderer(nullptr));
    ASSERT_TRUE(spinUntil([&] { return late.calls == 1; }));
    // The view is destroyed while its batch is blocked. The result is then let go, and the events
    // are processed so that a delivery to the deleted view would happen inside this test.
    view.reset();
    late.go.release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

TEST_F(ReportScreensTest, importPreviewsGoodAndBadRowsAndWritesOnConfirm) {
    // Two good rows and two bad ones. "aziz" without a phone matches "Aziz" regardless of case, so
    // there is one new customer with two debts. Row numbers in the messages count the header as
    // row 1, which puts "abc" in row 4 and the missing name in row 5.
    QByteArray csv = "Customer,Phone,Amount,Date\n"
                     "Aziz,+998901234567,150000,2024-03-01\n"
                     "aziz,,50000,2024-03-02\n"
                     "Botir,,abc,2024-03-02\n"
                     ",,100,2024-03-02\n";
    m_files->open = writeFile(QStringLiteral("debts.csv"), csv);
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
    EXPECT_EQ(preview->countsText(), QStringLiteral("2 debts, 1 new customer"));
    // The file gives whole so'm and the ledger keeps hundredths: 150,000 and 50,000 make 200,000
    // so'm, stored as 20,000,000.
    EXPECT_EQ(preview->totalText(), Money::formatWithSuffix(20'000'000, QStringLiteral("so'm")));
    EXPECT_EQ(preview->skippedText(), QStringLiteral("2 rows will be skipped"));
    EXPECT_EQ(preview->errorLines(), (QStringList{QStringLiteral("Row 4 — invalid amount: \"abc\""),
                                                  QStringLiteral("Row 5 — no customer name")}));
    ASSERT_TRUE(preview->confirmButton()->isEnabled());
    preview->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return snackbarText().startsWith(QStringLiteral("Imported")); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Imported: 2 debts, 1 new customer. Duplicates skipped: 0"));
    container().invalidate(ledgerReportProvider);
    EXPECT_EQ(awaitReport().debtTotal(), 20'000'000);
}

// Back from the file dialog, the preview has the keyboard on its write
// button with the ring showing, and Enter writes.
TEST_F(ReportScreensTest, theImportPreviewOpensOnItsWriteButtonAndEnterWrites) {
    QObject enterOwner;
    pressButtonsOnEnter(&enterOwner);
    QApplication::setActiveWindow(m_host.get());
    // Qt reports a focus widget only for an active window, so the focus checks below need this
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    m_host->setAttribute(Qt::WA_KeyboardFocusChange, false);  // the file was chosen with the mouse
    m_files->open = writeFile(QStringLiteral("debts.csv"), "Customer,Phone,Amount,Date\nAziz,,150000,2024-03-01\n");
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == preview->confirmButton(); }));
    QStyleOption option;
    // initFrom copies the window's keyboard-focus attribute into the option's state, the same flag
    // a style looks at before it draws the focus ring. The attribute was cleared above, so it must
    // have been set again on the way to the preview.
    option.initFrom(preview->confirmButton());
    EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange);
    // The key goes to whatever has the focus, as it would from a real keyboard, so the test also
    // fails if the focus moves away from the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return snackbarText().startsWith(QStringLiteral("Imported")); }));
    container().invalidate(ledgerReportProvider);
    EXPECT_EQ(awaitReport().debtTotal(), 15'000'000);
}

// A file with rows the ledger already holds: the preview counts and sums
// only what the import then writes, by the ledger's own matching (a phone
// finds the customer whatever name the row gives).
TEST_F(ReportScreensTest, importPreviewLeavesOutRowsTheLedgerAlreadyHolds) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    addDebt(aziz.id, 15'000'000, QDate(2024, 3, 1));
    // The first two rows repeat the debt in the ledger, the second under another name but with the
    // same phone. What is left is 50,000 for Aziz and 70,000 for Botir, 120,000 so'm or 12,000,000
    // in hundredths, and the two repeats are reported as duplicates after the import.
    const QByteArray csv = "Customer,Phone,Amount,Date\n"
                           "Aziz,+998901234567,150000,2024-03-01\n"
                           "Aziz aka,+998901234567,150000,2024-03-01\n"
                           "Aziz,+998901234567,50000,2024-03-02\n"
                           "Botir,,70000,2024-03-02\n";
    m_files->open = writeFile(QStringLiteral("again.csv"), csv);
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
    // Aziz is in the ledger: only Botir is new.
    EXPECT_EQ(preview->countsText(), QStringLiteral("2 debts, 1 new customer"));
    EXPECT_EQ(preview->totalText(), Money::formatWithSuffix(12'000'000, QStringLiteral("so'm")));
    EXPECT_EQ(preview->confirmButton()->text(), QStringLiteral("Import 2 debts"));
    preview->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return snackbarText().startsWith(QStringLiteral("Imported")); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Imported: 2 debts, 1 new customer. Duplicates skipped: 2"));
    container().invalidate(ledgerReportProvider);
    // The sum is the debt from before plus the two new rows, which shows that the repeats were not
    // written a second time.
    EXPECT_EQ(awaitReport().debtTotal(), 15'000'000 + 12'000'000);
}

// The app's own export, picked for import: the preview counts what is still
// owed, says what does not come along and where a whole shop moves.
TEST_F(ReportScreensTest, importPreviewOfTheAppsOwnExportSaysWhatIsNotCarried) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    addDebt(aziz.id, 30'000'000, QDate(2024, 3, 1), DebtKind::qemdo);
    addDebt(aziz.id, 20'000'000, QDate(2024, 3, 5));
    // The payment leaves 15,000,000 of the 50,000,000 owed, so the export holds a debt whose
    // remaining sum differs from its original amount.
    pay(aziz.id, 35'000'000, QDate(2024, 3, 10));
    // The export needs the shop's id, which is read from a customer row; the one customer added
    // above belongs to the right shop.
    const QString shop = awaitUi(m_db->read([](Connection& c) {
        return c.scalar(QStringLiteral("SELECT shop_id FROM customers LIMIT 1"))->toText();
    }));
    const QString path = m_dir.filePath(QStringLiteral("export.xlsx"));
    // The workbook is written straight to the path, without the export action and its save dialog,
    // and with English labels so that the expected texts match.
    ASSERT_TRUE(awaitUi(LedgerExcel::writeFile(*m_db, shop, QDate(2024, 3, 15), exportLabels(AppL10n(L10nKind::en)), path)));
    m_files->open = path;
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
    // Picked in the shop that made it: every debt is the ledger's own, the
    // partly paid one too, so nothing is new and nothing can be imported.
    EXPECT_EQ(preview->countsText(), QStringLiteral("Nothing new to import."));
    EXPECT_FALSE(preview->confirmButton()->isEnabled());
    EXPECT_TRUE(preview->ownExportText().contains(QStringLiteral("Payments, goods lines, schedules")));
    EXPECT_TRUE(preview->ownExportText().contains(QStringLiteral("Backup and Restore")));
    preview->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
}

// The app's own export trimmed by hand: the preview names the columns it
// lacks and what the import does without them; without what is left of
// each debt nothing is imported, and the message says which column.
TEST_F(ReportScreensTest, importOfATrimmedOwnExportNamesWhatItLacks) {
    const ExportLabels l = exportLabels(AppL10n(L10nKind::en));
    // Builds a workbook with the sheet names of a real export, so it is taken for one, while the
    // caller decides which columns the debts sheet has. The cells of the row must follow the order
    // of the header.
    const auto book = [&l](const QStringList& header, const XlsxRow& row) {
        const XlsxSheet customers{
            l.customersSheet, {l.name, l.phone}, {{XlsxCell::text(QStringLiteral("Aziz")), XlsxCell::text(QStringLiteral("+998901234567"))}}};
        return XlsxWorkbook{{customers, XlsxSheet{l.debtsSheet, header, {row}}, XlsxSheet{l.paymentsSheet, {l.date}, {}},
                             XlsxSheet{l.debtorsSheet, {l.name}, {}}}}
            .save();
    };
    m_files->open = writeFile(QStringLiteral("trimmed.xlsx"),
                              book({l.date, l.customer, l.amount, l.remaining},
                                   {XlsxCell::text(QStringLiteral("2024-03-01")), XlsxCell::text(QStringLiteral("Aziz")),
                                    XlsxCell::integer(2000000), XlsxCell::integer(1500000)}));
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
    // The preview takes what is left, 1,500,000 so'm, and not the original 2,000,000.
    EXPECT_EQ(preview->totalText(), Money::formatWithSuffix(150'000'000, QStringLiteral("so'm")));
    EXPECT_TRUE(preview->missingColumnsText().startsWith(QStringLiteral("Columns missing from this export: \"Number\", \"Status\".")))
        << preview->missingColumnsText().toStdString();
    EXPECT_TRUE(preview->missingColumnsText().contains(QStringLiteral("recognised by customer, amount and date")));
    preview->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));

    // This one has the number but not the remaining sum. Importing the full amount could bring
    // back debt that was already paid, so the file is refused with a message and no preview is
    // opened.
    m_files->open = writeFile(QStringLiteral("no-left.xlsx"),
                              book({l.number, l.date, l.customer, l.amount},
                                   {XlsxCell::text(QStringLiteral("N-000007")), XlsxCell::text(QStringLiteral("2024-03-01")),
                                    XlsxCell::text(QStringLiteral("Aziz")), XlsxCell::integer(2000000)}));
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return snackbarText().startsWith(QStringLiteral("This Borvik export")); }));
    EXPECT_TRUE(snackbarText().contains(QStringLiteral("no \"Remaining (so'm)\" column"))) << snackbarText().toStdString();
    EXPECT_EQ(overlayCount(), 0);
}

// A file with nothing new, in each language: the preview says so and its
// button is off; the preview's counts are only what the import adds.
TEST_F(ReportScreensTest, importPreviewOfAFileWithNothingNewSaysSoInEachLanguage) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    addDebt(aziz.id, 15'000'000, QDate(2024, 3, 1));
    const QByteArray csv = "Customer,Phone,Amount,Date\nAziz,+998901234567,150000,2024-03-01\n";
    const struct {
        L10nKind language;
        const char* nothing;
        const char* counts;
    } cases[] = {{L10nKind::en, "Nothing new to import.", "1 debt, 1 new customer"},
                 {L10nKind::ru, "Нечего добавлять: нового в файле нет.", "1 долг, 1 новый клиент"},
                 {L10nKind::uz, "Import qilinadigan yangi narsa yo'q.", "1 ta qarz, 1 ta yangi mijoz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.language));
        AppL10n::setActive(c.language);
        // Each language gets two files: one with just the debt already held, which turns the
        // button off, and one with a new row for Botir added. The second is counted as one debt
        // although the file has two rows.
        for (const auto& [file, expected, enabled] :
             {std::tuple(csv, c.nothing, false), std::tuple(csv + "Botir,,70000,2024-03-02\n", c.counts, true)}) {
            m_files->open = writeFile(QStringLiteral("again.csv"), file);
            runDebtImport(m_host.get(), container());
            ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
            ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
            EXPECT_EQ(preview->countsText(), QString::fromUtf8(expected));
            EXPECT_EQ(preview->confirmButton()->isEnabled(), enabled);
            // Cancelling leaves the ledger as it was, so the next file and the next language start
            // from the same state.
            preview->cancelButton()->click();
            ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
        }
    }
    AppL10n::setActive(L10nKind::en);
}

// A row of a file of several sheets names its sheet, in each language.
TEST(ImportPreviewSheetTest, anErrorNamesItsSheetRowAndReason) {
    // The sheet name comes from the file and is quoted as it stands in every language. This error
    // has no offending value, so the line ends with the reason; the next one carries "Ali", which
    // is added at the end.
    const ImportError onCustomers{2, ImportProblem::nameTooLong, std::nullopt, QStringLiteral("Mijozlar")};
    const ImportError shared{7, ImportProblem::sharedName, QStringLiteral("Ali"), QStringLiteral("Debts")};
    EXPECT_EQ(ImportPreviewSheet::errorLine(onCustomers, L10nKind::uz),
              QStringLiteral("\"Mijozlar\" varag'i, 2-qator — mijoz ismi 200 belgidan uzun"));
    EXPECT_EQ(ImportPreviewSheet::errorLine(onCustomers, L10nKind::ru),
              QStringLiteral("Лист «Mijozlar», строка 2 — имя клиента длиннее 200 символов"));
    EXPECT_EQ(ImportPreviewSheet::errorLine(onCustomers, L10nKind::en),
              QStringLiteral("Sheet \"Mijozlar\", row 2 — customer name longer than 200 characters"));
    EXPECT_EQ(ImportPreviewSheet::errorLine(shared, L10nKind::en),
              QStringLiteral("Sheet \"Debts\", row 7 — several customers in the file have this name and the row "
                             "doesn't say whose debt it is: \"Ali\""));
}

// The spinner of a reading can be closed: its Cancel button (or Escape)
// stops the work once and closes it.
TEST_F(ReportScreensTest, aReadingsSpinnerCanBeCancelled) {
    // One pass presses the button and the other the Escape key; both have to end in the same way.
    for (const bool byKey : {false, true}) {
        int stops = 0;
        WorkProgress reading(m_host.get(), QStringLiteral("Reading"), [&stops] { ++stops; });
        ASSERT_EQ(overlayCount(), 1);
        if (byKey) {
            OverlayRoute* route = OverlayRoute::openOn(m_host.get()).last();
            // Sent directly to the overlay, so the result does not depend on which widget has the
            // focus or on the window being active.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(route, &escape);
        } else {
            auto* cancel = m_host->findChild<QPushButton*>(QStringLiteral("workProgressCancel"));
            ASSERT_NE(cancel, nullptr);
            cancel->click();
        }
        ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
        // The work calls close when it ends, even if the user has already cancelled. The second
        // close must do nothing, and the count of 1 shows that the stop callback was not run
        // again.
        reading.close();
        EXPECT_EQ(stops, 1);
    }
}

// A workbook of one sheet with `rows` in its sheet data.
QByteArray workbookOf(const QByteArray& rows) {
    // Holds the three parts needed to reach a sheet: the workbook names it by rId1, and the
    // relationships lead from that id to the file. The rows are inserted without escaping, so a
    // caller can pass well-formed cells or broken markup on purpose.
    return testing::zipOfParts(
        {{"xl/workbook.xml", R"(<workbook xmlns:r="r"><sheets><sheet name="Debts" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
}

TEST_F(ReportScreensTest, importPreviewNamesTheColumnAndLimitOfARefusedCustomer) {
    // A 250-letter name is over the limit of 200 and a 25-digit phone is over the limit of 19, so
    // one good row is left. The phone is repeated in its message, while the long name is not.
    const QByteArray csv = "Customer,Phone,Amount\n" + QByteArray(250, 'a') + ",,100\n"
                           "Vali," + QByteArray(25, '7') + ",200\nSoli,,300\n";
    m_files->open = writeFile(QStringLiteral("long.csv"), csv);
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
    EXPECT_EQ(preview->countsText(), QStringLiteral("1 debt, 1 new customer"));
    EXPECT_EQ(preview->skippedText(), QStringLiteral("2 rows will be skipped"));
    EXPECT_EQ(preview->errorLines(),
              (QStringList{QStringLiteral("Row 2 — customer name longer than 200 characters"),
                           QStringLiteral("Row 3 — phone with more than 19 digits: \"") + QString(25, u'7') + u'"'}));
    preview->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return snackbarText().startsWith(QStringLiteral("Imported")); }));
    EXPECT_EQ(snackbarText(), QStringLiteral("Imported: 1 debt, 1 new customer. Duplicates skipped: 0"));
}

TEST_F(ReportScreensTest, importStopsWithoutWritingWhenNothingFitsOrTheUserCancels) {
    // Only bad rows: the preview shows zero and cannot import.
    m_files->open = writeFile(QStringLiteral("bad.csv"), "Customer,Amount\nAziz,-5\nBotir,x\n");
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    ImportPreviewSheet* preview = topOverlay<ImportPreviewSheet>();
    EXPECT_EQ(preview->countsText(), QStringLiteral("Nothing new to import."));
    EXPECT_FALSE(preview->confirmButton()->isEnabled());
    preview->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));

    // A cancelled preview of good rows writes nothing.
    m_files->open = writeFile(QStringLiteral("good.csv"), "Customer,Amount\nAziz,500\n");
    runDebtImport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ImportPreviewSheet>() != nullptr; }));
    topOverlay<ImportPreviewSheet>()->cancelButton()->click();
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
    // No write may have happened by now, from the bad rows or from the cancelled good one.
    EXPECT_TRUE(awaitReport().isEmpty());

    // Each entry is a file that is refused as a whole, with the exact text shown. Contents with
    // zero bytes are given an explicit length, since a plain literal would end at the first zero.
    // The literal starting with \x7f is split because the E after it would be read as another hex
    // digit. In the row limit case the header comes on top of kMaxRows data rows, one line more
    // than the limit.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* message;
    } refused[] = {
        {"no required columns", "Date,Note\n2024-03-01,flour\n",
         "The file has no \"Customer\" and \"Amount\" columns. See the sample file."},
        {"not a workbook", QByteArray("PK\x03\x04garbage", 11),
         "Couldn't read the file: the workbook is damaged or not a spreadsheet."},
        {"neither format",
         QByteArray("\x7f"
                    "ELF\x02\x01\x01\x00\x00",
                    9),
         "Couldn't read the file: it is not UTF-8 text. Save it as \"CSV UTF-8\" or as .xlsx."},
        {"a CSV in UTF-16", QByteArray("\xFF\xFEC\0,\0A\0\n\0", 10),
         "Couldn't read the file: it is not UTF-8 text. Save it as \"CSV UTF-8\" or as .xlsx."},
        {"a CSV in another 8-bit encoding", "Mijoz;Summa\n\xc0\xeb\xe8;500\n",
         "Couldn't read the file: it is not UTF-8 text. Save it as \"CSV UTF-8\" or as .xlsx."},
        {"nesting deeper than a workbook has", workbookOf(QByteArray("<x>").repeated(100)),
         "Couldn't read the file: its elements are nested deeper than 64 levels."},
        {"a cell longer than a cell holds",
         workbookOf("<row><c t=\"inlineStr\"><is><t>" + QByteArray(40000, 'x') + "</t></is></c></row>"),
         "The file has a cell longer than 32 767 characters."},
        {"more rows than an import takes",
         "Customer,Amount\n" + QByteArray("Aziz,500\n").repeated(int(sheet::kMaxRows)),
         "The file is too large: an import takes at most 200 000 rows and 32 MB."},
        {"an empty file", "  \n ", "The file is empty."},
    };
    for (const auto& c : refused) {
        // The name has no extension, so the format has to be recognised from the contents.
        m_files->open = writeFile(QStringLiteral("refused"), c.bytes);
        runDebtImport(m_host.get(), container());
        ASSERT_TRUE(spinUntil([&] { return snackbarText() == QString::fromUtf8(c.message); })) << c.what;
        // Neither a preview nor the reading spinner may be left over the screen once the message
        // is shown.
        EXPECT_EQ(overlayCount(), 0) << c.what;
        // Several cases expect the same message. If the bar stayed, the next wait would succeed at
        // once on the old text without the new file having been read.
        AppSnackbar::visibleOn(m_host.get())->dismiss();
    }
}

TEST_F(ReportScreensTest, exportWritesAWorkbookOurReaderReadsBack) {
    const Customer a = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    addDebt(a.id, 150'000, QDate(2024, 3, 1));
    pay(a.id, 50'000, QDate(2024, 3, 2));
    m_files->save = m_dir.filePath(QStringLiteral("ledger.xlsx"));
    runLedgerExport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return snackbarText().startsWith(QStringLiteral("Saved")); }))
        << snackbarText().toStdString();
    // The suggested name is made of the shop's name and the current day.
    EXPECT_EQ(m_files->suggested.last(), QStringLiteral("borvik-baraka-2024-03-15.xlsx"));
    QFile file(*m_files->save);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const SheetRows customers = sheet::readXlsxPart(bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    // The first row is the header, so one customer makes two rows.
    ASSERT_EQ(customers.size(), 2);
    // The balance is 150,000 less 50,000 in hundredths, and the sheet shows it in so'm as 1000.0.
    // Only the leading columns are compared, so columns added after them do not break the test.
    EXPECT_EQ(customers[1].mid(0, 4), (QStringList{"Aziz", "+998901234567", "", "1000.0"}));
    const SheetRows payments = sheet::readXlsxPart(bytes, QStringLiteral("xl/worksheets/sheet3.xml"));
    ASSERT_EQ(payments.size(), 2);
    EXPECT_EQ(payments[1].mid(0, 3), (QStringList{"2024-03-02", "Aziz", "500.0"}));
}

TEST_F(ReportScreensTest, emptyLedgerExportsNothingAndLeavesNoFile) {
    // Hidden entries are listed too, so a leftover temporary file cannot be missed because of its
    // name.
    const auto privateEntries = [] {
        return QDir(PrivateTempFolder::path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    const QStringList before = privateEntries();
    m_files->save = m_dir.filePath(QStringLiteral("empty.xlsx"));
    runLedgerExport(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return snackbarText() == QStringLiteral("Nothing to export"); }));
    EXPECT_FALSE(QFile::exists(*m_files->save));
    // The save dialog is not opened for an empty ledger, so the user is not asked to name a file
    // that will not be made.
    EXPECT_TRUE(m_files->suggested.isEmpty());
    // The file it began is gone with its folder (the folder is this
    // program's alone; earlier tests of it may have left theirs).
    EXPECT_EQ(privateEntries(), before);
}

TEST_F(ReportScreensTest, sampleFileImportsAsTwoDebtsInEachLanguage) {
    // The second row is goods in every language: "Credit" in English too.
    const struct {
        L10nKind kind;
        DebtKind second;
    } cases[] = {{L10nKind::en, DebtKind::qemdo}, {L10nKind::ru, DebtKind::qemdo}, {L10nKind::uz, DebtKind::qemdo}};
    for (const auto& c : cases) {
        // The template goes through the same reader and planner as a user's file, so the sample
        // cannot drift away from what the import accepts.
        const QByteArray bytes = importTemplate(c.kind, Clock::nowUtc()).save();
        const ImportPlan plan = planImport(readSheet(bytes), QDate(2024, 3, 15));
        ASSERT_EQ(plan.rows.size(), 2) << int(c.kind);
        EXPECT_TRUE(plan.errors.isEmpty()) << int(c.kind);
        EXPECT_EQ(plan.rows[0].amount, 50'000'000);
        EXPECT_EQ(plan.rows[0].kind, DebtKind::qarz);
        // The due date is 30 days after 15 March 2024. The template's dates come from the clock,
        // so this holds as long as the fixture keeps it on that day.
        EXPECT_EQ(plan.rows[0].dueDate, QDate(2024, 4, 14));
        EXPECT_EQ(plan.rows[1].amount, 125'000'000);
        EXPECT_EQ(plan.rows[1].kind, c.second) << int(c.kind);
    }
    m_files->save = m_dir.filePath(QStringLiteral("sample.xlsx"));
    saveImportTemplate(m_host.get(), container());
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(*m_files->save); }));
    // The suggested name is the same in every language; the interface is in English here.
    EXPECT_EQ(m_files->suggested.last(), QStringLiteral("borvik-namuna.xlsx"));
}

// The same debts typed in a CSV file and saved as a workbook by LibreOffice
// give the same plan. LibreOffice stores amounts and phones as numbers, so a
// phone loses its "+": the customer is still found by the same digits.
TEST_F(ReportScreensTest, workbookSavedByLibreOfficeReadsLikeItsCsv) {
    // Reads a file from the source tree and plans it for a fixed day, so the result does not
    // change with the real date.
    const auto read = [](const char* name) {
        QFile file(QStringLiteral(BORVIK_SOURCE_DIR "/tests/features/reports/files/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return planImport(readSheet(file.readAll()), QDate(2026, 12, 14));
    };
    const ImportPlan fromCsv = read("debts.csv");
    const ImportPlan fromWorkbook = read("debts-saved-by-libreoffice.xlsx");
    ASSERT_EQ(fromCsv.rows.size(), 60);
    EXPECT_EQ(fromCsv.errors.size(), 3);
    // The sizes have to be equal before the loop can use one index for both plans.
    ASSERT_EQ(fromWorkbook.rows.size(), fromCsv.rows.size());
    for (int i = 0; i < fromCsv.rows.size(); ++i) {
        ImportRow typed = fromCsv.rows[i];
        ImportRow saved = fromWorkbook.rows[i];
        // The phones are compared by their keys, which ignore the lost "+". The next check makes
        // sure that two empty keys are not taken for a match.
        EXPECT_EQ(import_rules::phoneKey(saved.phone), import_rules::phoneKey(typed.phone)) << "row " << i;
        EXPECT_FALSE(import_rules::phoneKey(saved.phone).isEmpty()) << "row " << i;
        // The phones are cleared in both copies once their keys have been compared, so the
        // comparison of whole rows covers all the other fields.
        saved.phone = typed.phone = std::nullopt;
        EXPECT_EQ(saved, typed) << "row " << i;
    }
    EXPECT_EQ(fromWorkbook.errors, fromCsv.errors);
    EXPECT_EQ(fromWorkbook.total(), 2'194'000'000);
}

// The same setup signed in as a seller. A test runs under this role only if it names this fixture;
// the tests of the base class are not repeated for it.
class SellerReportScreensTest : public ReportScreensTest {
protected:
    UserRole sessionRole() const override { return UserRole::seller; }
};

// Import and the template lead to writing debts in bulk, so a seller's menu must leave both out.
// The entries are compared as a whole list, so an entry added for everyone would fail here.
TEST_F(SellerReportScreensTest, sellerSeesOnlyTheExportEntry) {
    ExcelMenuButton menu(container());
    EXPECT_EQ(menu.entries(), QStringList{QStringLiteral("export")});
}

// The fixture signs in as the owner unless sessionRole is overridden. The order is checked too, as
// it is the order of the menu.
TEST_F(ReportScreensTest, ownerSeesEveryExcelEntry) {
    ExcelMenuButton menu(container());
    EXPECT_EQ(menu.entries(), (QStringList{"export", "import", "template"}));
}

}  // namespace
}  // namespace borvik
