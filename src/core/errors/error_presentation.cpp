#include "core/errors/error_presentation.h"

#include <QException>

namespace borvik {

namespace {

QString pick(L10nKind kind, const char* uz, const char* ru, const char* en) {
    switch (kind) {
    case L10nKind::uz: return QString::fromUtf8(uz);
    case L10nKind::ru: return QString::fromUtf8(ru);
    case L10nKind::en: break;
    }
    return QString::fromUtf8(en);
}

}  // namespace

QString ErrorPresentation::unexpectedText(L10nKind kind) {
    return pick(kind, "Kutilmagan xatolik yuz berdi.", "Непредвиденная ошибка.", "An unexpected error occurred.");
}

QString ErrorPresentation::messageText(ErrorMessage key, L10nKind kind) {
    switch (key) {
    case ErrorMessage::network:
        return pick(kind, "Internetga ulanib bo'lmadi. Aloqani tekshiring.",
                    "Нет подключения к интернету. Проверьте связь.",
                    "Couldn't connect to the internet. Check your connection.");
    case ErrorMessage::timeout:
        return pick(kind, "Server javob bermadi. Keyinroq urinib ko'ring.", "Сервер не ответил. Попробуйте позже.",
                    "The server didn't respond. Try again later.");
    case ErrorMessage::unauthorized:
        return pick(kind, "Sessiya tugadi. Qaytadan kiring.", "Сессия истекла. Войдите заново.",
                    "Your session has expired. Please log in again.");
    case ErrorMessage::invalidCredentials:
        return pick(kind, "Telefon raqam yoki parol noto'g'ri.", "Неверный номер телефона или пароль.",
                    "Wrong phone number or password.");
    case ErrorMessage::phoneExists:
        return pick(kind, "Bu telefon raqam allaqachon ro'yxatdan o'tgan.", "Этот номер уже зарегистрирован.",
                    "This phone number is already registered.");
    case ErrorMessage::tooManyRequests:
        return pick(kind, "Juda ko'p urinish. Bir daqiqa kutib, qaytadan urining.",
                    "Слишком много попыток. Подождите минуту и попробуйте снова.",
                    "Too many attempts. Wait a minute and try again.");
    case ErrorMessage::server:
        return pick(kind, "Serverda xatolik yuz berdi.", "Ошибка на сервере.", "A server error occurred.");
    case ErrorMessage::customerPhoneExists:
        return pick(kind, "Bu telefon raqamli mijoz allaqachon bor.", "Клиент с этим номером уже есть.",
                    "A customer with this phone number already exists.");
    case ErrorMessage::debtHasPayments:
        return pick(kind, "Bu qemdoga to'lov biriktirilgan \u2014 bekor qilib bo'lmaydi.",
                    "К этому долгу привязан платёж \u2014 отменить нельзя.",
                    "A payment is linked to this credit \u2014 it can't be cancelled.");
    case ErrorMessage::debtAmountLocked:
        return pick(kind, "To'lov biriktirilgan qemdoning summasini o'zgartirib bo'lmaydi.",
                    "Нельзя изменить сумму долга, к которому привязан платёж.",
                    "You can't change the amount of a credit that has payments linked to it.");
    case ErrorMessage::debtAlreadyCancelled:
        return pick(kind, "Qemdo allaqachon bekor qilingan.", "Долг уже отменён.",
                    "This credit has already been cancelled.");
    case ErrorMessage::customerNotFound:
        return pick(kind, "Mijoz topilmadi.", "Клиент не найден.", "Customer not found.");
    case ErrorMessage::amountTooLarge:
        return pick(kind, "Summa juda katta: mijoz hisobi buncha summani sig'dira olmaydi.",
                    "Слишком большая сумма: счёт клиента не может её вместить.",
                    "The amount is too large for this customer's account.");
    case ErrorMessage::validation:
    case ErrorMessage::unknown:
        break;
    }
    return unexpectedText(kind);
}

QString ErrorPresentation::validationText(const ValidationException& error, L10nKind kind) {
    if (!error.fieldErrors().isEmpty()) {
        return error.fieldErrors().first().second;
    }
    return unexpectedText(kind);
}

QString ErrorPresentation::describeError(const std::exception& error, L10nKind kind) noexcept {
    try {
        const auto* app = dynamic_cast<const AppException*>(&error);
        if (!app) {
            if (const auto* wrapped = dynamic_cast<const QUnhandledException*>(&error);
                wrapped && wrapped->exception()) {
                return describeError(wrapped->exception(), kind);
            }
            return unexpectedText(kind);
        }
        const ErrorMessage key = app->messageKey();
        if (key == ErrorMessage::validation) {
            if (const auto* validation = dynamic_cast<const ValidationException*>(app)) {
                const QString text = validationText(*validation, kind);
                return text.isEmpty() ? unexpectedText(kind) : text;
            }
        }
        return messageText(key, kind);
    } catch (...) {
        return QStringLiteral("An unexpected error occurred.");
    }
}

QString ErrorPresentation::describeError(const std::exception_ptr& error, L10nKind kind) noexcept {
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& e) {
        return describeError(e, kind);
    } catch (...) {
    }
    try {
        return unexpectedText(kind);
    } catch (...) {
        return QString();
    }
}

}  // namespace borvik
