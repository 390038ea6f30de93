#include "background_task.h"

#include <atomic>
#include <chrono>
#include <future>
#include <semaphore>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using namespace std::chrono_literals;

// The work waits for the caller's go, so it can only finish when it runs
// beside the caller; run in line, it would give up waiting and say so.
TEST(BackgroundTaskTest, theWorkRunsBesideTheCallerAndHasEndedWhenWaitReturns) {
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::atomic<bool> ranBeside = false;
    std::atomic<bool> ended = false;
    std::thread::id workThread;
    {
        BackgroundTask task([&] {
            workThread = std::this_thread::get_id();
            ranBeside = started.wait_for(30s) == std::future_status::ready;
            ended = true;
        });
        go.set_value();
        task.wait();
        EXPECT_TRUE(ended);
        task.wait();  // a second wait returns at once
    }
    EXPECT_TRUE(ranBeside);
    EXPECT_NE(workThread, std::this_thread::get_id());
}

TEST(BackgroundTaskTest, leavingTheScopeWithoutWaitingStillWaitsForTheWork) {
    std::promise<void> go;
    std::shared_future<void> started = go.get_future().share();
    std::atomic<bool> ended = false;
    {
        BackgroundTask task([&] {
            started.wait_for(30s);
            // Still busy when the scope ends: a task that let go of its thread
            // there would be caught here.
            std::this_thread::sleep_for(20ms);
            ended = true;
        });
        go.set_value();
    }
    EXPECT_TRUE(ended);
}

// The thread's own end (thread-local destructors, such as the caches a font
// database fills) is not part of the work: wait() must not sit through it.
TEST(BackgroundTaskTest, waitReturnsWhenTheWorkEndsNotWhenItsThreadDoes) {
    struct HeldTeardown {
        std::binary_semaphore* release = nullptr;
        std::atomic<bool>* done = nullptr;
        ~HeldTeardown() {
            if (release) {
                release->try_acquire_for(10s);  // a bound, so a wrong wait() fails instead of hanging
                *done = true;
            }
        }
    };
    std::binary_semaphore release(0);
    std::atomic<bool> teardownDone = false;
    {
        BackgroundTask task([&] {
            // Made, and so destroyed, on the task's thread only.
            static thread_local HeldTeardown teardown;
            teardown.release = &release;
            teardown.done = &teardownDone;
        });
        task.wait();
        EXPECT_FALSE(teardownDone);
        release.release();
    }
    EXPECT_TRUE(teardownDone);  // the scope's end still joins the thread
}

// An exception leaving a thread's function ends the whole process.
TEST(BackgroundTaskTest, aFailingWorkEndsQuietlyOnItsOwnThread) {
    std::atomic<int> ran = 0;
    {
        BackgroundTask standardFailure([&] {
            ++ran;
            throw std::runtime_error("no font configuration");
        });
        BackgroundTask otherFailure([&] {
            ++ran;
            throw 42;
        });
        standardFailure.wait();
    }
    EXPECT_EQ(ran, 2);
}

} // namespace
} // namespace borvik
