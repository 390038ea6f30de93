#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace borvik {

// Raised by a holder whose build read another holder that is in error. The
// failing holder retries by itself; the dependent is rebuilt when it recovers,
// so retrying the dependent as well would only multiply the attempts.
class DependencyFailure : public std::runtime_error {
public:
    DependencyFailure(const std::string& what, std::exception_ptr cause)
        : std::runtime_error(what), m_cause(std::move(cause)) {}
    std::exception_ptr cause() const { return m_cause; }

private:
    std::exception_ptr m_cause;
};

namespace RetryPolicy {

inline constexpr int maxRetries = 10;
inline constexpr int firstDelayMs = 200;
inline constexpr int maxDelayMs = 6400;

// Programming faults (std::logic_error and its kind: a cycle between holders, a
// bad cast, an index out of range) fail the same way every time; they are not retried.
bool isRetryable(const std::exception_ptr& error);

// The wait before retry number `retryIndex` (counting from 0), or none when no
// further retry is made: 200 ms doubled per retry, at most 6400 ms, ten retries.
std::optional<int> delayBeforeRetry(int retryIndex, const std::exception_ptr& error);

}  // namespace RetryPolicy

// Runs a callback after a delay. The root container retries failed builds
// through it; tests pass a scheduler they fire by hand, so no test waits.
class RetryScheduler {
public:
    virtual ~RetryScheduler() = default;
    virtual void schedule(int delayMs, std::function<void()> callback) = 0;
};

}  // namespace borvik
