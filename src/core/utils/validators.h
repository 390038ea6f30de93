#pragma once

#include <QString>

#include <optional>

#include "l10n/l10n_kind.h"

namespace borvik {

// Form-field checks shared by every form. Each gives no value when the
// field is acceptable, else the error text in the catalogue's language.
// A null QString stands for a missing value.
namespace Validators {

std::optional<QString> required(const QString& value, L10nKind kind);
std::optional<QString> name(const QString& value, L10nKind kind);
std::optional<QString> phone(const QString& value, L10nKind kind);
std::optional<QString> password(const QString& value, L10nKind kind);
// Longer than `maxLength` UTF-16 code units (as the tables count) once the
// blanks around it are gone, as the forms store it: the limit.
std::optional<QString> atMost(const QString& value, int maxLength, L10nKind kind);
// Optional free text (a note): at most `maxLength` UTF-16 code units, and no
// control character but tab and line breaks, as the tables and the shop's
// service take it.
std::optional<QString> note(const QString& value, int maxLength, L10nKind kind);

}  // namespace Validators

}  // namespace borvik
