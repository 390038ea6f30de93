#pragma once

#include "data/import/sheet_reader.h"
#include "domain/entities/ledger_enums.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <optional>
#include <stdexcept>

namespace borvik {

// `remaining` and `number`: the app's own export's columns of what is left
// of a debt and of its number in the shop, wherever a sheet has them.
enum class ImportColumn { customer, phone, amount, debtDate, dueDate, kind, description, status, remaining, number };
// totalTooLarge: a good amount that would carry the file's total past what an
// amount can hold. nameTooLong and phoneTooLong: a customer the ledger could
// not store (longer than import_rules::kMaxNameChars, more digits than
// import_rules::kMaxPhoneDigits).
enum class ImportProblem {
    noCustomer,
    badAmount,
    nonPositiveAmount,
    badDate,
    cancelled,
    totalTooLarge,
    nameTooLong,
    phoneTooLong,
    // A debt of the app's own export made before its debts carried their
    // customer's phone, whose customer's name several customers of the file
    // share: whose debt it is cannot be told, so it is left out rather than
    // given to the wrong one (or to a customer made up for it).
    sharedName,
    // A cell longer than any value of its column can be.
    cellTooLong,
    // A description longer than the ledger keeps (bounds::kMaxNoteLength).
    descriptionTooLong,
    // Marked paid in full in the app's own words, or nothing left of it:
    // no open debt.
    closed
};

struct ImportRow {
    QString customerName;
    std::optional<QString> phone;  // as typed
    qint64 amount = 0;             // tiyin, above 0
    QDate debtDate;
    std::optional<QDate> dueDate;
    DebtKind kind = DebtKind::qarz;
    std::optional<QString> description;
    // A customer the file names with no debt to write (the ledger export's
    // customers sheet): found or made, nothing more.
    bool customerOnly = false;
    // The debt's full amount, when the file gives it beside what is left of
    // it (the app's own export; the row's amount is then what is left): the
    // ledger that made the file holds the debt at this amount, whatever was
    // paid on it since.
    std::optional<qint64> fullAmount = std::nullopt;
    // The debt's number in the shop whose export the file is: unique there,
    // so a debt already in that shop is known by it whatever its customer is
    // called now.
    std::optional<qint64> number = std::nullopt;
    bool operator==(const ImportRow&) const = default;
};

struct ImportError {
    int row = 0;  // the table row's index + 1
    ImportProblem problem = ImportProblem::noCustomer;
    std::optional<QString> value;
    // The sheet the row is on, for a file whose rows come from several
    // sheets (the app's own export); empty for a one-table file.
    QString sheet = {};
    bool operator==(const ImportError&) const = default;
};

struct ImportPlan {
    QList<ImportRow> rows;
    // Each row's number in the file (its index + 1), when the plan came from
    // one, so that a row the write refuses can be named.
    QList<int> rowNumbers;
    QList<ImportError> errors;
    QSet<ImportColumn> columns;

    bool hasRequiredColumns() const {
        return columns.contains(ImportColumn::customer) && columns.contains(ImportColumn::amount);
    }
    // The file is the app's own ledger export: what it does not carry
    // (payments, goods lines, schedules) is said before the import.
    bool ownExport = false;
    // The own export's sheets its customer rows and its debt rows come from,
    // so that a row the write refuses is named with its sheet.
    QString customersSheet;
    QString debtsSheet;
    // The own export's paid and cancelled debts that carry a number: nothing
    // is written of them, but they tell which customer of the shop a customer
    // of the file is after a rename or a new phone.
    QList<ImportRow> settledDebts;
    // The own export's columns the sheet lacks, headed as the file heads
    // them; with the customer or what is left missing nothing is imported
    // (the plan has no required columns).
    QStringList missingColumns;
    bool lacksNumbers = false;
    bool lacksStatus = false;
    // Sum of the debts the write makes of the rows: a row repeated in the
    // file is written (and counted) once. The plan never lets it overflow.
    qint64 total() const;
    // The debts the write makes of the rows, a repeated row once.
    int debtCount() const;
    bool isEmpty() const { return rows.isEmpty() && errors.isEmpty() && columns.isEmpty(); }
};

// The plan of a picked file. The app's own ledger export (its four sheets,
// in any of the three languages) is read as what it is: every customer with
// its phone, every open debt at what is left of it (paid and cancelled ones
// left out); any other file as one table, by planImport.
// `cancel`, when given, is polled as the file is planned: once set, the
// planning stops with ImportCancelled.
ImportPlan planImportFile(const QByteArray& bytes, const QDate& today, const std::atomic<bool>* cancel = nullptr);

// Finds the header (in Uzbek, Russian or English) within the first ten rows
// and checks every row after it. Bad cells become errors; nothing throws.
ImportPlan planImport(const SheetRows& rows);
// Today is a parameter so that a caller (and a test) can fix it.
ImportPlan planImport(const SheetRows& rows, const QDate& today, const std::atomic<bool>* cancel = nullptr);
// planImport's rows, errors and columns added to what `plan` already holds
// (row numbers and errors as planImport gives them, of `rows`), so that a
// large file's plan is made in one list; false without a header.
bool planImportInto(ImportPlan& plan, const SheetRows& rows, const QDate& today,
                    const std::atomic<bool>* cancel = nullptr);

std::optional<qint64> parseImportAmount(const QString& text);
std::optional<QDate> parseImportDate(const QString& text);
// The number of a debt as the export writes it ("N-000042"), or none.
std::optional<qint64> parseDebtNumber(const QString& text);

namespace import_rules {
// Lower-cased, parenthesised parts and apostrophes dropped, only letters,
// digits and single blanks kept.
QString normalise(const QString& text);
// The longest customer name the ledger stores, and the most digits of a
// phone it stores ("+" and the digits): the bounds of the customers table's
// columns, which a test keeps these in step with (the reader and the plan
// stay free of the database).
constexpr int maxNameChars() { return 200; }
constexpr int maxPhoneDigits() { return 19; }
// The longest value cell of the app's own export that is not free text (a
// number, a day, a phone, a state, a kind).
constexpr int maxShortCellChars() { return 64; }
// The stored phone of a file's phone cell (spreadsheet exponent form read
// back), or none with 8 digits or fewer.
std::optional<QString> importPhone(const std::optional<QString>& cell);
}  // namespace import_rules

}  // namespace borvik

inline size_t qHash(borvik::ImportColumn c, size_t seed = 0) { return ::qHash(int(c), seed); }
