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

// The columns of the export's customers and debts sheets, known by their
// headers in any language and found wherever they stand: a sheet moved,
// trimmed or re-headed in a spreadsheet program is still read by what its
// columns are.
enum class ExportColumn { name, phone, number, date, customer, amount, remaining, status, type, dueDate, description };
constexpr int kExportColumns = int(ExportColumn::description) + 1;

// The export's own words for a value, in every language: a file made in
// Russian reads the same in a shop that runs in English. Header words are
// compared as data too, so that the words of one release and of the next
// are both read.
struct ExportWords {
    QHash<QString, DebtKind> kinds;
    QSet<QString> leftOut;  // the paid and the cancelled states
    // A header cell, normalised, to its column.
    QHash<QString, ExportColumn> headers;
};

// Where each column of a header row stands; -1 for a column it lacks.
using ExportColumns = std::array<qsizetype, kExportColumns>;

ExportColumns exportColumnsOf(const QStringList& header, const ExportWords& words) {
    ExportColumns at;
    at.fill(-1);
    for (qsizetype i = 0; i < header.size(); ++i) {
        const auto known = words.headers.constFind(import_rules::normalise(header[i]));
        // The first cell of a column keeps it, as any file's header does.
        if (known != words.headers.cend() && at[size_t(*known)] < 0) at[size_t(*known)] = i;
    }
    return at;
}

