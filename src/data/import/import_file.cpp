#include "core/utils/column_bounds.h"
#include "data/export/ledger_export.h"
#include "data/import/import_plan.h"
#include "data/import/import_writer.h"
#include "data/import/sheet_reader.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace borvik {

namespace {

constexpr std::array<L10nKind, 3> kLanguages = {L10nKind::uz, L10nKind::ru, L10nKind::en};

QString cell(const QStringList& row, int index) { return index < row.size() ? row[index] : QString(); }

// The export's own words for a value, in every language: a file made in
// Russian reads the same in a shop that runs in English. Header words are
// compared as data too, so that the words of one release and of the next
// are both read.
struct ExportWords {
    QHash<QString, DebtKind> kinds;
    QSet<QString> leftOut;  // the paid and the cancelled states
    QSet<QString> phoneHeaders;
};

ExportWords exportWords() {
    ExportWords words;
    for (L10nKind kind : kLanguages) {
        const ExportLabels labels = exportLabels(AppL10n(kind));
        words.kinds.insert(labels.kindLabel(DebtKind::qarz).toLower(), DebtKind::qarz);
        words.kinds.insert(labels.kindLabel(DebtKind::qemdo).toLower(), DebtKind::qemdo);
        words.leftOut.insert(labels.statusLabel(DebtStatus::closed).toLower());
        words.leftOut.insert(labels.statusLabel(DebtStatus::cancelled).toLower());
        words.phoneHeaders.insert(labels.phone.toLower());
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

// The longest value cell of the export that is not free text: a number, a
// day, a phone, a state or a kind. A longer one is refused before any work
// is done on it, so that a file of huge cells costs no more than their
// number.
constexpr qsizetype kMaxShortCell = import_rules::maxShortCellChars();

void pollCancel(const std::atomic<bool>* cancel) {
    if (cancel && cancel->load(std::memory_order_relaxed)) throw ImportCancelled();
}

// A customer of the file's customers sheet, as its debts are given to it.
struct FileCustomerEntry {
    std::optional<QString> phone;  // as written
    QString phoneKey;              // empty without a usable phone
};

// The debts sheet was not the export's.
struct NotOwnExport {};

// A cell of a row, or an empty text past its end.
const QString& cellAt(const QStringList& row, qsizetype index) {
    static const QString none;
    return index < row.size() ? row[index] : none;
}

// What a short word of the file (a state, a kind) comes to, worked out once
// per distinct word: a file has a handful of them in every row.
template <class Value>
class WordMemo {
public:
    template <class Make>
    Value of(const QString& word, Make make) {
        for (const auto& [seen, value] : m_seen) {
            if (seen == word) return value;
        }
        Value made = make(word);
        // A file of many distinct words keeps the latest few.
        if (m_seen.size() == 16) m_seen.erase(m_seen.begin());
        m_seen.emplace_back(word, made);
        return made;
    }

private:
    std::vector<std::pair<QString, Value>> m_seen;
};

std::optional<ImportPlan> planOwnExport(const QByteArray& bytes, const QDate& today,
                                        const std::atomic<bool>* cancel) {
    const std::optional<ExportLabels> labels = exportLanguageOf(sheet::xlsxSheetNames(bytes));
    if (!labels) return std::nullopt;
    // Only the two sheets the import uses are read: the payments and the
    // debtors are never imported.
    const SheetRows customers = sheet::readXlsxSheet(bytes, labels->customersSheet);
    pollCancel(cancel);
    const QStringList customersHead = {labels->name, labels->phone};
    if (customers.isEmpty() || customers[0].mid(0, 2) != customersHead) return std::nullopt;
    const QStringList debtsHead = {labels->number, labels->date,   labels->customer, labels->amount,
                                   labels->remaining, labels->status, labels->type,     labels->dueDate,
                                   labels->description};
    // One file, one import: its customers and its debts together stay within
    // what a shop's import holds.
    const qint64 customerRows = customers.size() - 1;
    const auto tooManyRows = [] {
        return SheetReadException(QStringLiteral("too-many-rows"), QString::number(sheet::kMaxRows));
    };
    const ExportWords words = exportWords();
    // A file of this release names each debt's customer by its phone too,
    // in the column after the nine that files before it have.
    const qsizetype phoneColumn = debtsHead.size();

    ImportPlan plan;
    plan.ownExport = true;
    plan.customersSheet = labels->customersSheet;
    plan.debtsSheet = labels->debtsSheet;
    plan.columns = {ImportColumn::customer, ImportColumn::phone, ImportColumn::amount, ImportColumn::debtDate,
                    ImportColumn::dueDate,  ImportColumn::kind,  ImportColumn::description, ImportColumn::status};
    const auto refuse = [&plan](const QString& sheetName, qsizetype index, ImportProblem problem,
                                std::optional<QString> value = std::nullopt) {
        plan.errors.append({int(index) + 1, problem, std::move(value), sheetName});
    };
    // Every customer first, with its phone, whether or not it owes anything.
    // The customers of one name, for the debts that name them.
    QHash<QString, QList<FileCustomerEntry>> byName;
    for (qsizetype i = 1; i < customers.size(); ++i) {
        if ((i & 4095) == 0) pollCancel(cancel);
        const QStringList& row = customers[i];
        const QString name = cell(row, 0);
        if (name.isEmpty()) continue;
        // Lengths first: a name or a phone the ledger cannot hold is refused
        // before it is keyed or read.
        if (name.size() > import_rules::maxNameChars()) {
            refuse(labels->customersSheet, i, ImportProblem::nameTooLong);
            continue;
        }
        const QString phone = cell(row, 1);
        if (phone.size() > kMaxShortCell) {
            refuse(labels->customersSheet, i, ImportProblem::phoneTooLong, phone);
            continue;
        }
        const std::optional<QString> given = phone.isEmpty() ? std::nullopt : std::optional(phone);
        const std::optional<QString> stored = import_rules::importPhone(given);
        if (stored && stored->size() - 1 > import_rules::maxPhoneDigits()) {
            refuse(labels->customersSheet, i, ImportProblem::phoneTooLong, phone);
            continue;
        }
        byName[import_rules::nameKey(name)].append({given, import_rules::phoneKey(stored)});
        ImportRow only;
        only.customerName = name;
        only.phone = given;
        only.debtDate = today;
        only.customerOnly = true;
        plan.rows.append(std::move(only));
        plan.rowNumbers.append(int(i) + 1);
    }
    const qsizetype customerErrors = plan.errors.size();

    // Then every debt still open, at what is left of it, as one table the
    // ordinary plan reads: its checks and its messages hold for these rows.
    // The debts sheet is taken row by row as it is read; only what the table
    // needs of a row is kept.
    SheetRows table;
    const QStringList tableHead = {labels->customer, labels->phone,   labels->amount,     labels->date,
                                   labels->dueDate,  labels->type,    labels->description};
    // For each row of the table after its header: its index in the debts
    // sheet and the debt's full amount.
    QList<qsizetype> fileRows;
    QList<std::optional<qint64>> fullAmounts;
    qsizetype index = 0;  // of the row read, in the debts sheet
    bool debtsCarryPhone = false;
    // The customers of a name as the file writes it (a name's key made once).
    QHash<QString, const QList<FileCustomerEntry>*> byWrittenName;
    WordMemo<bool> leftOut;
    WordMemo<QString> kinds;
    // A phone or a day that many debts share is held once, as the names are
    // (the table keeps every debt's texts until it is planned).
    QSet<QString> phones, days;
    const auto shared = [](QSet<QString>& texts, const QString& text) {
        return text.isEmpty() ? text : *texts.insert(text);
    };
    const auto takeDebt = [&](QStringList&& row) {
        const qsizetype i = index++;
        if (i == 0) {
            if (row.mid(0, debtsHead.size()) != debtsHead) throw NotOwnExport();
            debtsCarryPhone = row.size() > phoneColumn && words.phoneHeaders.contains(row[phoneColumn].toLower());
            return;
        }
        if (customerRows + i > sheet::kMaxDataRows) throw tooManyRows();
        if ((i & 4095) == 0) pollCancel(cancel);
        const QString& name = cellAt(row, 2);
        const QString& status = cellAt(row, 5);
        const QString& type = cellAt(row, 6);
        const QString& phoneCell = debtsCarryPhone ? cellAt(row, phoneColumn) : cellAt(QStringList(), 0);
        if (name.size() > import_rules::maxNameChars()) {
            refuse(labels->debtsSheet, i, ImportProblem::nameTooLong);
            return;
        }
        if (phoneCell.size() > kMaxShortCell) {
            refuse(labels->debtsSheet, i, ImportProblem::phoneTooLong, phoneCell);
            return;
        }
        if (status.size() > kMaxShortCell || type.size() > kMaxShortCell) {
            refuse(labels->debtsSheet, i, ImportProblem::cellTooLong, status.size() > kMaxShortCell ? status : type);
            return;
        }
        const QString& amount = cellAt(row, 3);
        const QString& remaining = cellAt(row, 4);
        if (amount.size() > kMaxShortCell || remaining.size() > kMaxShortCell) {
            refuse(labels->debtsSheet, i, ImportProblem::badAmount, amount.size() > kMaxShortCell ? amount : remaining);
            return;
        }
        const QString& date = cellAt(row, 1);
        const QString& dueDate = cellAt(row, 7);
        if (date.size() > kMaxShortCell || dueDate.size() > kMaxShortCell) {
            refuse(labels->debtsSheet, i, ImportProblem::badDate, date.size() > kMaxShortCell ? date : dueDate);
            return;
        }
        const QString& description = cellAt(row, 8);
        if (description.size() > bounds::kMaxNoteLength) {
            refuse(labels->debtsSheet, i, ImportProblem::descriptionTooLong);
            return;
        }
        if (leftOut.of(status, [&words](const QString& word) { return words.leftOut.contains(word.toLower()); })) {
            return;
        }
        const std::optional<qint64> left = parseImportAmount(remaining);
        if (left && *left <= 0) return;
        // Whose debt it is: the one customer of its name, or the one of its
        // name with its phone. A name several customers share and no phone
        // to tell them apart leaves the debt out, said in the preview,
        // rather than giving it to one of them.
        QString phone = phoneCell;
        QString heldName = name;
        if (!name.isEmpty()) {
            auto known = byWrittenName.constFind(name);
            if (known == byWrittenName.cend()) {
                const auto named = byName.constFind(import_rules::nameKey(name));
                known = byWrittenName.insert(name, named == byName.cend() ? nullptr : &*named);
            }
            const QList<FileCustomerEntry>* named = *known;
            heldName = known.key();
            const qsizetype namesakes = named ? named->size() : 0;
            if (namesakes == 1 && !debtsCarryPhone) {
                phone = named->first().phone.value_or(QString());
            } else if (namesakes > 1) {
                const QString key = import_rules::phoneKey(
                    import_rules::importPhone(phoneCell.isEmpty() ? std::nullopt : std::optional(phoneCell)));
                const auto same = std::count_if(named->cbegin(), named->cend(), [&key](const FileCustomerEntry& e) {
                    return !key.isEmpty() && e.phoneKey == key;
                });
                if (same != 1) {
                    refuse(labels->debtsSheet, i, ImportProblem::sharedName, name);
                    return;
                }
            }
        }
        // The export's word in any language becomes one the plan knows; a
        // word it does not know (of another release) is read as the plan
        // reads any file's.
        const QString kind = kinds.of(type, [&words](const QString& word) {
            const auto known = words.kinds.constFind(word.toLower());
            return known == words.kinds.cend()      ? word
                   : *known == DebtKind::qemdo ? QStringLiteral("qemdo")
                                               : QStringLiteral("qarz");
        });
        const std::optional<qint64> full = parseImportAmount(amount);
        table.append({heldName, shared(phones, phone), remaining, shared(days, date), shared(days, dueDate), kind,
                      description});
        fileRows.append(i);
        fullAmounts.append(full && left && *full >= *left ? full : std::nullopt);
    };
    const auto startOver = [&] {
        index = 0;
        table = SheetRows{tableHead};
        fileRows.clear();
        fullAmounts.clear();
        plan.errors.resize(customerErrors);
    };
    startOver();
    try {
        sheet::forEachXlsxSheetRow(bytes, labels->debtsSheet, takeDebt, startOver);
    } catch (const NotOwnExport&) {
        return std::nullopt;
    }
    if (index == 0) return std::nullopt;
    if (customerRows > sheet::kMaxDataRows) throw tooManyRows();
    pollCancel(cancel);
    // The debts' rows go after the customers' in the same plan.
    const qsizetype firstDebt = plan.rows.size();
    const qsizetype firstError = plan.errors.size();
    planImportInto(plan, table, today, cancel);
    table = SheetRows();
    // The table's row numbers (its index + 1, the header first) point into
    // the debts sheet.
    const auto fileRowOf = [&fileRows](int number) { return int(fileRows.value(number - 2, number - 1)) + 1; };
    for (qsizetype k = firstDebt; k < plan.rows.size(); ++k) {
        plan.rows[k].fullAmount = fullAmounts.value(plan.rowNumbers[k] - 2);
        plan.rowNumbers[k] = fileRowOf(plan.rowNumbers[k]);
    }
    for (qsizetype k = firstError; k < plan.errors.size(); ++k) {
        ImportError& error = plan.errors[k];
        error.row = fileRowOf(error.row);
        error.sheet = labels->debtsSheet;
    }
    // The errors in the order of the file: the customers sheet, then the
    // debts sheet row by row.
    std::stable_sort(plan.errors.begin(), plan.errors.end(), [&labels](const ImportError& a, const ImportError& b) {
        const bool aCustomers = a.sheet == labels->customersSheet;
        const bool bCustomers = b.sheet == labels->customersSheet;
        if (aCustomers != bCustomers) return aCustomers;
        return a.row < b.row;
    });
    return plan;
}

}  // namespace

ImportPlan planImportFile(const QByteArray& bytes, const QDate& today, const std::atomic<bool>* cancel) {
    if (bytes.size() > 4 && bytes[0] == 'P' && bytes[1] == 'K') {
        if (std::optional<ImportPlan> own = planOwnExport(bytes, today, cancel)) return *std::move(own);
    }
    SheetRows rows = readSheet(bytes);
    pollCancel(cancel);
    return planImport(rows, today, cancel);
}

}  // namespace borvik
