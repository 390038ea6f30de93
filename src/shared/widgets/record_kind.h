#pragma once

#include "l10n/l10n_kind.h"

#include <QString>

#include <optional>

namespace borvik {

// The kind of a synced record, by its table, in the active language
// ("Customer", "Debt", ...); "Record" for a table it does not know.
QString syncedRecordKind(const QString& table);

// The same kind as the owner's own screens call it ("Bill", "Expense",
// "Borrowing"...): a cash entry is an income or an expense.
QString recordKindWord(const QString& table, L10nKind kind, bool income = false);

// A value of a column that holds one of a few named values (a status, a
// direction, a repeat), in the words its form shows; none for any other
// column or a value it does not name.
std::optional<QString> recordValueWord(const QString& table, const QString& field, const QString& value,
                                       L10nKind kind);

// A personal item's status as its form names it ("Want to read", "Done");
// the stored text for one it does not know.
QString personalStatusName(const QString& status, L10nKind kind);

}  // namespace borvik
