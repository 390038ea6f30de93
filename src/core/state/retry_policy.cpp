/*
 * Decides whether a failed build is tried again and after what wait, rethrowing the stored
 * exception to learn its type.
 */
#include "core/state/retry_policy.h"

#include <algorithm>

namespace borvik::RetryPolicy {

bool isRetryable(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        std::rethrow_exception(error);
    } catch (const DependencyFailure&) {
        return false;
    } catch (const std::logic_error&) {
        return false;
    } catch (const std::bad_cast&) {
        return false;
    } catch (...) {
        return true;
    }
}

std::optional<int> delayBeforeRetry(int retryIndex, const std::exception_ptr& error) {
    if (retryIndex < 0 || retryIndex >= maxRetries || !isRetryable(error)) {
        return std::nullopt;
    }
    // 200 << 5 already exceeds the cap; clamp the shift so it never overflows.
    const int shift = std::min(retryIndex, 6);
    // Index 0 gives 200 ms, 3 gives 1600 and 5 gives 6400; from 6 on the shift yields 12800, cut
    // to 6400.
    return std::min(firstDelayMs << shift, maxDelayMs);
}

}  // namespace borvik::RetryPolicy
