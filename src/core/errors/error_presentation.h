#pragma once

#include "core/errors/app_exception.h"
#include "l10n/l10n_kind.h"

#include <exception>

namespace borvik {

// Puts any failure into one line in the user's language. Screens pass the
// kind of their active catalogue (AppL10n); never throws, never empty.
//
// @code
//   onFailedOn(future, this, [this](const std::exception& e) {
//       AppSnackbar::error(this, ErrorPresentation::describeError(e, l10n.kind()));
//   });
// @endcode
class ErrorPresentation {
public:
    static QString describeError(const std::exception& error, L10nKind kind) noexcept;
    // Also unwraps a QUnhandledException that a QFuture put around the cause.
    static QString describeError(const std::exception_ptr& error, L10nKind kind) noexcept;

    // The text of one key; validation and unknown give the unexpected-error text.
    static QString messageText(ErrorMessage key, L10nKind kind);
    static QString unexpectedText(L10nKind kind);
    // The validation case: the service's first field error, as it wrote it.
    static QString validationText(const ValidationException& error, L10nKind kind);
};

}  // namespace borvik
