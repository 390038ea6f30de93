/*
 * Tests how a ProviderContainer builds, keeps, invalidates and retries the values that providers
 * describe. Reading a provider runs its builder, and a watch() inside that builder ties the two
 * together, so invalidating one value also reaches those built from it. The first tests use plain
 * values and count builds and disposals; later ones add controllers, futures, streams and
 * families. Time and results are in the test's hands: a ManualScheduler holds the retries and a
 * Loader holds the promises, so a step happens only when the test fires or settles it.
 */
#include "core/state/provider.h"
#include "core/state/provider_family.h"
#include "core/state/state_test_support.h"
#include "core/state/uncaught_errors.h"

#include <QPromise>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace borvik {
namespace {

using testing::drainEvents;
using testing::ManualScheduler;

// Kept in globals because the providers below are globals too, with builders that capture nothing.
// The fixture resets them, or counts would leak from one test into the next.
struct Counter {
    int builds = 0;
    int disposals = 0;
};

// A small chain: base <- middle <- top, plus a holder that watches nothing.
Counter baseCount, middleCount, topCount;

// The value tells which build it came from: 10 for the first, 20 for the second. With one added at
// each step above it, top is 12 at first and 22 after base was built again.
const Provider<int> baseProvider("base", [](Ref& ref) {
    ++baseCount.builds;
    ref.onDispose([] { ++baseCount.disposals; });
    return std::make_shared<int>(baseCount.builds * 10);
});
const Provider<int> middleProvider("middle", [](Ref& ref) {
    ++middleCount.builds;
    ref.onDispose([] { ++middleCount.disposals; });
    // watch() both reads the value and records the dependency; this link is what carries an
    // invalidation of base up to middle and top.
    return std::make_shared<int>(*ref.watch(baseProvider) + 1);
});
const Provider<int> topProvider("top", [](Ref& ref) {
    ++topCount.builds;
    ref.onDispose([] { ++topCount.disposals; });
    return std::make_shared<int>(*ref.watch(middleProvider) + 1);
});

class ProviderContainerTest : public ::testing::Test {
protected:
    void SetUp() override { baseCount = middleCount = topCount = {}; }
};

TEST_F(ProviderContainerTest, makesEachValueOnceOnFirstRead) {
    ProviderContainer container;
    EXPECT_FALSE(container.isBuilt(topProvider));
    EXPECT_EQ(*container.read(topProvider), 12);
    EXPECT_EQ(*container.read(topProvider), 12);
    EXPECT_EQ(*container.read(middleProvider), 11);
    EXPECT_EQ(baseCount.builds, 1);
    EXPECT_EQ(middleCount.builds, 1);
    EXPECT_EQ(topCount.builds, 1);
}

TEST_F(ProviderContainerTest, invalidatingDisposesDependentsAndRebuildsThemOnNextRead) {
    ProviderContainer container;
    container.read(topProvider);
    // The three disposals happen during this call, but the new builds wait for a read.
    container.invalidate(baseProvider);
    EXPECT_EQ(baseCount.disposals, 1);
    EXPECT_EQ(middleCount.disposals, 1);
    EXPECT_EQ(topCount.disposals, 1);
    EXPECT_FALSE(container.isBuilt(middleProvider));
    EXPECT_EQ(*container.read(topProvider), 22);
    EXPECT_EQ(baseCount.builds, 2);
}

TEST_F(ProviderContainerTest, invalidatingADependentLeavesWhatItWatchedAlone) {
    ProviderContainer container;
    container.read(topProvider);
    // Invalidation travels only from a watched value to its watchers, so base and middle keep
    // their first build.
    container.invalidate(topProvider);
    EXPECT_EQ(baseCount.disposals, 0);
    EXPECT_EQ(middleCount.disposals, 0);
    container.read(topProvider);
    EXPECT_EQ(baseCount.builds, 1);
    EXPECT_EQ(topCount.builds, 2);
}

// Cleanup runs from the outside in, so a dependent's onDispose still runs before the value it was
// built on is disposed.
TEST_F(ProviderContainerTest, dependentsAreDisposedBeforeTheValueTheyUse) {
    std::vector<std::string> order;
    const Provider<int> inner("inner", [&](Ref& ref) {
        ref.onDispose([&] { order.push_back("inner"); });
        return std::make_shared<int>(1);
    });
    const Provider<int> outer("outer", [&](Ref& ref) {
        ref.onDispose([&] { order.push_back("outer"); });
        return std::make_shared<int>(*ref.watch(inner));
    });
    ProviderContainer container;
    container.read(outer);
    container.invalidate(inner);
    EXPECT_EQ(order, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(ProviderContainerTest, overridesReplaceTheBuildInThatContainerOnly) {
    // The chain above the override is still built in the normal way: 100 + 1 + 1.
    ProviderContainer overridden({overrideWithValue(baseProvider, std::make_shared<int>(100))});
    ProviderContainer plain;
    EXPECT_EQ(*overridden.read(topProvider), 102);
    EXPECT_EQ(*plain.read(topProvider), 12);
}

TEST_F(ProviderContainerTest, listenersHearInvalidationOfWhatTheirHolderWatches) {
    ProviderContainer container;
    QObject screen;
    int heard = 0;
    container.read(topProvider);
    // The listener sits on top while base is invalidated, so the call has to travel through
    // middle. It arrives once, not once per link.
    container.listen(topProvider, &screen, [&] { ++heard; });
    container.invalidate(baseProvider);
    EXPECT_EQ(heard, 1);
}

TEST_F(ProviderContainerTest, listenerStopsWithItsContext) {
    ProviderContainer container;
    int heard = 0;
    {
        QObject screen;
        // The screen dies at the end of this block, before the provider is even read, and its
        // listener goes with it.
        container.listen(baseProvider, &screen, [&] { ++heard; });
    }
    container.read(baseProvider);
    container.invalidate(baseProvider);
    EXPECT_EQ(heard, 0);
}

TEST_F(ProviderContainerTest, aThrowingListenerIsReportedAndTheOthersStillRun) {
    std::vector<QString> reported;
    // The second argument is text about where the error arose; the test expects the provider's
    // name in it. Returning true tells the hook that the error was dealt with.
    ErrorHooks::setUncaughtHandler([&](std::exception_ptr, const std::optional<QString>& stack) {
        reported.push_back(stack.value_or(QString()));
        return true;
    });
    ProviderContainer container;
    QObject screen;
    int heard = 0;
    container.read(baseProvider);
    // Registered ahead of the counting listener, so that the throw has something left to
    // interrupt.
    container.listen(baseProvider, &screen, [] { throw std::runtime_error("render failed"); });
    container.listen(baseProvider, &screen, [&] { ++heard; });
    EXPECT_NO_THROW(container.invalidate(baseProvider));
    EXPECT_EQ(heard, 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_TRUE(reported[0].contains(QStringLiteral("base")));
    ErrorHooks::setUncaughtHandler(nullptr);
}

// cycleA has to name cycleB, which is defined after it and needs cycleA itself. The pointer is
// filled in by the test, before the first read.
const Provider<int>* cycleTarget = nullptr;
const Provider<int> cycleA("cycleA", [](Ref& ref) { return ref.watch(*cycleTarget); });
const Provider<int> cycleB("cycleB", [](Ref& ref) { return ref.watch(cycleA); });

TEST_F(ProviderContainerTest, aCycleIsAProgrammingFaultAndIsNotRetried) {
    cycleTarget = &cycleB;
    auto scheduler = std::make_shared<ManualScheduler>();
    ProviderContainer container({}, scheduler);
    EXPECT_THROW(container.read(cycleA), std::logic_error);
    // A cycle surfaces as a std::logic_error, which the retry policy refuses, so nothing is
    // queued.
    EXPECT_EQ(scheduler->pendingCount(), 0u);
}

// --- controllers ---

class Flag : public StateNotifier {
public:
    bool on = false;
    // Emits even when the value stays the same, so a call always counts as a change.
    void set(bool value) {
        on = value;
        Q_EMIT changed();
    }
};

const Provider<Flag> flagProvider("flag", [](Ref&) { return std::make_shared<Flag>(); });
int labelBuilds = 0;
const Provider<QString> labelProvider("label", [](Ref& ref) {
    ++labelBuilds;
    // Depends on the controller's contents, not only on which controller it is, so a changed()
    // must make this label stale.
    return std::make_shared<QString>(ref.watch(flagProvider)->on ? QStringLiteral("on") : QStringLiteral("off"));
});

TEST_F(ProviderContainerTest, aControllerChangeRebuildsWatchersAndTellsListeners) {
    labelBuilds = 0;
    ProviderContainer container;
    QObject screen;
    int flagHeard = 0;
    int labelHeard = 0;
    EXPECT_EQ(*container.read(labelProvider), QStringLiteral("off"));
    container.listen(flagProvider, &screen, [&] { ++flagHeard; });
    container.listen(labelProvider, &screen, [&] { ++labelHeard; });
    auto flag = container.read(flagProvider);
    flag->set(true);
    EXPECT_EQ(flagHeard, 1);
    EXPECT_EQ(labelHeard, 1);
    EXPECT_EQ(*container.read(labelProvider), QStringLiteral("on"));
    // A changed() from the controller rebuilds its watchers but not the controller. If it were
    // rebuilt, on would fall back to false and the label could never read "on".
    EXPECT_EQ(container.read(flagProvider), flag) << "the controller itself is kept";
    EXPECT_EQ(labelBuilds, 2);
}

// --- failing builds and the retry policy ---

struct Loader {
    std::vector<std::shared_ptr<QPromise<int>>> promises;
    QFuture<int> next() {
        auto promise = std::make_shared<QPromise<int>>();
        // A QPromise has to be started before results or exceptions are reported through it.
        promise->start();
        promises.push_back(promise);
        return promise->future();
    }
    void fail(size_t i) {
        promises[i]->setException(std::make_exception_ptr(std::runtime_error("offline")));
        promises[i]->finish();
        // Continuations bound to a context arrive as queued events, so the state changes only once
        // these have run.
        drainEvents();
    }
    void succeed(size_t i, int value) {
        promises[i]->addResult(value);
        promises[i]->finish();
        drainEvents();
    }
};

class AsyncHolderTest : public ::testing::Test {
protected:
    Loader loader;
    // The builder uses loader through this, so loader is declared before it.
    const FutureProvider<int> provider{"async", [this](Ref&) { return loader.next(); }};
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    ProviderContainer container{{}, scheduler};
};

TEST_F(AsyncHolderTest, loadsThenHoldsTheValue) {
    QObject screen;
    int heard = 0;
    container.listen(provider, &screen, [&] { ++heard; });
    EXPECT_TRUE(container.read(provider)->state().isLoading());
    loader.succeed(0, 7);
    const auto& state = container.read(provider)->state();
    EXPECT_FALSE(state.isLoading());
    EXPECT_EQ(state.value(), 7);
    // Only the arrival of the value is announced; the first loading state is not.
    EXPECT_EQ(heard, 1);
}

TEST_F(AsyncHolderTest, retriesWithDoublingWaitsThenHoldsTheError) {
    container.read(provider);
    // Eleven attempts, 0 to 10: the first build and ten retries. After the failure of attempt 10
    // nothing more is scheduled.
    for (size_t attempt = 0; attempt <= 10; ++attempt) {
        ASSERT_EQ(loader.promises.size(), attempt + 1);
        loader.fail(attempt);
        if (attempt < 10) {
            // Between a failure and its retry the state still reads as loading; the error shows
            // only when the retries are used up.
            EXPECT_TRUE(container.read(provider)->state().isLoading()) << attempt;
            ASSERT_TRUE(scheduler->fireNext());
        }
    }
    // 200 doubles five times to 6400 and then stays there.
    EXPECT_EQ(scheduler->delays,
              (std::vector<int>{200, 400, 800, 1600, 3200, 6400, 6400, 6400, 6400, 6400}));
    EXPECT_EQ(scheduler->pendingCount(), 0u);
    const auto& state = container.read(provider)->state();
    EXPECT_FALSE(state.isLoading());
    EXPECT_TRUE(state.hasError());
}

TEST_F(AsyncHolderTest, keepsThePreviousValueWhileReloadingAndAfterFailing) {
    container.read(provider);
    loader.succeed(0, 5);
    // The old holder is disposed here, yet the state made by the next read carries 5 over from it.
    container.invalidate(provider);
    auto reloading = container.read(provider)->state();
    EXPECT_TRUE(reloading.isLoading());
    EXPECT_EQ(reloading.value(), 5);
    loader.fail(1);
    // Fires the retry for promise 1; the read that follows finds the build behind promise 2.
    ASSERT_TRUE(scheduler->fireNext());
    EXPECT_EQ(container.read(provider)->state().value(), 5) << "kept across a retry";
    loader.succeed(2, 6);
    EXPECT_EQ(container.read(provider)->state().value(), 6);
}

TEST_F(AsyncHolderTest, aSuccessResetsTheRetryCount) {
    container.read(provider);
    loader.fail(0);
    scheduler->fireNext();
    loader.succeed(1, 1);
    container.invalidate(provider);
    container.read(provider);
    loader.fail(2);
    // Without the reset the second wait would be 400, the next step after the first.
    EXPECT_EQ(scheduler->delays, (std::vector<int>{200, 200}));
}

TEST_F(AsyncHolderTest, aRetryIsDroppedWhenTheHolderWasInvalidatedMeanwhile) {
    container.read(provider);
    loader.fail(0);
    container.invalidate(provider);
    container.read(provider);
    // The queued callback does run; it has to notice by itself that its holder was replaced.
    ASSERT_TRUE(scheduler->fireNext());
    // The two promises come from the first read and the read after the invalidation.
    EXPECT_EQ(loader.promises.size(), 2u) << "the stale retry built nothing";
}

TEST_F(AsyncHolderTest, aStaleResultOfADisposedBuildIsIgnored) {
    container.read(provider);
    container.invalidate(provider);
    container.read(provider);
    // The newer build finishes first. The older result then comes last, and must not replace 2
    // with 1.
    loader.succeed(1, 2);
    loader.succeed(0, 1);
    EXPECT_EQ(container.read(provider)->state().value(), 2);
}

TEST(SyncHolderRetryTest, aFailingHolderIsRetriedButItsDependentsAreNot) {
    int attempts = 0;
    const Provider<int> flaky("flaky", [&](Ref&) -> std::shared_ptr<int> {
        // Attempts 1 and 2 throw and attempt 3 returns 3, so user ends up at 3 * 2 = 6.
        if (++attempts < 3) {
            throw std::runtime_error("not yet");
        }
        return std::make_shared<int>(attempts);
    });
    const Provider<int> user("user", [&](Ref& ref) { return std::make_shared<int>(*ref.watch(flaky) * 2); });
    auto scheduler = std::make_shared<ManualScheduler>();
    ProviderContainer container({}, scheduler);
    QObject screen;
    int heard = 0;
    // Like a screen: every notification reads the holder again.
    container.listen(user, &screen, [&] {
        ++heard;
        try {
            // While flaky still fails, reading user throws again inside the listener. Caught here,
            // it does not leave the callback as an uncaught error.
            container.read(user);
        } catch (const DependencyFailure&) {
        }
    });
    // The watcher sees a DependencyFailure instead of the runtime_error itself. The retry policy
    // refuses that type, which is why user schedules no retry of its own.
    EXPECT_THROW(container.read(user), DependencyFailure);
    EXPECT_EQ(scheduler->pendingCount(), 1u) << "only the failing holder retries";
    scheduler->fireNext();
    scheduler->fireNext();
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(*container.read(user), 6);
}

TEST(StreamHolderTest, followsItsSourceAndUnsubscribesOnDisposal) {
    QObject source;
    bool subscribed = false;
    std::function<void(int)> push;
    const StreamProvider<int> provider("stream", [&](Ref& ref, AsyncController<int>& controller) {
        subscribed = true;
        // Refers to the controller of the current build. A later build assigns push again, so it
        // follows the newest one.
        push = [&controller](int v) { controller.setValue(v); };
        ref.onDispose([&] { subscribed = false; });
    });
    ProviderContainer container;
    EXPECT_TRUE(container.read(provider)->state().isLoading());
    push(1);
    push(2);
    EXPECT_EQ(container.read(provider)->state().value(), 2);
    container.invalidate(provider);
    EXPECT_FALSE(subscribed);
    // This read subscribes anew. The source has sent nothing yet, so the state is loading and
    // still holds 2 from before.
    EXPECT_EQ(container.read(provider)->state().value(), 2) << "previous value kept while reloading";
    EXPECT_TRUE(container.read(provider)->state().isLoading());
}

TEST(ProviderFamilyTest, aMemberIsReleasedOnceNothingFollowsIt) {
    // One live query per customer viewed: each stays open only while a screen
    // (or a holder) follows it.
    std::map<int, int> open;
    const ProviderFamily<int, int> detail("detail", [&](Ref& ref, const int& id) {
        // Up on each build, down on each disposal: 1 means the member is alive, 0 that it was
        // released.
        ++open[id];
        // id is copied because the cleanup runs long after this call, when the reference may no
        // longer be valid.
        ref.onDispose([&open, id] { --open[id]; });
        return std::make_shared<int>(id);
    });
    const Provider<int> summary("summary", [&](Ref& ref) { return std::make_shared<int>(*ref.watch(detail(3)) * 2); });
    ProviderContainer container;
    auto screenOne = std::make_unique<QObject>();
    auto screenTwo = std::make_unique<QObject>();
    for (int id : {1, 2}) {
        container.read(detail(id));
        container.listen(detail(id), id == 1 ? screenOne.get() : screenTwo.get(), [] {});
    }
    // Member 2 now has both screens, and other below makes a third; member 1 has only screenOne,
    // and member 3 has no listener, just the summary that watches it.
    container.listen(detail(2), screenOne.get(), [] {});
    EXPECT_EQ(*container.read(summary), 6);
    QObject other;
    container.listen(detail(2), &other, [] {});

    screenOne.reset();
    // Release is checked in queued work, not at the moment a follower goes, so the counts are only
    // right after this.
    drainEvents();
    EXPECT_EQ(open[1], 0) << "its one screen is gone";
    EXPECT_EQ(open[2], 1) << "another screen still follows it";
    EXPECT_EQ(open[3], 1) << "a holder still watches it";

    screenTwo.reset();
    // Disposing summary ends its watch on member 3, and nothing reads summary again to renew it.
    container.invalidate(summary);
    drainEvents();
    EXPECT_EQ(open[2], 1) << "its last listener remains";
    EXPECT_EQ(open[3], 0) << "its watcher is gone";

    EXPECT_EQ(*container.read(detail(1)), 1) << "made again on its next read";
    EXPECT_EQ(open[1], 1);
}

TEST(ProviderFamilyTest, aScreenRebuiltInOneGoKeepsItsMember) {
    int builds = 0;
    const ProviderFamily<int, int> detail("detail", [&](Ref&, const int& id) {
        ++builds;
        return std::make_shared<int>(id);
    });
    ProviderContainer container;
    auto screen = std::make_unique<QObject>();
    container.listen(detail(1), screen.get(), [] {});
    container.read(detail(1));
    // The old screen is destroyed in this assignment, so until the next listen() nobody follows
    // the member. Releasing it at once would build it twice; since the release waits for the event
    // loop, the new listener comes in time.
    screen = std::make_unique<QObject>();
    container.listen(detail(1), screen.get(), [] {});
    drainEvents();
    container.read(detail(1));
    EXPECT_EQ(builds, 1);
}

}  // namespace
}  // namespace borvik
