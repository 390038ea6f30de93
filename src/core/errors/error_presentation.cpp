/*
 * Turns a caught failure into one line of text in the given language. Both describeError()
 * overloads lead to the same path: a pointer is rethrown to reach its std::exception, a
 * QUnhandledException is opened to reach its cause, and an AppException supplies a key that
 * messageText() looks up. Validation errors can show the service's own words instead.
 */
#include "core/errors/error_presentation.h"
#include "core/errors/record_not_found.h"

#include "l10n/texts/errors_texts.h"

#include <QException>

namespace borvik {

QString ErrorPresentation::unexpectedText(L10nKind kind) {
    return texts::errors::unexpected.in(kind);
}

QString ErrorPresentation::messageText(ErrorMessage key, L10nKind kind) {
    switch (key) {
    case ErrorMessage::network:
        return texts::errors::network.in(kind);
    case ErrorMessage::timeout:
        return texts::errors::timeout.in(kind);
    case ErrorMessage::unauthorized:
        return texts::errors::unauthorized.in(kind);
    case ErrorMessage::invalidCredentials:
        return texts::errors::invalidCredentials.in(kind);
    case ErrorMessage::phoneExists:
        return texts::errors::phoneExists.in(kind);
    case ErrorMessage::tooManyRequests:
        return texts::errors::tooManyRequests.in(kind);
    case ErrorMessage::server:
        return texts::errors::server.in(kind);
    case ErrorMessage::customerPhoneExists:
        return texts::errors::customerPhoneExists.in(kind);
    case ErrorMessage::debtHasPayments:
        return texts::errors::debtHasPayments.in(kind);
    case ErrorMessage::debtAmountLocked:
        return texts::errors::debtAmountLocked.in(kind);
    case ErrorMessage::debtAlreadyCancelled:
        return texts::errors::debtAlreadyCancelled.in(kind);
    case ErrorMessage::customerNotFound:
        return texts::errors::customerNotFound.in(kind);
    case ErrorMessage::amountTooLarge:
        return texts::errors::amountTooLarge.in(kind);
    case ErrorMessage::amountAboveLimit:
        return texts::errors::amountAboveLimit.in(kind);
    case ErrorMessage::badServiceAddress:
        return texts::errors::badServiceAddress.in(kind);
    case ErrorMessage::ownerOnly:
        return texts::errors::ownerOnly.in(kind);
    // These two have no fixed text of their own; leaving the switch also covers a value outside
    // the enum.
    case ErrorMessage::validation:
    case ErrorMessage::unknown:
        break;
    }
    return unexpectedText(kind);
}

QString ErrorPresentation::validationText(const ValidationException& error, L10nKind kind) {
    if (!error.fieldErrors().isEmpty()) {
        // The pair's second part is shown and its first is left out. It may be empty, which
        // describeError() checks for.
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
        // Must be tested before the key: this type's key is unknown, which would give the
        // unexpected-error text.
        if (dynamic_cast<const RecordNotFoundException*>(app)) return texts::errors::recordNotFound.in(kind);
        const ErrorMessage key = app->messageKey();
        // A ValidationException for a taken phone number has the key phoneExists, so it skips this
        // branch and gets the fixed text even when field errors came with it.
        if (key == ErrorMessage::validation) {
            if (const auto* validation = dynamic_cast<const ValidationException*>(app)) {
                const QString text = validationText(*validation, kind);
                return text.isEmpty() ? unexpectedText(kind) : text;
            }
        }
        return messageText(key, kind);
    } catch (...) {
        // A plain literal, since the failure may have come from the text lookup itself.
        return QStringLiteral("An unexpected error occurred.");
    }
}

QString ErrorPresentation::describeError(const std::exception_ptr& error, L10nKind kind) noexcept {
    try {
        // A null pointer falls through to the unexpected-error text below, as does a thrown value
        // that is no std::exception.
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
