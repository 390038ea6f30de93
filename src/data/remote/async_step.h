#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace borvik {

/**
 * The far end of a future that several asynchronous steps fill in turn: a
 * step chain keeps one Completer and finishes it (with a value or a failure)
 * from whichever callback ends the chain. Finishing twice is harmless: the
 * first outcome stays.
 *
 * @code
 * Completer<int> done;
 * first().then(ctx, [done](QFuture<X> x) mutable { ... done.finish(42); });
 * return done.future();
 * @endcode
 */
template <class T>
class Completer {
public:
    Completer() : m_state(std::make_shared<State>()) { m_state->promise.start(); }

    QFuture<T> future() const { return m_state->promise.future(); }
    bool isFinished() const { return m_state->finished; }

    template <class U = T>
        requires(!std::is_void_v<T>)
    void finish(U&& value) {
        if (!claim()) return;
        m_state->promise.addResult(std::forward<U>(value));
        m_state->promise.finish();
    }
    void finish()
        requires std::is_void_v<T>
    {
        if (claim()) m_state->promise.finish();
    }
    void fail(std::exception_ptr error) {
        if (!claim()) return;
        m_state->promise.setException(std::move(error));
        m_state->promise.finish();
    }
    // Runs `step`; whatever it throws fails the future.
    template <class F>
    void guard(F&& step) {
        try {
            step();
        } catch (...) {
            fail(std::current_exception());
        }
    }

private:
    // True for the first outcome only.
    bool claim() { return !std::exchange(m_state->finished, true); }

    struct State {
        QPromise<T> promise;
        bool finished = false;
    };
    std::shared_ptr<State> m_state;
};

// The future's value, or its failure rethrown; a cancelled future without a
// stored failure becomes std::runtime_error.
template <class T>
T takeResult(QFuture<T>& done) {
    if (done.isCanceled() && done.resultCount() == 0) {
        done.waitForFinished();  // rethrows a stored failure
        throw std::runtime_error("the operation was cancelled");
    }
    if constexpr (std::is_void_v<T>) {
        done.waitForFinished();
    } else {
        return done.result();
    }
}

// As takeResult, but the value is moved out of the future instead of copied
// (an answer's parsed body, a page of rows). Only for a future nothing else
// reads: it holds no value afterwards.
template <class T>
    requires(!std::is_void_v<T>)
T moveResult(QFuture<T>& done) {
    if (done.isCanceled() && done.resultCount() == 0) {
        done.waitForFinished();  // rethrows a stored failure
        throw std::runtime_error("the operation was cancelled");
    }
    done.waitForFinished();  // rethrows a stored failure
    if (done.resultCount() == 0) throw std::runtime_error("the operation gave no result");
    // QFuture::takeResult would reset the future under its promise, which
    // then runs the continuations again when it ends: the stored value is
    // moved out in place instead, and the future keeps an emptied one.
    return std::move(const_cast<T&>(*done.constBegin()));
}

// Calls `next` with the finished future on `context`'s thread, which is the
// calling thread; nothing runs when the context is gone first. A future
// already finished is handed on at once.
//
// QFuture::then is not used: in Qt 6.4 a continuation attached to a future
// that another thread (the database's worker) has just marked finished runs
// at once here, and again on that thread when it goes on to run the
// continuations, this time with its promise already moved out, which crashes
// this thread. A watcher is told of the finish under the future's own lock,
// once, and goes with its context.
template <class T, class F>
void whenDone(QFuture<T> future, QObject* context, F&& next) {
    // A failure that escapes `next` is dropped, as it was in the future
    // QFuture::then made and nobody read; the steps report their own.
    const auto run = [](auto& step, QFuture<T>& done) {
        try {
            step(done);
        } catch (...) {
        }
    };
    if (future.isFinished()) {
        run(next, future);
        return;
    }
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, run, next = std::forward<F>(next)]() mutable {
                         QFuture<T> done = watcher->future();
                         // The step may delete the context, and with it its
                         // children, while the watcher still delivers this.
                         watcher->setParent(nullptr);
                         watcher->deleteLater();
                         run(next, done);
                     });
    watcher->setFuture(future);
}

}  // namespace borvik
