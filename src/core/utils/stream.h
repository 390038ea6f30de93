#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace borvik {

// What a subscriber of a stream is told: each value, each error (the stream
// goes on after an error), and the end.
template <class T>
struct Listener {
    std::function<void(const T&)> onData;
    std::function<void(std::exception_ptr)> onError;
    std::function<void()> onDone;
};

// Owns one subscription; cancels it when destroyed or when cancel() is called.
// Move-only, so a screen that drops its subscription stops the stream.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : m_cancel(std::exchange(other.m_cancel, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            m_cancel = std::exchange(other.m_cancel, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(m_cancel, {})) {
            c();
        }
    }
    bool active() const { return bool(m_cancel); }

private:
    std::function<void()> m_cancel;
};

// A stream of values delivered on the UI thread: watched queries and what is
// made of them. Listening starts it; the returned Subscription stops it.
template <class T>
class Stream {
public:
    using ListenFn = std::function<Subscription(Listener<T>)>;

    Stream() = default;
    explicit Stream(ListenFn listen) : m_listen(std::move(listen)) {}

    Subscription listen(Listener<T> listener) const {
        return m_listen ? m_listen(std::move(listener)) : Subscription();
    }
    explicit operator bool() const { return bool(m_listen); }

private:
    ListenFn m_listen;
};

}  // namespace borvik
