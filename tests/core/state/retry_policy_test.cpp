/*
 * Pins down which failures are tried again and how long each wait is. The policy is a pure
 * question: given the number of the retry, counted from 0, and the error, it answers with
 * milliseconds or with nothing for giving up.
 */
#include "core/state/retry_policy.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

TEST(RetryPolicyTest, waitsDoubleFrom200MsUpTo6400MsForTenRetries) {
    const auto error = std::make_exception_ptr(std::runtime_error("offline"));
    const struct {
        int index;
        std::optional<int> delay;
    } cases[] = {{0, 200},  {1, 400},  {2, 800},  {3, 1600}, {4, 3200},        {5, 6400},
                 {6, 6400}, {9, 6400}, {10, std::nullopt},   {11, std::nullopt}, {-1, std::nullopt}};
    int total = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(RetryPolicy::delayBeforeRetry(c.index, error), c.delay) << c.index;
    }
    for (int i = 0; i < RetryPolicy::maxRetries; ++i) {
        total += *RetryPolicy::delayBeforeRetry(i, error);
    }
    // 200 + 400 + 800 + 1600 + 3200 is 6200, and five waits of 6400 add 32000.
    EXPECT_EQ(total, 38200);
}

TEST(RetryPolicyTest, programmingFaultsAndFailedDependenciesAreNotRetried) {
    EXPECT_FALSE(RetryPolicy::delayBeforeRetry(0, std::make_exception_ptr(std::logic_error("cycle"))));
    EXPECT_FALSE(RetryPolicy::delayBeforeRetry(0, std::make_exception_ptr(std::out_of_range("index"))));
    EXPECT_FALSE(RetryPolicy::delayBeforeRetry(
        0, std::make_exception_ptr(DependencyFailure("db failed", nullptr))));
    // A thrown value that is no std::exception is still retried; no error at all is not.
    EXPECT_TRUE(RetryPolicy::delayBeforeRetry(0, std::make_exception_ptr(42)));
    EXPECT_FALSE(RetryPolicy::delayBeforeRetry(0, nullptr));
}

}  // namespace
}  // namespace borvik
