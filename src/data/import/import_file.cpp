#include "data/export/ledger_export.h"
#include "data/import/import_plan.h"
#include "data/import/import_writer.h"
#include "data/import/sheet_reader.h"

#include <QHash>
#include <QSet>

#include <array>

namespace borvik {

namespace {

constexpr std::array<L10nKind, 3> kLanguages = {L10nKind::uz, L10nKind::ru, L10nKind::en};

QString cell(const QStringList& row, int index) { return index < row.size() ? row[index] : QString(); }

// The export's own words for a value, in every language: a file made in
// Russian reads the same in a shop that runs in English.
struct ExportWords {
    QHash<QString, DebtKind> kinds;
    QSet<QString> leftOut;  // the paid and the cancelled states
};

ExportWords exportWords() {
    ExportWords words;
    for (L10nKind kind : kLanguages) {
        const ExportLabels labels = exportLabels(AppL10n(kind));
        words.kinds.insert(labels.kindLabel(DebtKind::qarz).toLower(), DebtKind::qarz);
        words.kinds.insert(labels.kindLabel(DebtKind::qemdo).toLower(), DebtKind::qemdo);
        words.leftOut.insert(labels.statusLabel(DebtStatus::closed).toLower());
        words.leftOut.insert(labels.statusLabel(DebtStatus::cancelled).toLower());
    }
    return words;
}

// The labels of the language whose four sheet names the workbook has, with
// the customers and debts sheets headed as the export heads them; else none.
std::optional<ExportLabels> exportLanguageOf(const QStringList& sheets) {
    for (L10nKind kind : kLanguages) {
        ExportLabels labels = exportLabels(AppL10n(kind));
        if (sheets.contains(labels.customersSheet) && sheets.contains(labels.debtsSheet) &&
            sheets.contains(labels.paymentsSheet) && sheets.contains(labels.debtorsSheet)) {
            return labels;
        }
    }
    return std::nullopt;
}

std::optional<ImportPlan> planOwnExport(const QByteArray& bytes, const QDate& today) {
    const std::optional<ExportLabels> labels = exportLanguageOf(sheet::xlsxSheetNames(bytes));
    if (!labels) return std::nullopt;
    const SheetRows customers = sheet::readXlsxSheet(bytes, labels->customersSheet);
    const SheetRows debts = sheet::readXlsxSheet(bytes, labels->debtsSheet);
    const QStringList customersHead = {labels->name, labels->phone};
    const QStringList debtsHead = {labels->number, labels->date,   labels->customer, labels->amount,
                                   labels->remaining, labels->status, labels->type,     labels->dueDate,
                                   labels->description};
    if (customers.isEmpty() || debts.isEmpty() || customers[0].mid(0, 2) != customersHead ||
        debts[0].mid(0, debtsHead.size()) != debtsHead) {
        return std::nullopt;
    }
    const ExportWords words = exportWords();
    ImportPlan plan;
    plan.ownExport = true;
    plan.columns = {ImportColumn::customer, ImportColumn::phone, ImportColumn::amount, ImportColumn::debtDate,
                    ImportColumn::dueDate,  ImportColumn::kind,  ImportColumn::description, ImportColumn::status};
    // Every customer first, with its phone, whether or not it owes anything.
    // A name two customers share leaves its debts without a phone to tell
    // them apart.
    QHash<QString, std::optional<QString>> phoneOf;
    QSet<QString> shared;
    for (qsizetype i = 1; i < customers.size(); ++i) {
        const QStringList& row = customers[i];
        const QString name = cell(row, 0);
        if (name.isEmpty()) continue;
        const QString phone = cell(row, 1);
        const std::optional<QString> given = phone.isEmpty() ? std::nullopt : std::optional(phone);
        const QString key = import_rules::nameKey(name);
        if (phoneOf.contains(key) && phoneOf.value(key) != given) shared.insert(key);
        phoneOf.insert(key, given);
        ImportRow only;
        only.customerName = name;
        only.phone = given;
        only.debtDate = today;
        only.customerOnly = true;
        plan.rows.append(only);
        plan.rowNumbers.append(int(i) + 1);
    }
    // Then every debt still open, at what is left of it, as one table the
    // ordinary plan reads: its checks and its messages hold for these rows.
    SheetRows table;
    table.reserve(debts.size());
    table.append({labels->customer, labels->phone, labels->amount, labels->date, labels->dueDate, labels->type,
                  labels->description});
    QList<int> fileRows;
    for (qsizetype i = 1; i < debts.size(); ++i) {
        const QStringList& row = debts[i];
        const QString name = cell(row, 2);
        if (words.leftOut.contains(cell(row, 5).toLower())) continue;
        const std::optional<qint64> left = parseImportAmount(cell(row, 4));
        if (left && *left <= 0) continue;
        const QString key = import_rules::nameKey(name);
        const QString phone = shared.contains(key) ? QString() : phoneOf.value(key).value_or(QString());
        const QString type = cell(row, 6);
        const DebtKind kind = words.kinds.value(type.toLower(), DebtKind::qarz);
        // The plan reads the kind from its own words; the export's word in
        // any language becomes one the plan knows.
        table.append({name, phone, cell(row, 4), cell(row, 1), cell(row, 7),
                      kind == DebtKind::qemdo ? QStringLiteral("qemdo") : QStringLiteral("qarz"), cell(row, 8)});
        fileRows.append(int(i) + 1);
    }
    const ImportPlan open = planImport(table, today);
    plan.rows += open.rows;
    // The table's row numbers point into the debts sheet.
    for (int number : open.rowNumbers) plan.rowNumbers.append(fileRows.value(number - 2, number));
    for (ImportError error : open.errors) {
        error.row = fileRows.value(error.row - 2, error.row);
        plan.errors.append(error);
    }
    return plan;
}

}  // namespace

ImportPlan planImportFile(const QByteArray& bytes, const QDate& today) {
    if (bytes.size() > 4 && bytes[0] == 'P' && bytes[1] == 'K') {
        if (std::optional<ImportPlan> own = planOwnExport(bytes, today)) return *std::move(own);
    }
    return planImport(readSheet(bytes), today);
}

}  // namespace borvik