ExportWords exportWords() {
    ExportWords words;
    for (L10nKind kind : kLanguages) {
        const ExportLabels labels = exportLabels(AppL10n(kind));
        words.kinds.insert(labels.kindLabel(DebtKind::qarz).toLower(), DebtKind::qarz);
        words.kinds.insert(labels.kindLabel(DebtKind::qemdo).toLower(), DebtKind::qemdo);
        words.leftOut.insert(labels.statusLabel(DebtStatus::closed).toLower());
        words.leftOut.insert(labels.statusLabel(DebtStatus::cancelled).toLower());
        const std::pair<const QString*, ExportColumn> heads[] = {
            {&labels.name, ExportColumn::name},           {&labels.phone, ExportColumn::phone},
            {&labels.number, ExportColumn::number},       {&labels.date, ExportColumn::date},
            {&labels.customer, ExportColumn::customer},   {&labels.amount, ExportColumn::amount},
            {&labels.remaining, ExportColumn::remaining}, {&labels.status, ExportColumn::status},
            {&labels.type, ExportColumn::type},           {&labels.dueDate, ExportColumn::dueDate},
            {&labels.description, ExportColumn::description}};
        for (const auto& [text, column] : heads) words.headers.insert(import_rules::normalise(*text), column);
    }
    // What is left, as a person shortening the header may write it.
    words.headers.insert(QStringLiteral("left"), ExportColumn::remaining);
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
    const SheetRows customers = sheet::readXlsxSheet(bytes, labels->customersSheet, sheet::kMaxInflatedBytes, cancel);
    pollCancel(cancel);
    const ExportWords words = exportWords();
    if (customers.isEmpty()) return std::nullopt;
    const ExportColumns customerColumns = exportColumnsOf(customers[0], words);
    const qsizetype nameColumn = customerColumns[size_t(ExportColumn::name)];
    const qsizetype customerPhoneColumn = customerColumns[size_t(ExportColumn::phone)];
    if (nameColumn < 0) return std::nullopt;
    // One file, one import: its customers and its debts together stay within
    // what a shop's import holds.
    const qint64 customerRows = customers.size() - 1;
    const auto tooManyRows = [] {
        return SheetReadException(QStringLiteral("too-many-rows"), QString::number(sheet::kMaxRows));
    };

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
        const QString name = cell(row, nameColumn);
        if (name.isEmpty()) continue;
        // Lengths first: a name or a phone the ledger cannot hold is refused
        // before it is keyed or read.
        if (name.size() > import_rules::maxNameChars()) {
            refuse(labels->customersSheet, i, ImportProblem::nameTooLong);
            continue;
        }
        const QString phone = customerPhoneColumn < 0 ? QString() : cell(row, customerPhoneColumn);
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
    // sheet, the debt's full amount and its number.
    QList<qsizetype> fileRows;
    QList<std::optional<qint64>> fullAmounts;
    QList<std::optional<qint64>> numbers;
    qsizetype index = 0;  // of the row read, in the debts sheet
    // Where the debts sheet's columns stand, from its header.
    ExportColumns at;
    at.fill(-1);
    bool debtsCarryPhone = false;
    // Without the customer or what is left, no row can be read right: the
    // sheet is said to lack them and nothing of it is taken.
    bool unreadable = false;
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
    const auto column = [&at](const QStringList& row, ExportColumn c) -> const QString& {
        return cellAt(row, at[size_t(c)] < 0 ? row.size() : at[size_t(c)]);
    };
    const auto takeDebt = [&](QStringList&& row) {
        const qsizetype i = index++;
        if (i == 0) {
            at = exportColumnsOf(row, words);
            const auto has = [&at](ExportColumn c) { return at[size_t(c)] >= 0; };
            // The export's own columns tell its debts sheet from any other.
            if (!has(ExportColumn::number) && !has(ExportColumn::remaining)) throw NotOwnExport();
            debtsCarryPhone = has(ExportColumn::phone);
            const std::pair<ExportColumn, const QString*> needed[] = {{ExportColumn::customer, &labels->customer},
                                                                       {ExportColumn::remaining, &labels->remaining},
                                                                       {ExportColumn::number, &labels->number},
                                                                       {ExportColumn::status, &labels->status}};
            for (const auto& [c, head] : needed) {
                if (!has(c)) plan.missingColumns.append(*head);
            }
            unreadable = !has(ExportColumn::customer) || !has(ExportColumn::remaining);
            plan.lacksNumbers = !has(ExportColumn::number);
            plan.lacksStatus = !has(ExportColumn::status);
            return;
        }
        if (unreadable) return;
        if (customerRows + i > sheet::kMaxDataRows) throw tooManyRows();
        if ((i & 4095) == 0) pollCancel(cancel);
        const QString& name = column(row, ExportColumn::customer);
        const QString& status = column(row, ExportColumn::status);
        const QString& type = column(row, ExportColumn::type);
        const QString& phoneCell = debtsCarryPhone ? column(row, ExportColumn::phone) : cellAt(QStringList(), 0);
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
        const QString& amount = column(row, ExportColumn::amount);
        const QString& remaining = column(row, ExportColumn::remaining);
        if (amount.size() > kMaxShortCell || remaining.size() > kMaxShortCell) {
            refuse(labels->debtsSheet, i, ImportProblem::badAmount, amount.size() > kMaxShortCell ? amount : remaining);
            return;
        }
        const QString& date = column(row, ExportColumn::date);
        const QString& dueDate = column(row, ExportColumn::dueDate);
        if (date.size() > kMaxShortCell || dueDate.size() > kMaxShortCell) {
            refuse(labels->debtsSheet, i, ImportProblem::badDate, date.size() > kMaxShortCell ? date : dueDate);
            return;
        }
        const QString& description = column(row, ExportColumn::description);
        if (description.size() > bounds::kMaxNoteLength) {
            refuse(labels->debtsSheet, i, ImportProblem::descriptionTooLong);
            return;
        }
        const QString& numberCell = column(row, ExportColumn::number);
        const std::optional<qint64> number =
            numberCell.size() > kMaxShortCell ? std::nullopt : parseDebtNumber(numberCell);
        const std::optional<qint64> full = parseImportAmount(amount);
        const std::optional<qint64> left = parseImportAmount(remaining);
        const bool settled =
            leftOut.of(status, [&words](const QString& word) { return words.leftOut.contains(word.toLower()); }) ||
            (left && *left <= 0);
        // Whose debt it is: the one customer of its name, or the one of its
        // name with its phone (an empty phone cell naming the one of them
        // without a phone). A name several customers share and no phone
        // to tell them apart leaves the debt out, said in the preview,
        // rather than giving it to one of them.
        QString phone = phoneCell;
        QString heldName = name;
        bool whoseKnown = true;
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
                // A sheet that carries phones says "none" by an empty cell;
                // one without them says nothing.
                const bool saysNone = debtsCarryPhone && key.isEmpty();
                const auto same = std::count_if(named->cbegin(), named->cend(), [&](const FileCustomerEntry& e) {
                    return saysNone ? e.phoneKey.isEmpty() : !key.isEmpty() && e.phoneKey == key;
                });
                whoseKnown = same == 1;
            }
        }
        if (settled) {
            // Nothing to write, but a numbered one still tells whose it is.
            if (number && whoseKnown && !name.isEmpty()) {
                ImportRow known;
                known.customerName = heldName;
                known.phone = phone.isEmpty() ? std::nullopt : std::optional(phone);
                known.amount = full.value_or(0);
                known.fullAmount = full;
                known.debtDate = parseImportDate(date).value_or(today);
                known.number = number;
                plan.settledDebts.append(std::move(known));
            }
            return;
        }
        if (!whoseKnown) {
            refuse(labels->debtsSheet, i, ImportProblem::sharedName, name);
            return;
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
        table.append({heldName, shared(phones, phone), remaining, shared(days, date), shared(days, dueDate), kind,
                      description});
        fileRows.append(i);
        fullAmounts.append(full && left && *full >= *left ? full : std::nullopt);
        numbers.append(number);
    };
    const auto startOver = [&] {
        index = 0;
        table = SheetRows{tableHead};
        fileRows.clear();
        fullAmounts.clear();
        numbers.clear();
        plan.settledDebts.clear();
        plan.missingColumns.clear();
        plan.errors.resize(customerErrors);
    };
    startOver();
    try {
        sheet::forEachXlsxSheetRow(bytes, labels->debtsSheet, takeDebt, startOver, sheet::kMaxInflatedBytes, cancel);
    } catch (const NotOwnExport&) {
        return std::nullopt;
    }
    if (index == 0) return std::nullopt;
    // Whose debts, and what is left of them, cannot be told: the preview
    // names the missing columns and nothing is imported.
    if (unreadable) {
        plan.rows.clear();
        plan.rowNumbers.clear();
        plan.settledDebts.clear();
        plan.errors.clear();
        plan.columns.remove(ImportColumn::amount);
        plan.columns.remove(ImportColumn::customer);
        // The refusal names what it cannot do without.
        plan.missingColumns.removeAll(labels->number);
        plan.missingColumns.removeAll(labels->status);
        return plan;
    }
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
        plan.rows[k].number = numbers.value(plan.rowNumbers[k] - 2);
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
    SheetRows rows = readSheet(bytes, cancel);
    pollCancel(cancel);
    return planImport(rows, today, cancel);
}

}  // namespace borvik
