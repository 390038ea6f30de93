#pragma once

#include "shared/widgets/app_text_field.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace borvik {

// Shapes what is typed into an amount field, from the edited text alone: an
// amount (digits, one decimal comma or point, at most two decimals) gets its
// comma, loses its leading zeros, is grouped by three with blanks, and the
// cursor goes to the end: "1234567.89" becomes "1 234 567,89". Anything else
// ("-5", "1e999", "12,345") is left exactly as typed, for the field's rule
// to refuse, never changed into another amount. An amount of more than 15
// whole digits is grouped too, and well-formed it is not: isTooLarge.
namespace MoneyInputFormatter {
QString format(const QString& edited);
// An amount of at most kMaxWholeDigits whole digits.
bool isWellFormed(const QString& text);
// The one reading of a typed amount, every money field's: blanks and
// no-break spaces group thousands, a comma or a point before at most two
// final digits is the decimal mark. Anything else ("350,000",
// "1,234,567.89", "12e5", "-5") and an amount of too many whole digits give
// nothing: a comma before three digits is never read as decimals.
std::optional<qint64> read(const QString& text);
// Text that is there but not an amount in the field's form (nor merely one
// of too many digits): what the field answers with the form it expects.
bool isMisshapen(const QString& text);
// An amount in shape but with more than kMaxWholeDigits whole digits.
bool isTooLarge(const QString& text);
TextEditResult apply(const QString& edited, int cursor);
inline constexpr int kMaxWholeDigits = 15;
}  // namespace MoneyInputFormatter

}  // namespace borvik
