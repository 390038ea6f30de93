#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

#include "core/utils/async_step.h"

using namespace borvik;

namespace {

// What thenOn's future ended as: a value, a failure's text, or a cancel.
template <class T>
QString outcomeOf(QFuture<T> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000)) return QStringLiteral("still running");
    try {
        if (future.isCanceled() && future.resultCount() == 0) {
            future.waitForFinished();
            return QStringLiteral("cancelled");
        }
        if constexpr (std::is_void_v<T>) {
            future.waitForFinished();
            return QStringLiteral("done");
        } else {
            return QStringLiteral("value %1").arg(future.result());
        }
    } catch (const std::exception& e) {
        return QStringLiteral("failed: %1").arg(QString::fromUtf8(e.what()));
    }
}

}  // namespace

// The race QFuture::then loses on Qt 6.4: the continuation is attached just as
// another thread marks the future finished. Each step must run exactly once;
// the bare QFuture::then crashes within some tens of thousands of rounds here.
TEST(AsyncStep, aStepAttachedWhileAnotherThreadFinishesRunsOnce) {
    QObject context;
    // One finisher for every round, handed each promise through `handed`; it
    // counts a round once finish() has returned, so the promise outlives it.
    std::atomic<QPromise<int>*> handed{nullptr};
    std::atomic<int> finishedRounds{0};
    std::atomic<bool> stop{false};
    std::thread finisher([&] {
        while (!stop.load()) {
            if (QPromise<int>* promise = handed.exchange(nullptr)) {
                promise->addResult(1);
                promise->finish();
                ++finishedRounds;
            }
        }
    });
    int wrongRounds = 0;
    for (int round = 0; round < 20000 && wrongRounds == 0; ++round) {
        QPromise<int> promise;
        promise.start();
        QFuture<int> future = promise.future();
        handed.store(&promise);
        while (!future.isFinished()) {
        }
        int watched = 0;
        int followed = 0;
        whenDone(future, &context, [&watched](QFuture<int>&) { ++watched; });
        QFuture<void> after = thenOn(future, &context, [&followed](int) { ++followed; });
        while (finishedRounds.load() != round + 1) {
        }
        QDeadlineTimer deadline(5000);
        while (!(after.isFinished() && watched > 0) && !deadline.hasExpired()) QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (watched != 1 || followed != 1) ++wrongRounds;
    }
    stop = true;
    finisher.join();
    EXPECT_EQ(wrongRounds, 0);
}

TEST(AsyncStep, thenOnPassesValuesFailuresAndCancelsAsQtDoes) {
    QObject context;
    const auto failing = [] {
        QPromise<int> p;
        p.start();
        p.setException(std::make_exception_ptr(std::runtime_error("disk full")));
        p.finish();
        return p.future();
    };
    const auto cancelled = [] {
        QPromise<int> p;
        p.start();
        p.future().cancel();
        p.finish();
        return p.future();
    };
    int stepsRun = 0;
    const auto double_ = [&stepsRun](int v) {
        ++stepsRun;
        return v * 2;
    };

    EXPECT_EQ(outcomeOf(thenOn(QtFuture::makeReadyFuture(21), &context, double_)), QStringLiteral("value 42"));
    EXPECT_EQ(outcomeOf(thenOn(failing(), &context, double_)), QStringLiteral("failed: disk full"));
    EXPECT_EQ(outcomeOf(thenOn(cancelled(), &context, double_)), QStringLiteral("cancelled"));
    EXPECT_EQ(stepsRun, 1);  // a failed or cancelled future skips a step that takes a value

    // A step that takes the future sees the failure itself, and what it throws fails what follows.
    EXPECT_EQ(outcomeOf(thenOn(failing(), &context,
                               [](QFuture<int> f) {
                                   try {
                                       return f.result();
                                   } catch (const std::exception&) {
                                       return -1;
                                   }
                               })),
              QStringLiteral("value -1"));
    EXPECT_EQ(outcomeOf(thenOn(QtFuture::makeReadyFuture(), &context, [] { throw std::runtime_error("refused"); })),
              QStringLiteral("failed: refused"));
}

TEST(AsyncStep, aStepWhoseContextIsGoneDoesNotRunAndItsFutureIsCancelled) {
    QPromise<int> promise;
    promise.start();
    bool ran = false;
    bool followerRan = false;
    QFuture<void> after;
    // A widget's children go in ~QWidget, before its QObject part is gone: a
    // follower bound to the same widget must not be called into it then.
    struct Sheet : QObject {
        ~Sheet() override {
            const QObjectList children = this->children();
            qDeleteAll(children);
        }
    };
    auto* sheet = new Sheet;
    after = thenOn(promise.future(), sheet, [&ran](int) { ran = true; });
    after.onCanceled(sheet, [&followerRan] { followerRan = true; });
    delete sheet;
    promise.addResult(1);
    promise.finish();
    EXPECT_EQ(outcomeOf(after), QStringLiteral("cancelled"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(followerRan);
}

// A pool step waiting for its future holds a thread: never one of the global
// pool, which Qt waits on for its own work (a raster fill on the UI thread).
// With that pool one thread wide, as on a one-core machine, its work must
// still run while the step waits.
TEST(AsyncStep, aPoolStepWaitingForItsFutureLeavesTheGlobalPoolFree) {
    QThreadPool* global = QThreadPool::globalInstance();
    const int width = global->maxThreadCount();
    global->setMaxThreadCount(1);
    QPromise<int> held;
    held.start();
    QFuture<int> after = thenOnPool(held.future(), [](int value) { return value + 1; });
    std::atomic<bool> ran = false;
    global->start([&ran] { ran = true; });
    const bool globalWorkRan = QTest::qWaitFor([&] { return ran.load(); }, 5000);
    held.addResult(1);
    held.finish();
    after.waitForFinished();
    global->waitForDone();
    global->setMaxThreadCount(width);
    EXPECT_TRUE(globalWorkRan);
    EXPECT_EQ(after.result(), 2);
}
