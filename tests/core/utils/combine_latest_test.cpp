/*
 * Drives the joining of two streams by hand and checks when the combining function runs and what
 * reaches the listener. Subject plays an input, Out records the output, and promises held by the
 * tests decide when a slow combine ends. Values go in through add, settle lets the event loop
 * deliver finished futures, and the recorded calls and values are compared after that.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QFuture>

#include <memory>
#include <stdexcept>

#include "core/utils/combine_latest.h"

using namespace borvik;

namespace {

// A stream driven by hand: one listener at a time.
template <class T>
struct Subject {
    // Set when the stream is listened to and cleared on cancel, so add, fail and close may be
    // called only between the two.
    std::shared_ptr<Listener<T>> listener;
    int cancels = 0;

    Stream<T> stream() {
        // The callbacks hold a pointer to this Subject, so it must outlive the subscription; the
        // tests declare it first for that reason.
        return Stream<T>([this](Listener<T> l) {
            listener = std::make_shared<Listener<T>>(std::move(l));
            return Subscription([this] {
                ++cancels;
                listener.reset();
            });
        });
    }
    void add(const T& v) { listener->onData(v); }
    void fail() { listener->onError(std::make_exception_ptr(std::runtime_error("input"))); }
    void close() { listener->onDone(); }
};

struct Out {
    QStringList values;
    int errors = 0;
    bool done = false;
    Listener<QString> listener() {
        return {[this](const QString& v) { values.append(v); }, [this](std::exception_ptr) { ++errors; },
                [this] { done = true; }};
    }
};

// The second pass gives work queued during the first a chance to run.
void settle() { QCoreApplication::processEvents(); QCoreApplication::processEvents(); }

// Nothing is combined until both inputs have a value, and then only the latest counts: 1 is
// replaced by 2 before "x" arrives, giving "2x". An error is passed on without ending the stream
// or losing the stored values, so 3 still pairs with "x". The end comes with the second close.
TEST(CombineLatest2, waitsForBothThenCombinesAndEndsWhenBothEnd) {
    Subject<int> a;
    Subject<QString> b;
    Out out;
    auto sub = combineLatest2<int, QString, QString>(a.stream(), b.stream(), [](int x, const QString& y) {
                   return QtFuture::makeReadyFuture(QString::number(x) + y);
               }).listen(out.listener());
    a.add(1);
    a.add(2);
    settle();
    EXPECT_TRUE(out.values.isEmpty());
    b.add(QStringLiteral("x"));
    settle();
    EXPECT_EQ(out.values, QStringList{QStringLiteral("2x")});
    a.fail();
    EXPECT_EQ(out.errors, 1);
    a.add(3);
    settle();
    EXPECT_EQ(out.values.last(), QStringLiteral("3x"));
    a.close();
    EXPECT_FALSE(out.done);
    b.close();
    EXPECT_TRUE(out.done);
}

TEST(CombineLatest2, burstDuringSlowCombineYieldsOneMoreOverTheLatestPair) {
    Subject<int> a;
    Subject<int> b;
    Out out;
    QList<std::pair<int, int>> calls;
    // QPromise cannot be copied, and destroying one unfinished cancels its future, so shared
    // pointers keep them alive until the test finishes them.
    QList<std::shared_ptr<QPromise<QString>>> pending;
    auto sub = combineLatest2<int, int, QString>(a.stream(), b.stream(), [&](int x, int y) {
                   calls.append({x, y});
                   auto p = std::make_shared<QPromise<QString>>();
                   p->start();
                   pending.append(p);
                   return p->future();
               }).listen(out.listener());
    a.add(1);
    b.add(10);
    // Checked without settling: the first combine starts inside b.add itself.
    ASSERT_EQ(calls.size(), 1);
    a.add(2);
    a.add(3);
    b.add(20);
    // Three inputs arrive while the first combine runs. They are not queued one by one but leave a
    // single re-run, which takes the values current when it starts: 3 and 20.
    EXPECT_EQ(calls.size(), 1);  // still running
    pending[0]->addResult(QStringLiteral("first"));
    pending[0]->finish();
    settle();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1], std::make_pair(3, 20));
    pending[1]->addResult(QStringLiteral("second"));
    pending[1]->finish();
    settle();
    EXPECT_EQ(out.values, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(calls.size(), 2);
}

TEST(CombineLatest2, combineFailureIsAnErrorAndDropsThePendingRerun) {
    Subject<int> a;
    Subject<int> b;
    Out out;
    int calls = 0;
    std::shared_ptr<QPromise<QString>> pending;
    auto sub = combineLatest2<int, int, QString>(a.stream(), b.stream(), [&](int x, int) {
                   ++calls;
                   // The combine for 1 stays open so the test can fail it; any other value
                   // finishes at once.
                   if (x == 1) {
                       pending = std::make_shared<QPromise<QString>>();
                       pending->start();
                       return pending->future();
                   }
                   return QtFuture::makeReadyFuture(QStringLiteral("ok"));
               }).listen(out.listener());
    a.add(1);
    b.add(1);
    b.add(2);  // queued re-run
    pending->setException(std::make_exception_ptr(std::runtime_error("combine")));
    pending->finish();
    settle();
    EXPECT_EQ(out.errors, 1);
    // The re-run asked for by b.add(2) went with the failure. The stream itself goes on, and the
    // next input starts a new combine.
    EXPECT_EQ(calls, 1);
    a.add(5);
    settle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(out.values, QStringList{QStringLiteral("ok")});
}

TEST(CombineLatest2, cancelStopsBothInputsAndLateResults) {
    Subject<int> a;
    Subject<int> b;
    Out out;
    std::shared_ptr<QPromise<QString>> pending;
    auto sub = combineLatest2<int, int, QString>(a.stream(), b.stream(), [&](int, int) {
                   pending = std::make_shared<QPromise<QString>>();
                   pending->start();
                   return pending->future();
               }).listen(out.listener());
    a.add(1);
    b.add(1);
    sub.cancel();
    EXPECT_EQ(a.cancels, 1);
    EXPECT_EQ(b.cancels, 1);
    // Cancelling does not stop a combine already running; its result still arrives here and has to
    // be dropped.
    pending->addResult(QStringLiteral("late"));
    pending->finish();
    settle();
    EXPECT_TRUE(out.values.isEmpty());
}

}  // namespace
