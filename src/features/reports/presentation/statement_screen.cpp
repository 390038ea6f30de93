/*
 * Shows one customer's statement for a chosen period and lets it be printed or saved as a PDF.
 * setPeriod() leads to generate(), which fetches the statement asynchronously, stores it with its
 * file name and passes a copy to the pages view through showPreview(). The print and save buttons
 * stay disabled until that view reports its first pages, and showError() disables them again.
 * Printing and saving work from the stored statement and do not fetch it anew. A generation number
 * drops replies overtaken by a later request.
 */
#include "features/reports/presentation/statement_screen.h"

#include "core/errors/error_presentation.h"
#include "core/files/private_temp.h"
#include "core/router/app_navigator.h"
#include "core/utils/app_date.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "data/export/ledger_export.h"
#include "features/auth/session_providers.h"
#include "features/reports/file_pickers.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/presentation/statement_pages_view.h"
#include "features/reports/reports_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reports_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace borvik {

namespace t = texts::reports;

namespace {

// The chips in order: 30 days, 3 months, 1 year, all time.
const std::optional<ReportPeriod> kStatementPeriods[] = {ReportPeriod::month, ReportPeriod::quarter, ReportPeriod::year,
                                                std::nullopt};

// The locale is captured by value, because the formatter is also called on a worker thread while
// the preview is drawn.
StatementPdf::FormatDay daysIn(const QString& locale) {
    return [locale](const QDate& d) { return AppDate::day(d, locale); };
}

StatementPdf::FormatDayTime instantsIn(const QString& locale) {
    return [locale](const QDateTime& at) { return StatementScreen::madeAt(at, locale); };
}

}  // namespace

// A slug of "ali" gives "akt-sverka-ali-" followed by the day and ".pdf". If the name leaves no
// slug, the first eight characters of the customer id's slug are used, and if that is empty too,
// the name has only the prefix and the day.
QString StatementScreen::fileNameFor(const QString& fullName, const QDate& day, const QString& customerId) {
    QString slug = latinSlug(fullName);
    // A name with no letter to write (emoji, another script) still gives
    // each customer a file of their own.
    if (slug.isEmpty()) slug = fileNameSlug(customerId).left(8);
    QString name = QStringLiteral("akt-sverka");
    if (!slug.isEmpty()) name += QLatin1Char('-') + slug;
    return name + day.toString(QStringLiteral("-yyyy-MM-dd")) + QStringLiteral(".pdf");
}

// Collects the document's texts in one language as plain values, so painting it needs no lookup of
// the current language. That lets a worker use them, and a document already started keeps its
// language.
StatementLabels StatementScreen::labels(L10nKind kind) {
    StatementLabels l;
    l.title = t::statementTitle.in(kind);
    l.customer = t::stCustomer.in(kind);
    l.phone = t::stPhone.in(kind);
    l.period = t::stPeriod.in(kind);
    l.opening = t::stOpening.in(kind);
    l.closing = t::stClosing.in(kind);
    l.date = t::stDate.in(kind);
    l.note = t::stNote.in(kind);
    l.credit = t::stCredit.in(kind);
    l.payment = t::stPayment.in(kind);
    l.kindQemdo = t::kindQemdo.in(kind);
    l.kindQarz = t::kindQarz.in(kind);
    l.balance = t::stBalance.in(kind);
    l.total = t::stTotal.in(kind);
    l.owes = t::stOwes.in(kind);
    l.prepaid = t::stPrepaid.in(kind);
    l.settled = t::stSettled.in(kind);
    l.ownerSignature = t::stOwnerSignature.in(kind);
    l.customerSignature = t::stCustomerSignature.in(kind);
    l.generated = t::stGenerated.in(kind);
    l.empty = t::noActivity.in(kind);
    l.currency = texts::shared::currencySuffix.in(kind);
    // Page 2 of 5 reads "2 / 5", the same in each language.
    l.pageOf = [](int page, int pages) { return QStringLiteral("%1 / %2").arg(page).arg(pages); };
    return l;
}

