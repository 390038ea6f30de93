/*
 * Maps a thrown failure to the key of its user message and sorts failed requests by whether the
 * service was reached. An exception's type picks the key through messageKey(); the unauthorized,
 * forbidden and validation types also look at the service's code. what() joins that key's name and
 * the code into one text. reachOf() recovers the type from an exception_ptr, and both failure
 * predicates read its answer, so they share one classification.
 */
#include "core/errors/app_exception.h"

namespace borvik {

QString toString(ErrorMessage key) {
    // The switch has no default, so a compiler can point out a key added to the enum but not here;
    // a value outside the enum keeps this name.
    const char* name = "unknown";
    switch (key) {
    case ErrorMessage::network: name = "network"; break;
    case ErrorMessage::timeout: name = "timeout"; break;
    case ErrorMessage::unauthorized: name = "unauthorized"; break;
    case ErrorMessage::invalidCredentials: name = "invalidCredentials"; break;
    case ErrorMessage::phoneExists: name = "phoneExists"; break;
    case ErrorMessage::validation: name = "validation"; break;
    case ErrorMessage::tooManyRequests: name = "tooManyRequests"; break;
    case ErrorMessage::server: name = "server"; break;
    case ErrorMessage::unknown: name = "unknown"; break;
    case ErrorMessage::customerPhoneExists: name = "customerPhoneExists"; break;
    case ErrorMessage::debtHasPayments: name = "debtHasPayments"; break;
    case ErrorMessage::debtAmountLocked: name = "debtAmountLocked"; break;
    case ErrorMessage::debtAlreadyCancelled: name = "debtAlreadyCancelled"; break;
    case ErrorMessage::customerNotFound: name = "customerNotFound"; break;
    case ErrorMessage::amountTooLarge: name = "amountTooLarge"; break;
    case ErrorMessage::amountAboveLimit: name = "amountAboveLimit"; break;
    case ErrorMessage::badServiceAddress: name = "badServiceAddress"; break;
    case ErrorMessage::ownerOnly: name = "ownerOnly"; break;
    }
    return QStringLiteral("ErrorMessage.") + QLatin1String(name);
}

AppException::AppException(std::optional<QString> code, nlohmann::json details)
    : m_code(std::move(code)), m_details(std::move(details)) {}

const char* AppException::what() const noexcept {
    // Built on first use, since messageKey() is pure virtual in this class and cannot be called
    // from its constructor. The text is kept in the object, so the returned pointer lives as long
    // as the exception. A ForbiddenException with code OWNER_ONLY reads "ErrorMessage.ownerOnly
    // (OWNER_ONLY)".
    if (m_what.empty()) {
        try {
            m_what = toString(messageKey()).toStdString();
            if (m_code) {
                m_what += " (" + m_code->toStdString() + ")";
            }
        } catch (...) {
            // what() is noexcept, so a failed allocation would otherwise end the program.
            return "AppException";
        }
    }
    return m_what.c_str();
}

ErrorMessage NetworkException::messageKey() const { return ErrorMessage::network; }
ErrorMessage TimeoutException::messageKey() const { return ErrorMessage::timeout; }
ErrorMessage UnauthorizedException::messageKey() const {
    // An absent code compares unequal to a string, so a 401 without one gives unauthorized.
    return code() == QStringLiteral("INVALID_CREDENTIALS") ? ErrorMessage::invalidCredentials
                                                          : ErrorMessage::unauthorized;
}
// The service refuses a seller an owner's call with "OWNER_ONLY": saying the
// session expired would send them to sign in again for nothing.
ErrorMessage ForbiddenException::messageKey() const {
    return code() == QStringLiteral("OWNER_ONLY") ? ErrorMessage::ownerOnly : ErrorMessage::unauthorized;
}
// Shares the server text but is no ServerException, so reachOf() counts it as answered.
ErrorMessage NotFoundException::messageKey() const { return ErrorMessage::server; }
ErrorMessage TooManyRequestsException::messageKey() const { return ErrorMessage::tooManyRequests; }
ErrorMessage ServerException::messageKey() const { return ErrorMessage::server; }
ErrorMessage UnknownException::messageKey() const { return ErrorMessage::unknown; }
ErrorMessage CustomerPhoneExistsException::messageKey() const { return ErrorMessage::customerPhoneExists; }
ErrorMessage DebtHasPaymentsException::messageKey() const { return ErrorMessage::debtHasPayments; }
ErrorMessage DebtAmountLockedException::messageKey() const { return ErrorMessage::debtAmountLocked; }
ErrorMessage DebtAlreadyCancelledException::messageKey() const { return ErrorMessage::debtAlreadyCancelled; }
ErrorMessage CustomerNotFoundException::messageKey() const { return ErrorMessage::customerNotFound; }
ErrorMessage AmountTooLargeException::messageKey() const { return ErrorMessage::amountTooLarge; }
ErrorMessage AmountAboveLimitException::messageKey() const { return ErrorMessage::amountAboveLimit; }
ErrorMessage BadServiceAddressException::messageKey() const { return ErrorMessage::badServiceAddress; }

namespace {

enum class Reach { outOfReach, broken, notSent, answered };

Reach reachOf(const std::exception_ptr& error) {
    // rethrow_exception() must not be given a null pointer, and no error counts as answered.
    if (!error) return Reach::answered;
    try {
        std::rethrow_exception(error);
    } catch (const NetworkException&) {
        return Reach::outOfReach;
    } catch (const TimeoutException&) {
        return Reach::outOfReach;
    } catch (const ServerException&) {
        return Reach::broken;
    } catch (const BadServiceAddressException&) {
        return Reach::notSent;
    } catch (...) {
        // Refusals such as 401 or 429 end here, as do exceptions outside AppException.
        return Reach::answered;
    }
}

}  // namespace

bool isOfflineFailure(const std::exception_ptr& error) { return reachOf(error) == Reach::outOfReach; }
bool isTransientFailure(const std::exception_ptr& error) { return reachOf(error) != Reach::answered; }

ErrorMessage ValidationException::messageKey() const {
    // Both codes give phoneExists, not customerPhoneExists, which belongs to the ledger's own
    // exception.
    if (code() == QStringLiteral("PHONE_ALREADY_EXISTS") || code() == QStringLiteral("CUSTOMER_PHONE_EXISTS")) {
        return ErrorMessage::phoneExists;
    }
    return ErrorMessage::validation;
}

}  // namespace borvik
