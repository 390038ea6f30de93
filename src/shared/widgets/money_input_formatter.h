#pragma once

#include "shared/widgets/app_text_field.h"

#include <QString>

#include <optional>

namespace borvik {

// Shapes what is typed into an amount field, from the edited text alone: an
// amount (digits, one decimal comma or point, at most two decimals, at most
// 15 whole digits) gets its comma, loses its leading zeros, is grouped by
// three with blanks, and the cursor goes to the end: "1234567.89" becomes
// "1 234 567,89". Anything else ("-5", "1e999", "12,345", 16 digits) is left
// exactly as typed, for the field's rule to refuse, never changed into
// another amount.
namespace MoneyInputFormatter {
QString format(const QString& edited);
bool isWellFormed(const QString& text);
TextEditResult apply(const QString& edited, int cursor);
inline constexpr int kMaxWholeDigits = 15;
}  // namespace MoneyInputFormatter

}  // namespace borvik
