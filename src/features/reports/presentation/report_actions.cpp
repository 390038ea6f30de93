/*
 * Drives the Excel actions of a ledger: writing it out as a workbook, importing debts from a
 * picked file, and handing out a sample of such a file. An import moves through stages, each
 * started from the completion of the one before: pick a path, read and plan on a worker thread,
 * decide against the ledger, show the preview sheet, write on a confirm. One spinner and one
 * cancel flag span the reading and the deciding, and a second spinner covers the write. Since the
 * anchor widget can disappear during these waits, the continuations hold it through a QPointer.
 */
#include "features/reports/presentation/report_actions.h"

#include "core/files/private_temp.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "core/utils/column_bounds.h"
#include "core/utils/program_end.h"
#include "core/theme/app_theme.h"
#include "core/utils/money.h"
#include "data/export/ledger_export.h"
#include "data/import/sheet_reader.h"
#include "data/local/app_database.h"
#include "data/local/ledger_dao.h"
#include "features/auth/session_providers.h"
#include "features/ledger/ledger_providers.h"
#include "features/reports/file_pickers.h"
#include "features/reports/presentation/report_widgets.h"
#include "features/reports/reports_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/reports_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_icons.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/menu_placement.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/page_scaffold.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/write_report.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <atomic>

namespace borvik {

namespace t = texts::reports;

namespace {

// Hands a finished file to the user; the copy in the private temporary
// folder stays there until the app ends.
void shareFile(QWidget* anchor, ProviderContainer& container, const QString& path, const QString& name) {
    // The share can take as long as the user likes, and the QPointer turns null if the anchor is
    // destroyed meanwhile.
    const QPointer<QWidget> guard(anchor);
    thenOn(container.read(filePickersProvider)->share(anchor, path, name), anchor,
           [guard](std::optional<QString> target) {
               // Without a target nothing is reported. With one, the message shows its file name
               // and leaves out the folder.
               if (target && guard) AppSnackbar::success(guard, t::saved().arg(QFileInfo(*target).fileName()));
           });
}

// Texts that name a limit take it from the constant itself, so the wording follows when the limit
// changes. There is no default case, so a compiler can warn when a new ImportProblem is not
// handled; cancelled breaks out to the final return, which also gives the function a value for any
// value outside the enum.
QString problemText(ImportProblem problem, L10nKind kind) {
    switch (problem) {
    case ImportProblem::noCustomer: return t::problemNoCustomer.in(kind);
    case ImportProblem::badAmount: return t::problemBadAmount.in(kind);
    case ImportProblem::nonPositiveAmount: return t::problemNonPositive.in(kind);
    case ImportProblem::badDate: return t::problemBadDate.in(kind);
    case ImportProblem::totalTooLarge: return t::problemTotalTooLarge.in(kind);
    case ImportProblem::nameTooLong: return t::problemNameTooLong.in(kind).arg(import_rules::maxNameChars());
    case ImportProblem::phoneTooLong: return t::problemPhoneTooLong.in(kind).arg(import_rules::maxPhoneDigits());
    case ImportProblem::sharedName: return t::problemSharedName.in(kind);
    case ImportProblem::cellTooLong: return t::problemCellTooLong.in(kind).arg(import_rules::maxShortCellChars());
    case ImportProblem::descriptionTooLong:
        return t::problemDescriptionTooLong.in(kind).arg(bounds::kMaxNoteLength);
    case ImportProblem::closed: return t::problemClosed.in(kind);
    case ImportProblem::cancelled: break;
    }
    return t::problemCancelled.in(kind);
}

// Columns as the file heads them, each in quotes.
QString quotedColumns(const QStringList& heads) {
    // Two heads, Date and Sum, become "Date", "Sum" with the quotes kept; an empty list gives an
    // empty string.
    QStringList quoted;
    for (const QString& head : heads) quoted << QLatin1Char('"') + head + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

}  // namespace

// Works in two halves. This call reads the session, reserves a path in the private temporary
// folder and starts the writing; the continuation then closes the spinner and either shares the
// file or discards it. A discard happens on both outcomes that leave nothing to hand over: an
// empty export and a failure.
void runLedgerExport(QWidget* anchor, ProviderContainer& container) {
    std::shared_ptr<LedgerDao> dao;
    std::optional<Session> session;
    // A provider that throws is treated like being signed out: the action ends quietly, before a
    // file or a dialog exists.
    try {
        dao = container.read(ledgerDaoProvider);
        session = *container.read(currentSessionProvider);
    } catch (...) {
        return;
    }
    if (!dao || !session) return;
    const QDate today = Clock::today();
    const QString name = exportFileName(session->shop.name, today);
    QString path;
    try {
        // The path is reserved before the spinner opens, so a failure here has only a message to
        // show and nothing to close.
        path = PrivateTempFolder::create(name);
    } catch (...) {
        AppSnackbar::error(anchor, describeFailure(std::current_exception()));
        return;
    }
    const QPointer<QWidget> guard(anchor);
    // The continuation keeps this plain pointer, so the container has to outlive the export.
    ProviderContainer* holders = &container;
    // Shared with the continuation, which outlives this call. The destructor of WorkProgress
    // closes the dialog too, so it also goes away when the last holder is dropped.
    auto progress = std::make_shared<WorkProgress>(anchor, t::preparingFile());
    const ExportLabels labels = exportLabels(AppL10n::of());
    thenOn(LedgerExcel::writeFile(dao->db(), dao->shopId(), today, labels, path), anchor,
           [guard, progress, holders, path, name](QFuture<bool> done) {
               // Closed before the result is looked at, so the spinner is gone whichever of the
               // three outcomes follows.
               progress->close();
               try {
                   // Reading the result rethrows what the writing threw, which is why it sits
                   // inside the try. False means there was nothing to export, and the reserved
                   // file is removed.
                   if (!done.result()) {
                       PrivateTempFolder::discard(path);
                       AppSnackbar::info(guard, t::nothingToExport());
                       return;
                   }
               } catch (...) {
                   PrivateTempFolder::discard(path);
                   AppSnackbar::error(guard, describeFailure(std::current_exception()));
                   return;
               }
               shareFile(guard, *holders, path, name);
           });
}

namespace {

// What the user is told when a picked file gives no table: which cap it
// passed, or what is wrong with it (its encoding, its structure).
QString importReadFailure(const std::exception_ptr& error) {
    // Rethrowing is the way to sort an exception_ptr by type. Within a refused sheet the order of
    // the tests matters: the details of "too-large" come first and the general text for that code
    // comes after them.
    try {
        std::rethrow_exception(error);
    } catch (const QUnhandledException& wrapped) {
        // A QUnhandledException only wraps the real exception, so the inner one is sorted by a
        // second call. With none inside, control leaves the try and reaches the general text at
        // the end.
        if (wrapped.exception()) return importReadFailure(wrapped.exception());
    } catch (const SheetReadException& refused) {
        const QString& code = refused.code();
        const QString& detail = refused.detail();
        // The shift by 20 turns bytes into whole mebibytes for the message: 67108864 >> 20 gives
        // 64.
        if (code == u"too-large" && detail == u"inflated") {
            return t::unpackedTooLarge().arg(groupedCount(sheet::kMaxInflatedBytes >> 20));
        }
        if (code == u"too-large" && (detail == u"cell" || detail == u"markup")) {
            return t::cellTooLarge().arg(groupedCount(sheet::kMaxCellChars));
        }
        if (code == u"too-large" && detail == u"cells") return t::cellsTooMany().arg(groupedCount(sheet::kMaxCells));
        if (code == u"too-large" && detail == u"text") {
            return t::textTooLarge().arg(groupedCount(sheet::kMaxTableChars >> 20));
        }
        // Takes what the tests above left of "too-large", such as the "file" detail thrown by
        // runDebtImport. Moved higher, it would swallow the more exact messages. The text names
        // the row limit and the size limit together because either may have been passed.
        if (code == u"too-many-rows" || code == u"too-large") {
            return t::fileTooLarge().arg(groupedCount(sheet::kMaxDataRows), groupedCount(sheet::kMaxFileBytes >> 20));
        }
        if (code == u"not-a-table") return t::readEncoding();
        if (code == u"too-deep") return t::readTooDeep().arg(sheet::kMaxDepth);
        if (code == u"unsafe-xml") return t::readUnsafe();
        if (code == u"bad-xml" || code == u"not-a-workbook") return t::readDamaged();
        if (code == u"no-sheets") return t::readNoSheet();
        if (code == u"bad-reference") return t::readBadColumn();
        if (code == u"empty") return t::readEmpty();
    } catch (...) {
    }
    // Reached by exceptions of other types and by refusal codes that have no text of their own.
    return t::readFailed();
}

// A refused write names the file's row at fault when it is one row's.
QString importWriteFailure(const std::exception_ptr& error) {
    // An ImportRowFailure wraps the real cause together with its place, so the cause is described
    // inside the row's text. The sheet is named only when the failure carries one. Other
    // exceptions leave the try and are described as they are.
    try {
        std::rethrow_exception(error);
    } catch (const ImportRowFailure& refused) {
        if (!refused.sheet().isEmpty()) {
            return t::sheetRowRefused().arg(refused.sheet(), groupedCount(refused.row()), describeFailure(refused.cause()));
        }
        return t::rowRefused().arg(groupedCount(refused.row()), describeFailure(refused.cause()));
    } catch (...) {
    }
    return describeFailure(error);
}

// The preview shows what the write makes of the plan in the ledger as it is
// now (rows already there are left out), then writes on a confirm. The file
// is still being read, for the user, until that is known.
void previewDebtImport(const QPointer<QWidget>& guard, const std::shared_ptr<DebtImportController>& importer,
                       ImportPlan plan, const std::shared_ptr<WorkProgress>& reading,
                       const std::shared_ptr<std::atomic<bool>>& cancelled) {
    QFuture<ImportPreview> deciding;
    try {
        // Deciding a large file's rows holds the database for seconds: it
        // stops with the reading's cancel, the program's end included.
        deciding = importer->previewPlan(plan, cancelled);
    } catch (...) {
        // No continuation is attached yet at this point, so a throw from previewPlan has to close
        // the reading spinner here or it would stay up.
        reading->close();
        AppSnackbar::error(guard, importWriteFailure(std::current_exception()));
        return;
    }
    whenDone(deciding, guard, [guard, importer, plan, reading, cancelled](QFuture<ImportPreview>& done) {
        // A cancel through the spinner has already closed it, so the result is dropped without a
        // message, whether it is a preview or an error.
        if (cancelled->load()) return;
        reading->close();
        ImportPreview decided;
        try {
            decided = takeResult(done);
        } catch (...) {
            // The write would refuse it the same way: said now, before a confirm.
            AppSnackbar::error(guard, importWriteFailure(std::current_exception()));
            return;
        }
        // The sheet only displays the plan and the figures; the continuation keeps its own copy of
        // the plan, because the write needs it after this function has returned.
        thenOn(ImportPreviewSheet::show(guard, plan, decided), guard,
               [guard, importer, plan](std::optional<bool> confirmed) {
                   // An empty answer counts as a cancel: only an explicit true from the sheet goes
                   // on to the write.
                   if (!confirmed.value_or(false) || !guard) return;
                   // Made without a cancel callback, so unlike the reading, the write cannot be
                   // stopped from its dialog once it has begun.
                   auto writing = std::make_shared<WorkProgress>(guard, t::importing());
                   // The write gets the plan, not the figures of the preview, and the success
                   // message uses what the write returned. If the ledger changed while the sheet
                   // was open, the message follows the write and may differ from the preview.
                   runWrite<ImportResult>(
                       guard, [importer, plan] { return importer->importPlan(plan); },
                       [guard, writing](const ImportResult& r) {
                           writing->close();
                           AppSnackbar::success(
                               guard, t::imported().arg(t::debtCount(r.debts), t::newCustomerCount(r.newCustomers),
                                                        groupedCount(r.duplicates)));
                       },
                       [guard, writing](const std::exception_ptr& error) {
                           writing->close();
                           if (guard) AppSnackbar::error(guard, importWriteFailure(error));
                       });
               });
    });
}

}  // namespace

// Starts the chain of an import. The worker thread gets only values and the cancel flag; widgets
// are touched in the continuations. This function ends at previewDebtImport, which takes over the
// plan, the open spinner and the flag.
void runDebtImport(QWidget* anchor, ProviderContainer& container) {
    std::shared_ptr<DebtImportController> importer;
    try {
        importer = container.read(debtImportProvider);
    } catch (...) {
        return;
    }
    if (!importer) return;
    const QPointer<QWidget> guard(anchor);
    // No path means nothing was picked, and the import ends before a spinner is shown.
    thenOn(container.read(filePickersProvider)->openPath(anchor), anchor, [guard, importer](std::optional<QString> path) {
        if (!path || !guard) return;
        // The reading can be stopped (its Cancel button, Escape): the
        // planning sees the flag and ends, and whatever it comes to is
        // dropped. Nothing is written before the preview is confirmed. The
        // program's end stops it too, rather than wait for a preview nobody
        // will see.
        auto cancelled = cancelledAtProgramEnd();
        // The flag is set from the UI thread while the worker reads it, hence an atomic. It is
        // shared because the spinner, the worker and the later stages each hold it beyond the end
        // of this callback.
        auto reading = std::make_shared<WorkProgress>(guard, t::readingFile(), [cancelled] { cancelled->store(true); });
        const QDate today = Clock::today();
        // Captures by value, since the callback returns while the worker still runs. The date is
        // taken once beforehand, so the whole file is planned against one day even if midnight
        // passes during the reading.
        QFuture<ImportPlan> planning = QtConcurrent::run([source = *path, today, cancelled] {
            // Refused before it is opened. The plain runtime_errors thrown here carry no refusal
            // code, so importReadFailure gives its general text for them.
            if (isAppDatabaseFile(source)) throw std::runtime_error("the ledger's own file is no sheet");
            QFile file(source);
            if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
            // Checked before readAll, so an oversized file is never loaded into memory. A file of
            // exactly the limit still passes.
            if (file.size() > sheet::kMaxFileBytes) {
                throw SheetReadException(QStringLiteral("too-large"), QStringLiteral("file"));
            }
            // The file's bytes go once read, the table once planned: each
            // stage holds only what the next one needs.
            return planImportFile(file.readAll(), today, cancelled.get());
        });
        whenDone(planning, guard, [guard, importer, reading, cancelled](QFuture<ImportPlan>& done) {
            // Tested before the result is taken, so whatever a stopped planning came to is neither
            // previewed nor reported as a failure.
            if (cancelled->load()) return;
            ImportPlan plan;
            try {
                // Rethrows a failure from the worker; otherwise the plan is moved out instead of
                // copied, and the future should not be read for it again.
                plan = moveResult(done);
            } catch (...) {
                reading->close();
                // Whatever went wrong, the user learns the one thing that helps.
                AppSnackbar::error(guard, importReadFailure(std::current_exception()));
                return;
            }
            // Without the required columns there is nothing to preview. For the app's own export
            // the missing columns are listed by name; any other file gets the general text about
            // columns.
            if (!plan.hasRequiredColumns()) {
                reading->close();
                AppSnackbar::error(guard, plan.ownExport && !plan.missingColumns.isEmpty()
                                              ? t::ownExportUnreadable().arg(quotedColumns(plan.missingColumns))
                                              : t::noColumns());
                return;
            }
            // The spinner is handed on still open, so the user sees one uninterrupted wait until
            // the preview is decided.
            previewDebtImport(guard, importer, std::move(plan), reading, cancelled);
        });
    });
}

// Builds the workbook from the language and the moment given, without reading a clock or the
// active language, so equal arguments give equal content.
XlsxWorkbook importTemplate(L10nKind kind, const QDateTime& now) {
    // The day is the user's local one, even though saveImportTemplate passes UTC: 22:00 UTC in a
    // zone five hours ahead is already 03:00 of the next day.
    const QDate today = now.toLocalTime().date();
    // 2,592,000 seconds are 30 days of 86,400 seconds, so noon on 1 March gives a due date of 31
    // March.
    const QDate due = now.addSecs(2'592'000).toLocalTime().date();
    XlsxSheet sheet;
    sheet.name = t::sheetDebts.in(kind);
    sheet.header = {t::colCustomer.in(kind), t::colPhone.in(kind), t::colAmount.in(kind),     t::colDate.in(kind),
                    t::colDueDate.in(kind),  t::colType.in(kind),  t::colDescription.in(kind)};
    // Cells are matched to the header by position, so each row has seven, and an empty XlsxCell
    // holds the place of a value left out. The first row omits the description, the second the
    // phone and the due date.
    sheet.rows = {
        {XlsxCell::text(t::sampleCustomer1.in(kind)), XlsxCell::text(QStringLiteral("+998901234567")),
         XlsxCell::integer(500000), XlsxCell::day(today), XlsxCell::day(due), XlsxCell::text(t::kindQarz.in(kind)),
         XlsxCell()},
        {XlsxCell::text(t::sampleCustomer2.in(kind)), XlsxCell(), XlsxCell::integer(1250000), XlsxCell::day(today),
         XlsxCell(), XlsxCell::text(t::kindQemdo.in(kind)), XlsxCell::text(t::sampleGoods.in(kind))},
    };
    return XlsxWorkbook{{sheet}};
}

// Runs on the calling thread without a spinner, as the workbook has just two rows. The try covers
// building, saving and the start of the sharing, so a failure in any of them is shown as a
// message.
void saveImportTemplate(QWidget* anchor, ProviderContainer& container) {
    const QString name = QString::fromLatin1(kImportTemplateName);
    try {
        const QString path =
            PrivateTempFolder::write(name, importTemplate(AppL10n::of().kind(), Clock::nowUtc()).save());
        shareFile(anchor, container, path, name);
    } catch (...) {
        AppSnackbar::error(anchor, describeFailure(std::current_exception()));
    }
}

// Fills the menu once, then again whenever something it is made from changes: ownership decides
// the entries, the language their texts and the theme the colour of the icons.
ExcelMenuButton::ExcelMenuButton(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), m_container(container) {
    setObjectName(QStringLiteral("excelMenu"));
    // The button has no action of its own, so a press opens the menu at once. The style sheet
    // below removes the arrow that Qt would draw for it.
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    setIconSize(QSize(22, 22));
    setCursor(Qt::PointingHandCursor);
    setToolTip(t::excelMenu());
    setAccessibleName(t::excelMenu());
    rebuild();
    m_container.listen(isOwnerProvider, this, [this] { rebuild(); });
    connect(AppL10n::notifier(), &L10nNotifier::changed, this, &ExcelMenuButton::rebuild);
    connect(AppTheme::notifier(), &AppearanceNotifier::themeChanged, this, &ExcelMenuButton::rebuild);
}

// Reads the values back from the data that rebuild() stores on each action, so the answer follows
// the menu as it stands and does not depend on the language.
QStringList ExcelMenuButton::entries() const {
    QStringList values;
    if (menu()) {
        for (QAction* action : menu()->actions()) values << action->data().toString();
    }
    return values;
}

// Dialogs are anchored to the parent where there is one, and to the button itself otherwise. Any
// value other than "export" and "import" ends at the sample file.
void ExcelMenuButton::choose(const QString& value) {
    QWidget* anchor = parentWidget() ? parentWidget() : this;
    if (value == QLatin1String("export")) return runLedgerExport(anchor, m_container);
    if (value == QLatin1String("import")) return runDebtImport(anchor, m_container);
    saveImportTemplate(anchor, m_container);
}

// Makes a whole new menu instead of editing the old one, so entries, texts and icons come from the
// same state.
void ExcelMenuButton::rebuild() {
    const QColor color = AppTheme::current().colors.onSurfaceVariant;
    setIcon(appIconOf(AppIcon::tableChart, color));
    setToolTip(t::excelMenu());
    // Stays false when the provider throws, so the owner's entries are left out while ownership is
    // unknown.
    bool owner = false;
    try {
        owner = *m_container.read(isOwnerProvider);
    } catch (...) {
    }
    auto* menu = new QMenu(this);
    // The table points to the texts and not to finished strings; each is called while its action
    // is made, which gives the language active at that rebuild.
    const struct {
        const char* value;
        AppIcon icon;
        const L10nText* text;
        bool ownerOnly;
    } items[] = {{"export", AppIcon::save, &t::exportTooltip, false},
                 {"import", AppIcon::uploadFile, &t::importMenu, true},
                 {"template", AppIcon::description, &t::templateMenu, true}};
    for (const auto& item : items) {
        if (item.ownerOnly && !owner) continue;
        const QString value = QString::fromLatin1(item.value);
        QAction* action = menu->addAction(appIconOf(item.icon, color), (*item.text)(), this,
                                          [this, value] { choose(value); });
        action->setData(value);
    }
    // The old menu has to be fetched before the new one takes its place. It is deleted later
    // rather than at once, so a menu that is still handling an event is not destroyed under it.
    if (QMenu* old = this->menu()) old->deleteLater();
    setMenuInsideWindow(this, menu);
}

// The future ends with the value given to finish(): true from the confirm button, false from the
// cancel button.
QFuture<std::optional<bool>> ImportPreviewSheet::show(QWidget* anchor, const ImportPlan& plan,
                                                       const ImportPreview& decided) {
    return OverlayRoute::present<bool>(anchor, new ImportPreviewSheet(plan, decided), OverlayRoute::Kind::sheet);
}

QString ImportPreviewSheet::errorLine(const ImportError& error, L10nKind kind) {
    const QString where =
        error.sheet.isEmpty() ? t::errorRow.in(kind).arg(error.row) : t::errorSheetRow.in(kind).arg(error.sheet).arg(error.row);
    QString line = where + QStringLiteral(" — ") + problemText(error.problem, kind);
    // A missing or empty value adds nothing, so the line ends after the problem and shows no empty
    // quotes.
    if (error.value && !error.value->isEmpty()) {
        // A cell can hold thousands of characters: the list shows its start.
        constexpr qsizetype kShown = 80;
        // A value of exactly 80 characters is shown whole; one of 81 loses its last character and
        // gets an ellipsis instead.
        const QString shown = error.value->size() > kShown ? error.value->first(kShown) + QChar(0x2026) : *error.value;
        line += QStringLiteral(": \"") + shown + QLatin1Char('"');
    }
    return line;
}

// Built from two sources: the counts, the sum and the confirm text come from what the write would
// do, while the notes and the skipped rows come from the plan. Optional labels are created only
// when they have something to say and otherwise stay null, which their text getters rely on.
ImportPreviewSheet::ImportPreviewSheet(const ImportPlan& plan, const ImportPreview& decided) {
    setObjectName(QStringLiteral("importPreview"));
    const L10nKind kind = AppL10n::of().kind();
    QVBoxLayout* body = FormSheet::fill(this);
    body->setSpacing(10);
    body->addWidget(new SheetHandle(t::importMenu.in(kind)));

    const int debts = decided.debts;
    // Only what the import adds: the debts it writes and the customers it
    // makes; a file the ledger already holds in full says so.
    const bool addsAnything = decided.addsAnything();
    m_counts = makeLabel(addsAnything ? t::previewCounts.in(kind).arg(t::debtCount.in(kind, debts),
                                                                      t::newCustomerCount.in(kind, decided.newCustomers))
                                      : t::nothingNew.in(kind),
                         "titleMedium", this);
    m_counts->setWordWrap(true);
    body->addWidget(m_counts);
    m_total = makeLabel(Money::formatWithSuffix(decided.total, texts::shared::currencySuffix.in(kind)), "headlineSmall",
                        this);
    m_total->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // Hidden rather than left out, so the label exists and totalText() can read it in either case.
    m_total->setVisible(addsAnything);
    body->addWidget(m_total);
    QLabel* hint = makeLabel(t::previewHint.in(kind), "bodySmall", this);
    hint->setProperty("tone", QStringLiteral("variant"));
    hint->setWordWrap(true);
    body->addWidget(hint);
    if (plan.ownExport) {
        m_ownExportNote = makeLabel(t::ownExportNote.in(kind), "bodyMedium", this);
        m_ownExportNote->setObjectName(QStringLiteral("ownExportNote"));
        m_ownExportNote->setWordWrap(true);
        body->addWidget(m_ownExportNote);
        // The sentences about numbers and status only follow the list of missing columns; with no
        // column missing, neither flag is shown.
        if (!plan.missingColumns.isEmpty()) {
            QStringList said = {t::ownExportColumnsMissing.in(kind).arg(quotedColumns(plan.missingColumns))};
            if (plan.lacksNumbers) said << t::ownExportNoNumbers.in(kind);
            if (plan.lacksStatus) said << t::ownExportNoStatus.in(kind);
            m_missingNote = makeLabel(said.join(QLatin1Char(' ')), "bodyMedium", this);
            m_missingNote->setObjectName(QStringLiteral("ownExportMissing"));
            m_missingNote->setProperty("tone", QStringLiteral("error"));
            m_missingNote->setWordWrap(true);
            body->addWidget(m_missingNote);
        }
    }

    if (!plan.errors.isEmpty()) {
        // Counts every error although the list below stops at 50: with 120 errors the label is
        // given 120 and 50 lines follow.
        m_skipped = makeLabel(t::rowsSkipped.in(kind, plan.errors.size()), "labelLarge", this);
        m_skipped->setProperty("tone", QStringLiteral("error"));
        body->addWidget(m_skipped);
        QScrollArea* scroll = makeScrollBody(nullptr, this);
        scroll->setObjectName(QStringLiteral("importErrors"));
        // Limits the height so that a long list scrolls inside its own area instead of pushing the
        // buttons down.
        scroll->setMaximumHeight(220);
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        // The explicit int gives both arguments of std::min one type, which it needs.
        for (int i = 0; i < std::min<int>(50, plan.errors.size()); ++i) {
            // The strings are kept as well as shown, so errorLines() returns the same text as the
            // labels, up to the same limit.
            m_errorLines << errorLine(plan.errors[i], kind);
            QLabel* line = makeLabel(m_errorLines.last(), "bodySmall", list);
            line->setProperty("tone", QStringLiteral("error"));
            line->setWordWrap(true);
            lines->addWidget(line);
        }
        lines->addStretch(1);
        scroll->setWidget(list);
        body->addWidget(scroll);
    }

    m_confirm = new AppButton(t::importConfirm.in(kind, debts), this);
    m_confirm->setObjectName(QStringLiteral("importConfirm"));
    m_confirm->setFullWidth(true);
    // Without an action the button has no way to finish the route with true, so a file that adds
    // nothing cannot lead to a write.
    if (addsAnything) {
        m_confirm->setAction([this] {
            // The route is looked up on the click because show() constructs the sheet before
            // presenting it, so there is no route to store during construction.
            if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(true);
        });
    }
    body->addWidget(m_confirm);
    m_cancel = new QPushButton(texts::shared::cancel.in(kind), this);
    m_cancel->setObjectName(QStringLiteral("importCancel"));
    m_cancel->setProperty("variant", QStringLiteral("text"));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (OverlayRoute* route = OverlayRoute::of(this)) route->finish(false);
    });
    body->addWidget(m_cancel);
    // The keyboard starts on the way forward, so Enter answers at once.
    setFocusProxy(addsAnything ? static_cast<QWidget*>(m_confirm) : m_cancel);
}

QString ImportPreviewSheet::countsText() const { return m_counts->text(); }
QString ImportPreviewSheet::totalText() const { return m_total->text(); }
// A null label means its section was not built for this plan; this getter and the next two then
// return an empty string.
QString ImportPreviewSheet::ownExportText() const { return m_ownExportNote ? m_ownExportNote->text() : QString(); }
QString ImportPreviewSheet::missingColumnsText() const { return m_missingNote ? m_missingNote->text() : QString(); }
QString ImportPreviewSheet::skippedText() const { return m_skipped ? m_skipped->text() : QString(); }
QPushButton* ImportPreviewSheet::confirmButton() const { return m_confirm; }

}  // namespace borvik

#include "moc_report_actions.cpp"
