#pragma once

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

#include "core/utils/async_step.h"

namespace borvik::testing {

/// Spins the UI event loop until a request's future is done (its reply is
/// delivered there), then gives its value or rethrows its failure.
template <class T>
T awaitReply(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 15000));
    return takeResult(future);
}

} // namespace borvik::testing
