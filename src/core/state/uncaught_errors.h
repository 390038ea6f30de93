#pragma once

#include "core/errors/client_error_reporter.h"

#include <QString>

#include <exception>
#include <type_traits>
#include <utility>

namespace borvik {

// Slots, event handlers, timer callbacks and continuations catch everything at
// their boundary and hand it to ErrorHooks::reportUncaught (start-up routes that
// to the error reporter and the error snackbar). `context` names the place for
// the report's stack line, so the same failure in two places is told apart.
void reportUncaughtAt(std::exception_ptr error, const QString& context) noexcept;

template <class F>
void runGuarded(const QString& context, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (...) {
        reportUncaughtAt(std::current_exception(), context);
    }
}

// Wraps a callable for use as a slot or continuation. The arguments are passed
// on when it takes them (a signal's arguments may be more than a slot needs).
template <class F>
auto guarded(QString context, F fn) {
    return [context = std::move(context), fn = std::move(fn)](auto&&... args) mutable noexcept {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>) {
                fn(std::forward<decltype(args)>(args)...);
            } else {
                fn();
            }
        } catch (...) {
            reportUncaughtAt(std::current_exception(), context);
        }
    };
}

}  // namespace borvik
