#pragma once

#include "shared/widgets/app_text_field.h"

#include <QString>

namespace borvik {

// Shapes what is typed into an amount field, from the edited text alone:
// keeps digits and one decimal comma ("." reads as ","), drops leading zeros,
// keeps at most 15 whole digits grouped by three with blanks and at most two
// decimals, and puts the cursor at the end. "1234567.891" becomes "1 234 567,89".
namespace MoneyInputFormatter {
QString format(const QString& edited);
TextEditResult apply(const QString& edited, int cursor);
inline constexpr int kMaxWholeDigits = 15;
}  // namespace MoneyInputFormatter

}  // namespace borvik
