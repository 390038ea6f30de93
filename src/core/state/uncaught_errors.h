#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace borvik {

// The one place where errors that nothing else handled end up: slots, event
// handlers, timer callbacks and future continuations catch everything at their
// boundary and pass it here. Start-up routes it to the client error reporter
// and the error snackbar; until then (and in tests) it only prints a warning.
using UncaughtErrorHandler = std::function<void(std::exception_ptr, const QString& context)>;

void setUncaughtErrorHandler(UncaughtErrorHandler handler);
void reportUncaught(std::exception_ptr error, const QString& context) noexcept;

// "TypeName: what()" for std::exception, "unknown error" for anything else.
QString describeException(const std::exception_ptr& error);

// Runs `fn` and hands anything it throws to reportUncaught, so the caller (a
// slot, a lambda connected to a signal, a continuation) never lets it escape.
template <class F>
void runGuarded(const QString& context, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
    } catch (...) {
        reportUncaught(std::current_exception(), context);
    }
}

// Wraps a callable for use as a slot or continuation. The arguments are passed on.
template <class F>
auto guarded(QString context, F fn) {
    return [context = std::move(context), fn = std::move(fn)](auto&&... args) mutable noexcept {
        try {
            fn(std::forward<decltype(args)>(args)...);
        } catch (...) {
            reportUncaught(std::current_exception(), context);
        }
    };
}

}  // namespace borvik
