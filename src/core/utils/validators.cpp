/*
 * Checks one form field at a time and answers with the error text in the requested language, or
 * with nothing when the field passes. name, phone and password first call required and hand on its
 * error, so a blank field is reported as missing, not as too short. The tests run in order and the
 * first failure is the one reported.
 */
#include "core/utils/validators.h"

#include "core/utils/column_bounds.h"
#include "core/utils/phone.h"
#include "l10n/texts/validation_texts.h"

namespace borvik::Validators {

std::optional<QString> required(const QString& value, L10nKind kind) {
    if (value.trimmed().isEmpty()) {
        return texts::validation::required.in(kind);
    }
    return std::nullopt;
}

std::optional<QString> name(const QString& value, L10nKind kind) {
    if (auto missing = required(value, kind)) {
        return missing;
    }
    // Counted without the blanks around it, so " A " has length 1 and is refused.
    if (value.trimmed().size() < 2) {
        return texts::validation::nameTooShort.in(kind);
    }
    if (bounds::hasControlCharacters(value)) {
        return texts::validation::controlCharacters.in(kind);
    }
    return std::nullopt;
}

std::optional<QString> phone(const QString& value, L10nKind kind) {
    if (auto missing = required(value, kind)) {
        return missing;
    }
    // normalizePhone gives "+" and the digits, with the country code already
    // put in front of a bare 9-digit local number.
    const qsizetype digits = normalizePhone(value).size() - 1;
    // A result of "+" alone counts as 0 digits and an empty one as -1, so the lower bound refuses
    // both.
    if (digits < 9 || digits > 15) {
        return texts::validation::phoneInvalid.in(kind);
    }
    return std::nullopt;
}

std::optional<QString> password(const QString& value, L10nKind kind) {
    if (auto missing = required(value, kind)) {
        return missing;
    }
    // Unlike in name, blanks at the ends count towards the length.
    if (value.size() < 6) {
        return texts::validation::passwordTooShort.in(kind);
    }
    return std::nullopt;
}

std::optional<QString> atMost(const QString& value, int maxLength, L10nKind kind) {
    // A negative maxLength switches the limit off.
    if (maxLength >= 0 && value.trimmed().size() > maxLength) return texts::validation::tooLong.in(kind).arg(maxLength);
    return std::nullopt;
}

std::optional<QString> note(const QString& value, int maxLength, L10nKind kind) {
    if (bounds::hasControlCharacters(value)) {
        return texts::validation::controlCharacters.in(kind);
    }
    // Counted untrimmed, unlike atMost: with a limit of 5, "abcde " is refused here and passes
    // there.
    if (value.size() > maxLength) {
        return texts::validation::tooLong.in(kind).arg(maxLength);
    }
    return std::nullopt;
}

}  // namespace borvik::Validators
