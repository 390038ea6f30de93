#include "core/utils/validators.h"

#include "core/utils/phone.h"

namespace borvik::Validators {

namespace {

QString pick(L10nKind kind, const char* uz, const char* ru, const char* en) {
    switch (kind) {
    case L10nKind::uz:
        return QString::fromUtf8(uz);
    case L10nKind::ru:
        return QString::fromUtf8(ru);
    case L10nKind::en:
        break;
    }
    return QString::fromUtf8(en);
}

}  // namespace

std::optional<QString> required(const QString& value, L10nKind kind) {
    if (value.trimmed().isEmpty()) {
        return pick(kind, "Bu maydon to'ldirilishi shart", "Обязательное поле",
                    "This field is required");
    }
    return std::nullopt;
}

std::optional<QString> name(const QString& value, L10nKind kind) {
    if (auto missing = required(value, kind)) {
        return missing;
    }
    if (value.trimmed().size() < 2) {
        return pick(kind, "Kamida 2 ta harf kiriting", "Введите минимум 2 буквы",
                    "Enter at least 2 letters");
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
    if (digits < 9 || digits > 15) {
        return pick(kind, "Telefon raqam noto'g'ri. Namuna: +998 90 123 45 67",
                    "Неверный номер. Пример: +998 90 123 45 67",
                    "Invalid phone number. Example: +998 90 123 45 67");
    }
    return std::nullopt;
}

std::optional<QString> password(const QString& value, L10nKind kind) {
    if (auto missing = required(value, kind)) {
        return missing;
    }
    if (value.size() < 6) {
        return pick(kind, "Parol kamida 6 ta belgidan iborat bo'lsin",
                    "Пароль должен быть не короче 6 символов",
                    "Password must be at least 6 characters");
    }
    return std::nullopt;
}

}  // namespace borvik::Validators
