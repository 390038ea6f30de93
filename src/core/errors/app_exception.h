#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>

namespace borvik {

// Which message describes a failure; the key alone chooses the text.
enum class ErrorMessage {
    network,
    timeout,
    unauthorized,
    invalidCredentials,
    phoneExists,
    validation,
    tooManyRequests,
    server,
    unknown,
    customerPhoneExists,
    debtHasPayments,
    debtAmountLocked,
    debtAlreadyCancelled,
    customerNotFound,
    amountTooLarge,
    amountAboveLimit,
    badServiceAddress,
    ownerOnly,
};

// "ErrorMessage." followed by the value's name.
QString toString(ErrorMessage key);

// The one family of failures a user action can cause. Thrown and caught,
// never returned; a screen shows ErrorPresentation::describeError of it.
class AppException : public std::exception {
public:
    // The service's error code, when the failure came from the service.
    const std::optional<QString>& code() const { return m_code; }
    // The service's error details, or a short transport description.
    const nlohmann::json& details() const { return m_details; }

    virtual ErrorMessage messageKey() const = 0;
    const char* what() const noexcept override;

protected:
    explicit AppException(std::optional<QString> code = std::nullopt, nlohmann::json details = nullptr);

private:
    std::optional<QString> m_code;
    nlohmann::json m_details;
    mutable std::string m_what;
};

#define BORVIK_APP_EXCEPTION(Name)                                                              \
    class Name : public AppException {                                                          \
    public:                                                                                     \
        explicit Name(std::optional<QString> code = std::nullopt, nlohmann::json details = nullptr) \
            : AppException(std::move(code), std::move(details)) {}                              \
        ErrorMessage messageKey() const override;                                               \
    }

// Transport kinds, raised by the service client's error mapper.
BORVIK_APP_EXCEPTION(NetworkException);          // no connection, bad certificate
BORVIK_APP_EXCEPTION(TimeoutException);          // connect, send or receive time-out
BORVIK_APP_EXCEPTION(UnauthorizedException);     // 401
BORVIK_APP_EXCEPTION(ForbiddenException);        // 403
BORVIK_APP_EXCEPTION(NotFoundException);         // 404
BORVIK_APP_EXCEPTION(TooManyRequestsException);  // 429
BORVIK_APP_EXCEPTION(ServerException);           // 500 and above
// Anything else; in the ledger, a row missing where an operation needs it.
BORVIK_APP_EXCEPTION(UnknownException);
// No request went out: the service address is not a URL, or is plain http to
// another machine. Not a connection failure: the address is what to fix.
BORVIK_APP_EXCEPTION(BadServiceAddressException);

// Ledger rules; they carry neither code nor details.
BORVIK_APP_EXCEPTION(CustomerPhoneExistsException);
BORVIK_APP_EXCEPTION(DebtHasPaymentsException);
BORVIK_APP_EXCEPTION(DebtAmountLockedException);
BORVIK_APP_EXCEPTION(DebtAlreadyCancelledException);
BORVIK_APP_EXCEPTION(CustomerNotFoundException);
// An amount, or a customer's totals after a write, beyond what 64 bits hold.
BORVIK_APP_EXCEPTION(AmountTooLargeException);
// An amount or quantity beyond the bound the shop's service keeps
// (core/utils/column_bounds.h).
BORVIK_APP_EXCEPTION(AmountAboveLimitException);

#undef BORVIK_APP_EXCEPTION

// 409 or 422, with the field errors in the order the service gave them.
class ValidationException : public AppException {
public:
    using FieldErrors = QList<QPair<QString, QString>>;

    explicit ValidationException(std::optional<QString> code = std::nullopt, nlohmann::json details = nullptr,
                                 FieldErrors fieldErrors = {})
        : AppException(std::move(code), std::move(details)), m_fieldErrors(std::move(fieldErrors)) {}

    const FieldErrors& fieldErrors() const { return m_fieldErrors; }
    ErrorMessage messageKey() const override;

private:
    FieldErrors m_fieldErrors;
};

// Two readings of one classification of a failed request. They differ on
// purpose, by the service's own failures (5xx, ServerException), which answer
// but judge nothing:
// - offline: the service was out of reach (no connection, no answer in time).
//   Sync shows "offline" only for these: with a broken service the device is
//   online, and the user sees a sync error with its reason instead.
// - transient: out of reach, broken, or never sent (an unusable service
//   address). Restoring a session falls back on the last confirmed one for
//   these, since none says the user was refused; any answer (401, 403,
//   429...) is the service's word and is not overridden.
// Anything else, and no error at all, is neither.
bool isOfflineFailure(const std::exception_ptr& error);
bool isTransientFailure(const std::exception_ptr& error);

}  // namespace borvik
