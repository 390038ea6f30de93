#pragma once

#include <exception>
#include <optional>
#include <utility>

namespace borvik {

// The state of an asynchronous holder: loading, a value, or an error. A holder
// that reloads or fails keeps the value it had before, so a screen can go on
// showing it (and the router can go on trusting a session) while it waits.
template <class T>
class AsyncValue {
public:
    static AsyncValue loading(std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.m_loading = true;
        v.m_value = std::move(previous);
        return v;
    }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.m_value = std::move(value);
        return v;
    }
    static AsyncValue failure(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.m_error = std::move(error);
        v.m_value = std::move(previous);
        return v;
    }

    bool isLoading() const { return m_loading; }
    bool hasError() const { return m_error != nullptr; }
    bool hasValue() const { return m_value.has_value(); }
    const std::optional<T>& value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }

    // The value, or the fallback while there is none (loading or failed without a value).
    T valueOr(T fallback) const { return m_value ? *m_value : std::move(fallback); }

private:
    AsyncValue() = default;
    bool m_loading = false;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

}  // namespace borvik
