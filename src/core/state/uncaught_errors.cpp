#include "core/state/uncaught_errors.h"

namespace borvik {

void reportUncaughtAt(std::exception_ptr error, const QString& context) noexcept {
    try {
        ErrorHooks::reportUncaught(std::move(error), QStringLiteral("at ") + context);
    } catch (...) {
        // The reporter itself failed; there is nowhere left to report it.
    }
}

}  // namespace borvik
