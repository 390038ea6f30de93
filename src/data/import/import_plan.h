#pragma once

#include "data/import/sheet_reader.h"
#include "domain/entities/ledger_enums.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace borvik {

enum class ImportColumn { customer, phone, amount, debtDate, dueDate, kind, description, status };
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
    phoneTooLong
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
    bool operator==(const ImportRow&) const = default;
};

struct ImportError {
    int row = 0;  // the table row's index + 1
    ImportProblem problem = ImportProblem::noCustomer;
    std::optional<QString> value;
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
ImportPlan planImportFile(const QByteArray& bytes, const QDate& today);

// Finds the header (in Uzbek, Russian or English) within the first ten rows
// and checks every row after it. Bad cells become errors; nothing throws.
ImportPlan planImport(const SheetRows& rows);
// Today is a parameter so that a caller (and a test) can fix it.
ImportPlan planImport(const SheetRows& rows, const QDate& today);

std::optional<qint64> parseImportAmount(const QString& text);
std::optional<QDate> parseImportDate(const QString& text);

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
// The stored phone of a file's phone cell (spreadsheet exponent form read
// back), or none with 8 digits or fewer.
std::optional<QString> importPhone(const std::optional<QString>& cell);
}  // namespace import_rules

}  // namespace borvik

inline size_t qHash(borvik::ImportColumn c, size_t seed = 0) { return ::qHash(int(c), seed); }
