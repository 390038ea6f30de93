#pragma once

#include "data/export/xlsx_writer.h"
#include "data/import/import_plan.h"
#include "data/import/import_writer.h"
#include "l10n/l10n_kind.h"

#include <QDateTime>
#include <QFuture>
#include <QToolButton>
#include <QWidget>

class QLabel;
class QPushButton;

namespace borvik {

class AppButton;
class ProviderContainer;

// The "Export to Excel" action: every customer, debt, payment and debtor of
// the shop is streamed into a workbook in the private temporary folder off
// the UI thread while a progress dialog shows, then handed to the user under
// its suggested name. Signed out it does nothing.
void runLedgerExport(QWidget* anchor, ProviderContainer& container);

// The import of debts from a picked xlsx or CSV file: read and checked off
// the UI thread, shown in a preview, written in one transaction once the
// user confirms. Signed out it does nothing.
void runDebtImport(QWidget* anchor, ProviderContainer& container);

// Hands the user the sample import file.
void saveImportTemplate(QWidget* anchor, ProviderContainer& container);
// The sample import file in a language: one sheet of headers and two rows.
XlsxWorkbook importTemplate(L10nKind kind, const QDateTime& now);
inline constexpr const char* kImportTemplateName = "borvik-namuna.xlsx";

// The "Excel" menu of the debts screen: export for everyone, import and the
// sample file for the owner only.
class ExcelMenuButton : public QToolButton {
    Q_OBJECT
public:
    ExcelMenuButton(ProviderContainer& container, QWidget* parent = nullptr);
    // The values of the entries listed now: "export", "import", "template".
    QStringList entries() const;
    void choose(const QString& value);

private:
    void rebuild();
    ProviderContainer& m_container;
};

// The preview of an import plan; closes with true to import, false to cancel.
class ImportPreviewSheet : public QWidget {
    Q_OBJECT
public:
    // `decided`: what the write makes of the plan in the ledger as it is
    // (ImportWriter::preview), the debts and the sum shown.
    static QFuture<std::optional<bool>> show(QWidget* anchor, const ImportPlan& plan, const ImportPreview& decided);
    ImportPreviewSheet(const ImportPlan& plan, const ImportPreview& decided);

    QString countsText() const;
    QString totalText() const;
    // Empty when the plan has no errors.
    QString skippedText() const;
    // What the app's own export does not carry; empty for any other file.
    QString ownExportText() const;
    // What the own export lacks and what the import does without it.
    QString missingColumnsText() const;
    QStringList errorLines() const { return m_errorLines; }
    QPushButton* confirmButton() const;
    QPushButton* cancelButton() const { return m_cancel; }

    // "Row 5 — invalid amount: "abc"" in the active language.
    static QString errorLine(const ImportError& error, L10nKind kind);

private:
    QLabel* m_counts;
    QLabel* m_total;
    QLabel* m_skipped = nullptr;
    QLabel* m_ownExportNote = nullptr;
    QLabel* m_missingNote = nullptr;
    QStringList m_errorLines;
    AppButton* m_confirm;
    QPushButton* m_cancel;
};

}  // namespace borvik
