// The UI thread's own work when a customer's statement is previewed: from
// opening the statement screen to its first paint with the first pages shown,
// for a customer of 2 000 rows (1 000 debts, 1 000 payments, notes on a
// third). The statement's query runs beforehand (its own figure is
// reports_bench's BM_Statement); the screen gets it at once from its
// repository. Manual time is the UI thread's CPU time; waiting for the
// worker that lays the pages out costs it nothing, and the wall time to the
// first paint is the counter `wall_ms`. The baseline lays out and draws every
// page on the UI thread through Qt's print preview, as the screen once did.

#include "features/auth/session_providers.h"
#include "features/reports/presentation/statement_pages_view.h"
#include "features/reports/presentation/statement_screen.h"
#include "features/reports/reports_providers.h"
#include "l10n/app_l10n.h"
#include "ledger_bench_support.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>

namespace borvik {
namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

CustomerStatement bigStatement() {
    CustomerStatement s;
    s.customer.id = QStringLiteral("big");
    s.customer.fullName = QStringLiteral("Dilnoza Rahimova");
    s.customer.phone = QStringLiteral("+998901234567");
    s.from = QDate(2021, 1, 1);
    s.to = QDate(2026, 12, 15);
    s.generatedAt = QDateTime(QDate(2026, 12, 15), QTime(10, 0), Qt::UTC);
    qint64 balance = 0;
    for (int i = 0; i < 2000; ++i) {
        StatementRow r;
        r.day = s.from.addDays(i);
        if (i % 2 == 0) {
            r.debit = 150'000 + 1'000 * (i % 37);
            r.debtNumber = i / 2 + 1;
        } else {
            r.credit = 120'000;
        }
        if (i % 3 == 0) r.note = QStringLiteral("un, shakar, yog' va choy — %1 qop").arg(i % 9 + 1);
        balance += r.debit - r.credit;
        r.balance = balance;
        s.rows.append(r);
    }
    return s;
}

// Gives the screen the statement at once; nothing else is asked of it.
class FixedStatementRepository : public ReportRepository {
public:
    explicit FixedStatementRepository(CustomerStatement statement) : m_statement(std::move(statement)) {}
    QFuture<LedgerReport> load(ReportPeriod) const override { throw std::logic_error("not used"); }
    WatchPtr<LedgerReport> watchReport(ReportPeriod) const override { throw std::logic_error("not used"); }
    QFuture<QList<DebtorRow>> debtors(int) const override { throw std::logic_error("not used"); }
    QFuture<QList<OverdueBucket>> overdue() const override { throw std::logic_error("not used"); }
    QFuture<std::optional<CustomerStatement>> statement(const QString&, const QDate&, const QDate&) const override {
        return QtFuture::makeReadyFuture(std::optional<CustomerStatement>(m_statement));
    }
    QFuture<ExportBundle> exportBundle() const override { throw std::logic_error("not used"); }

private:
    CustomerStatement m_statement;
};

std::unique_ptr<ProviderContainer> statementContainer() {
    auto auth = std::make_shared<AsyncController<std::optional<Session>>>();
    Session session;
    session.user.id = QStringLiteral("bench-user");
    session.user.role = UserRole::owner;
    session.shop.id = QStringLiteral("bench-shop");
    session.shop.name = QStringLiteral("Baraka savdo");
    auth->setValue(session);
    std::shared_ptr<ReportRepository> repository = std::make_shared<FixedStatementRepository>(bigStatement());
    return std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
        overrideWithValue(authControllerProvider, auth), overrideWithValue(reportRepositoryProvider, repository)});
}

void BM_StatementPreview(benchmark::State& state) {
    auto container = statementContainer();
    double wallMs = 0;
    int pages = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = threadCpuSeconds();
        QWidget host;
        host.resize(1280, 860);
        auto* screen = new StatementScreen(*container, QStringLiteral("big"), &host);
        screen->resize(1280, 860);
        if (screen->shownState() != QLatin1String("preview")) {
            QEventLoop wait;
            QObject::connect(screen->pagesView(), &StatementPagesView::firstPagesReady, &wait, &QEventLoop::quit);
            QTimer::singleShot(60000, &wait, &QEventLoop::quit);
            wait.exec();
        }
        if (screen->shownState() != QLatin1String("preview")) {
            state.SkipWithError("the preview did not show");
            break;
        }
        benchmark::DoNotOptimize(screen->grab());
        state.SetIterationTime(threadCpuSeconds() - cpuStart);
        pages = screen->pagesView()->pageCount();
        wallMs += double(wall.nsecsElapsed()) / 1e6;
    }
    state.counters["wall_ms"] = benchmark::Counter(wallMs / double(state.iterations()));
    state.counters["pages"] = pages;
}
BENCHMARK(BM_StatementPreview)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StatementPreview_OnUiThreadBaseline(benchmark::State& state) {
    const CustomerStatement statement = bigStatement();
    const StatementLabels labels = StatementScreen::labels(AppL10n::of().kind());
    int pages = 0;
    for (auto _ : state) {
        const double cpuStart = threadCpuSeconds();
        QWidget host;
        host.resize(1280, 860);
        QPrinter printer;
        printer.setResolution(72);
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        auto* preview = new QPrintPreviewWidget(&printer, &host);
        preview->setZoomMode(QPrintPreviewWidget::FitToWidth);
        QObject::connect(preview, &QPrintPreviewWidget::paintRequested, [&](QPrinter* target) {
            pages = StatementPdf::paint(
                *target, [](const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); },
                [](const QDateTime& t) { return t.toString(QStringLiteral("dd.MM.yyyy HH:mm")); }, labels,
                QStringLiteral("Baraka savdo"), statement);
        });
        preview->resize(1280, 860);
        preview->updatePreview();
        benchmark::DoNotOptimize(preview->grab());
        delete preview;
        state.SetIterationTime(threadCpuSeconds() - cpuStart);
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_StatementPreview_OnUiThreadBaseline)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace borvik

int main(int argc, char** argv) {
    return borvik::bench::runWidgetBenchmarks(argc, argv, [] {
        borvik::StatementPdf::setFontsDir(QStringLiteral(BORVIK_ASSETS_DIR "/fonts"));
    });
}