// The day is taken after the change to local time, since the UTC day can be another one: 22:30 UTC
// is already 03:30 of the next day in a zone five hours ahead.
QString StatementScreen::madeAt(const QDateTime& instant, const QString& localeTag) {
    return AppDate::day(instant.toLocalTime().date(), localeTag) + QLatin1Char(' ') + AppDate::clock(instant, localeTag);
}

void StatementScreen::startAtFirstEntry(CustomerStatement& statement, const QDate& today) {
    // Entries dated before the first day would be in the opening balance;
    // then the period keeps the day it was asked from.
    if (statement.opening != 0) return;
    // Starting from today and taking the minimum means the rows need no particular order, and a
    // statement without rows begins and ends today.
    QDate first = today;
    for (const StatementRow& row : std::as_const(statement.rows)) first = std::min(first, row.day);
    statement.from = first;
}

// All time has no first day of its own, so a fixed early one is used for the query. generate()
// then lets startAtFirstEntry() move the printed start to the first entry.
QDate StatementScreen::firstDay(std::optional<ReportPeriod> period, const QDateTime& now) {
    if (!period) return QDate(2000, 1, 1);
    return ReportPeriods::rangeEndingAt(*period, now).from;
}

// Sets up the chips, the buttons and the three-page stack, then starts the first statement through
// setPeriod(). That call comes last because it selects a chip, switches the stack and disables the
// buttons, all of which must exist by then.
StatementScreen::StatementScreen(ProviderContainer& container, QString customerId, QWidget* parent)
    : QWidget(parent), m_container(container), m_id(std::move(customerId)) {
    setObjectName(QStringLiteral("statementScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* barRow = new QWidget(this);
    auto* bar = new QHBoxLayout(barRow);
    bar->setContentsMargins(16, 4, 8, 8);
    m_periods = new ChoiceChips(barRow);
    m_periods->setObjectName(QStringLiteral("statementPeriods"));
    bar->addWidget(m_periods, 1);
    m_print = new IconButton(AppIcon::print, QString(), [this] { print(); }, barRow);
    m_print->setObjectName(QStringLiteral("statementPrint"));
    m_save = new IconButton(AppIcon::save, QString(), [this] { saveAsPdf(); }, barRow);
    m_save->setObjectName(QStringLiteral("statementSave"));
    bar->addWidget(m_print);
    bar->addWidget(m_save);
    layout->addWidget(barRow);
    // A chip chosen again, the selected one too, generates the document again.
    connect(m_periods, &ChoiceChips::chosen, this, [this](int index) {
        if (index >= 0 && index < int(std::size(kStatementPeriods))) setPeriod(kStatementPeriods[index]);
    });

    m_stack = new QStackedWidget(this);
    auto* loading = new QWidget;
    (new QVBoxLayout(loading))->addWidget(new ProgressSpinner(32, 3.0, loading), 0, Qt::AlignCenter);
    m_error = EmptyState::error(QString());
    m_pages = new StatementPagesView;
    m_pages->setObjectName(QStringLiteral("statementPreview"));
    // The order fixes the page numbers: 0 loading, 1 error, 2 preview. showError(), generate(),
    // errorText() and shownState() rely on them.
    for (QWidget* page : {loading, static_cast<QWidget*>(m_error), static_cast<QWidget*>(m_pages)}) {
        m_stack->addWidget(page);
    }
    // Leaving the busy page waits for real images, so the user never goes from the spinner to an
    // empty view, and the buttons come on only with a document to see.
    connect(m_pages, &StatementPagesView::firstPagesReady, this, [this] {
        m_stack->setCurrentIndex(2);
        m_print->setEnabled(true);
        m_save->setEnabled(true);
    });
    connect(m_pages, &StatementPagesView::renderFailed, this, &StatementScreen::showError);
    layout->addWidget(m_stack, 1);

    const auto retranslate = [this] {
        const L10nKind kind = AppL10n::of().kind();
        // In the order of kStatementPeriods, as the handler above turns a chip's index into a
        // period.
        m_periods->setLabels({t::period30.in(kind), t::period90.in(kind), t::period365.in(kind),
                              t::statementAllTime.in(kind)});
        m_print->setToolTip(t::print.in(kind));
        m_print->setAccessibleName(t::print.in(kind));
        m_save->setToolTip(t::share.in(kind));
        m_save->setAccessibleName(t::share.in(kind));
    };
    retranslate();
    // A new language lays the document out again in it.
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, [this, retranslate] {
        retranslate();
        generate();
    });
    setPeriod(m_period);
}

void StatementScreen::open(QWidget* anchor, ProviderContainer& container, const QString& customerId) {
    pushTitledPage(anchor, QStringLiteral("statementPage"), t::statementTitle(),
                   new StatementScreen(container, customerId));
}

QString StatementScreen::shownState() const {
    static const char* names[] = {"loading", "error", "preview"};
    return QString::fromLatin1(names[m_stack->currentIndex()]);
}

// The last text is kept after the error page is left, so it is returned only while that page is on
// show.
QString StatementScreen::errorText() const { return m_stack->currentIndex() == 1 ? m_errorText : QString(); }

void StatementScreen::setPeriod(std::optional<ReportPeriod> period) {
    m_period = period;
    for (int i = 0; i < int(std::size(kStatementPeriods)); ++i) {
        // Two empty optionals compare equal, which is how the all-time chip is found.
        if (kStatementPeriods[i] == period) m_periods->setSelected(i);
    }
    generate();
}

// The common end for failures in fetching, drawing and printing. It disables both buttons, so
// nothing is printed or saved from behind an error page.
void StatementScreen::showError(const QString& text) {
    m_errorText = text;
    m_error->setTexts(texts::shared::errorTitle(), text);
    m_stack->setCurrentIndex(1);
    m_print->setEnabled(false);
    m_save->setEnabled(false);
}

void StatementScreen::generate() {
    // Choosing two periods quickly might start requests 5 and 6; when the reply to 5 comes, the
    // counter is at 6 and the reply is ignored, whichever arrives first.
    const int generation = ++m_generation;
    m_stack->setCurrentIndex(0);
    m_print->setEnabled(false);
    m_save->setEnabled(false);
    std::shared_ptr<ReportRepository> repository;
    std::optional<Session> session;
    // A provider that throws leaves its variable empty, so it ends in the same message as a
    // missing session.
    try {
        repository = m_container.read(reportRepositoryProvider);
        session = *m_container.read(currentSessionProvider);
    } catch (...) {
    }
    if (!repository || !session) return showError(t::customerMissing());
    m_shopName = session->shop.name;
    // The clock is read once, so that the first and last day of the query and the day in the file
    // name come from the same instant, even around midnight.
    const QDateTime now = Clock::nowUtc();
    const QDate today = now.toLocalTime().date();
    thenOn(repository->statement(m_id, firstDay(m_period, now), today), this,
           [this, generation, today](QFuture<std::optional<CustomerStatement>> done) {
               if (generation != m_generation) return;  // a newer period took over
               try {
                   // result() throws again what went wrong in the fetch, so a failed query and an
                   // error in the steps below reach the user the same way. An empty result is no
                   // failure but a customer that was not found.
                   std::optional<CustomerStatement> statement = done.result();
                   if (!statement) return showError(t::customerMissing());
                   m_statement = std::move(statement);
                   if (!m_period) startAtFirstEntry(*m_statement, today);
                   m_fileName = fileNameFor(m_statement->customer.fullName, today, m_statement->customer.id);
                   showPreview();
               } catch (...) {
                   showError(describeFailure(std::current_exception()));
               }
           });
}

// Runs when the print dialog is accepted and draws with the language of that moment, from the
// statement then stored.
void StatementScreen::paintOn(QPrinter* printer) {
    if (!m_statement) return;
    const QString locale = activeLocaleTag();
    // Puts the origin at the corner of the paper instead of the corner of the printable area, so
    // positions on the page count from the sheet's edge.
    printer->setFullPage(true);
    try {
        StatementPdf::paint(*printer, daysIn(locale), instantsIn(locale), labels(AppL10n::of().kind()), m_shopName,
                            *m_statement);
    } catch (...) {
        // Reported once the print dialog has closed.
        const QString text = describeFailure(std::current_exception());
        QPointer<StatementScreen> self(this);
        // The zero timer waits for the next turn of the event loop, after the dialog's signal has
        // been handled. With this screen as its context, it does not fire once the screen is gone.
        QTimer::singleShot(0, this, [self, text] {
            if (self) self->showError(text);
        });
    }
}

// Passes the view a function that can draw any range of pages by itself. The view may call it many
// times, on scrolling or after a resize, so the captured statement stays the same even when
// m_statement is replaced.
void StatementScreen::showPreview() {
    // The busy state stays until the first pages arrive; everything the
    // worker draws from is copied into the renderer.
    const QString locale = activeLocaleTag();
    m_pages->setRenderer([day = daysIn(locale), instant = instantsIn(locale), labels = labels(AppL10n::of().kind()),
                          shop = m_shopName, statement = *m_statement](double density, int first, int count) {
        return StatementPdf::renderPages(day, instant, labels, shop, statement, density, first, count);
    });
}

void StatementScreen::print() {
    if (!m_statement) return;
    // The dialog only gets a plain pointer to the printer, so something else has to keep it alive
    // after this method returns; the shared pointer in the connection below does that.
    auto printer = std::make_shared<QPrinter>();
    // At 72 dots per inch one device unit is one point.
    printer->setResolution(72);
    printer->setDocName(m_fileName);
    auto* dialog = new QPrintDialog(printer.get(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Held by the dialog's connection until it closes.
    connect(dialog, &QDialog::accepted, this, [this, printer] { paintOn(printer.get()); });
    // Returns at once and does not wait for an answer; the painting happens in the accepted
    // handler.
    dialog->open();
}

void StatementScreen::saveAsPdf() {
    if (!m_statement) return;
    const QString locale = activeLocaleTag();
    // Copied now, because choosing another period while the file is being built replaces
    // m_fileName.
    const QString name = m_fileName;
    QPointer<StatementScreen> self(this);
    // Shared with the handler below, so the progress display outlives this method and lasts until
    // the build has ended.
    auto progress = std::make_shared<WorkProgress>(this, t::preparingFile());
    QFuture<QByteArray> built = StatementPdf::buildAsync(daysIn(locale), instantsIn(locale),
                                                         labels(AppL10n::of().kind()), m_shopName, *m_statement);
    thenOn(built, this, [self, progress, name](QFuture<QByteArray> done) {
        // Closed before anything else, so it covers neither an error message nor the file picker.
        progress->close();
        QString path;
        try {
            // Writes the finished bytes to a temporary file first, since the picker works from a
            // path. A failed build and a failed write both land in the handler below.
            path = PrivateTempFolder::write(name, done.result());
        } catch (...) {
            AppSnackbar::error(self, describeFailure(std::current_exception()));
            return;
        }
        thenOn(self->m_container.read(filePickersProvider)->share(self, path, name), self,
               [self](std::optional<QString> target) {
                   // Without a target nothing was saved, so no message appears. Otherwise the
                   // message names the file as it was finally called, which may differ from the
                   // suggested name.
                   if (target) AppSnackbar::success(self, t::saved().arg(QFileInfo(*target).fileName()));
               });
    });
}

}  // namespace borvik

#include "moc_statement_screen.cpp"
