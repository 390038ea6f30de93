/*
 * Runs one table of failures through isOfflineFailure and isTransientFailure and compares both
 * answers row by row. Each row holds a std::exception_ptr, so the app's own exceptions, a plain
 * std::runtime_error and a null pointer go in by the same path. In the table whatever is offline
 * is transient too, while a ServerException is transient without being offline.
 */
#include "core/errors/app_exception.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace borvik;

namespace {

// Sync calls a failure offline, a session restore falls back on the last
// confirmed session for a transient one; the two differ by the broken service.
TEST(FailureReach, offlineIsOutOfReachAndTransientAlsoABrokenService) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool offline;
        bool transient;
    };
    const Case cases[] = {
        {"no connection", std::make_exception_ptr(NetworkException()), true, true},
        {"time-out", std::make_exception_ptr(TimeoutException()), true, true},
        {"5xx", std::make_exception_ptr(ServerException(QStringLiteral("DOWN"))), false, true},
        {"401", std::make_exception_ptr(UnauthorizedException(QStringLiteral("TOKEN_EXPIRED"))), false, false},
        {"403", std::make_exception_ptr(ForbiddenException()), false, false},
        {"404", std::make_exception_ptr(NotFoundException()), false, false},
        {"429", std::make_exception_ptr(TooManyRequestsException()), false, false},
        {"422", std::make_exception_ptr(ValidationException()), false, false},
        {"cancelled", std::make_exception_ptr(UnknownException(std::nullopt, "cancelled")), false, false},
        {"ledger rule", std::make_exception_ptr(CustomerNotFoundException()), false, false},
        {"local failure", std::make_exception_ptr(std::runtime_error("disk I/O error")), false, false},
        {"no error", nullptr, false, false},
    };
    // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the streamed name
    // tells which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(isOfflineFailure(c.error), c.offline) << c.name;
        EXPECT_EQ(isTransientFailure(c.error), c.transient) << c.name;
    }
}

}  // namespace
