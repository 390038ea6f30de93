#pragma once

#include "core/utils/program_end.h"

#include <QCoreApplication>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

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
// already finished is handed on at once. Without a context (nullptr) the
// step runs on the calling thread, whose event loop delivers it: for steps
// that touch no QObject, such as turning one value into another.
//
// QFuture::then (and onFailed, onCanceled, unwrap and QtFuture::whenAll,
// which are built on it) is not used on a future that another thread finishes
// (the database's worker, a pool thread, the keyring's): Qt 6.4 runs a
// continuation attached to an already finished future at once and then still
// stores it, so when the finishing thread, between marking the future
// finished and running its continuations, is overtaken by the attaching one,
// it finds the stored continuation and runs it a second time, with its
// promise already moved out, which crashes. A watcher is told of the finish
// under the future's own lock, once, and goes with its context.
// scripts/check-continuations keeps QFuture's own continuations out of the
// code outside this file.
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

namespace detail {

template <class T, class F>
struct ContinuationOf {
    static constexpr bool takesFuture = std::is_invocable_v<F&, QFuture<T>>;
    using type = typename decltype([] {
        if constexpr (takesFuture) {
            return std::type_identity<std::remove_cvref_t<std::invoke_result_t<F&, QFuture<T>>>>{};
        } else if constexpr (std::is_void_v<T>) {
            return std::type_identity<std::remove_cvref_t<std::invoke_result_t<F&>>>{};
        } else {
            return std::type_identity<std::remove_cvref_t<std::invoke_result_t<F&, T>>>{};
        }
    }())::type;
};

// The promise of thenOn's future, held by the watcher's step. When the
// context goes first, the step goes with it, in the middle of the context's
// destruction; an unfinished promise dropped there would cancel at once and
// run what follows it, and a step bound to that same context would find it
// half destroyed. The last reference is let go of from the event loop
// instead, by when the context is gone for good (QFuture::then, likewise,
// lets go of its own only once the future it follows ends).
// The promise's last reference, let go of by the event loop. An application
// that closes down drops the events still queued from inside Qt's own lock of
// them; a promise cancelled there would tell its watchers by posting an event,
// which takes the same lock, and wait for ever. It is kept instead: nothing
// is left to hear of it.
template <class R>
struct LastRelease {
    std::shared_ptr<QPromise<R>> promise;

    explicit LastRelease(std::shared_ptr<QPromise<R>> p) : promise(std::move(p)) {}
    LastRelease(const LastRelease&) = default;
    LastRelease(LastRelease&&) = default;
    ~LastRelease() {
        if (!promise || !QCoreApplication::closingDown()) return;
        static auto* kept = new std::vector<std::shared_ptr<void>>();
        kept->push_back(std::move(promise));
    }
};

template <class R>
struct PromiseHold {
    std::shared_ptr<QPromise<R>> promise;

    explicit PromiseHold(std::shared_ptr<QPromise<R>> p) : promise(std::move(p)) {}
    PromiseHold(const PromiseHold&) = default;
    PromiseHold(PromiseHold&&) = default;
    ~PromiseHold() {
        if (!promise || promise->future().isFinished()) return;
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                app, [last = LastRelease<R>(std::move(promise))] {}, Qt::QueuedConnection);
        }
    }
};

template <class R, class T, class F>
void continueInto(QPromise<R>& promise, F& next, QFuture<T>& done) {
    constexpr bool takesFuture = ContinuationOf<T, F>::takesFuture;
    if (done.isCanceled()) {
        std::exception_ptr failure;
        try {
            done.waitForFinished();  // rethrows a stored failure
        } catch (...) {
            failure = std::current_exception();
        }
        // As QFuture::then: a cancelled future skips the step and cancels
        // what follows; a failed one reaches only a step that takes the
        // future, and otherwise fails what follows.
        if (!failure || !takesFuture) {
            if (failure) {
                promise.setException(failure);
            } else {
                promise.future().cancel();
            }
            promise.finish();
            return;
        }
    }
    try {
        const auto call = [&]() -> decltype(auto) {
            if constexpr (takesFuture) {
                return next(done);
            } else if constexpr (std::is_void_v<T>) {
                return next();
            } else {
                return next(done.result());
            }
        };
        if constexpr (std::is_void_v<R>) {
            call();
        } else {
            promise.addResult(call());
        }
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

}  // namespace detail

/**
 * QFuture::then(context, next) without its race (see whenDone): `next` runs
 * once on `context`'s thread (the calling thread) with the future, its value,
 * or nothing for a void future, and the future returned holds what `next`
 * returns or throws. As with QFuture::then, a cancelled future skips `next`
 * and cancels the one returned, a failure skips a `next` that takes a value
 * and fails the one returned, and the one returned is cancelled when
 * `context` goes first. The future returned is finished on this thread, so
 * what is attached to it here has no race to lose.
 *
 * @code
 * thenOn(repo->findById(id), this, [this](std::optional<Customer> found) { show(found); });
 * @endcode
 */
template <class T, class F>
auto thenOn(QFuture<T> future, QObject* context, F&& next) {
    using R = typename detail::ContinuationOf<T, std::decay_t<F>>::type;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    whenDone(std::move(future), context,
             [hold = detail::PromiseHold<R>{promise}, next = std::forward<F>(next)](QFuture<T>& done) mutable {
                 detail::continueInto(*hold.promise, next, done);
             });
    return result;
}

// thenOn for a step that touches no QObject: it runs on the calling thread.
template <class T, class F>
auto andThen(QFuture<T> future, F&& next) {
    return thenOn(std::move(future), nullptr, std::forward<F>(next));
}

/**
 * QFuture::onFailed(context, handler) without its race: a failed future's
 * failure goes to `handler` (which takes the std::exception, or nothing, and
 * gives a value in place of the lost one); a value or a cancel passes through
 * as it came. As thenOn, the future returned is cancelled when `context` goes
 * first; a null context runs the handler on the calling thread.
 *
 * @code
 * onFailedOn(store->read(key), this, [](const std::exception&) { return std::optional<QString>(); });
 * @endcode
 */
template <class T, class F>
QFuture<T> onFailedOn(QFuture<T> future, QObject* context, F&& handler) {
    // A failed future reaches a step that takes the future (see continueInto);
    // a plain cancel skips it and cancels what follows.
    return thenOn(std::move(future), context, [handler = std::forward<F>(handler)](QFuture<T> done) mutable -> T {
        if (!done.isCanceled()) return takeResult(done);
        try {
            done.waitForFinished();  // rethrows the stored failure
        } catch (const std::exception& e) {
            if constexpr (std::is_invocable_v<F&, const std::exception&>) {
                return handler(e);
            } else {
                return handler();
            }
        } catch (...) {
            if constexpr (!std::is_invocable_v<F&, const std::exception&>) return handler();
            throw;
        }
        return takeResult(done);
    });
}

/**
 * QFuture::onCanceled(context, step) without its race: `step` runs when the
 * future ends cancelled with no failure stored, and the future returned holds
 * what it gives; a value or a failure passes through.
 */
template <class T, class F>
QFuture<T> onCanceledOn(QFuture<T> future, QObject* context, F&& step) {
    Completer<T> done;
    whenDone(std::move(future), context, [done, step = std::forward<F>(step)](QFuture<T>& ended) mutable {
        done.guard([&] {
            bool plainCancel = false;
            if (ended.isCanceled()) {
                ended.waitForFinished();  // a stored failure fails what follows
                plainCancel = ended.resultCount() == 0;
            }
            if constexpr (std::is_void_v<T>) {
                if (plainCancel) step();
                done.finish();
            } else {
                done.finish(plainCancel ? step() : takeResult(ended));
            }
        });
    });
    return done.future();
}

/**
 * QFuture<QFuture<U>>::unwrap without its race: the future returned ends as
 * the inner future does, followed on the calling thread; nothing of it is
 * called into `context` once that is gone (it is then cancelled).
 */
template <class U>
QFuture<U> unwrapOn(QFuture<QFuture<U>> outer, QObject* context) {
    Completer<U> done;
    whenDone(std::move(outer), context, [done, context](QFuture<QFuture<U>>& ended) mutable {
        QFuture<U> inner;
        try {
            inner = takeResult(ended);
        } catch (...) {
            done.fail(std::current_exception());
            return;
        }
        whenDone(inner, context, [done](QFuture<U>& last) mutable {
            done.guard([&] {
                if constexpr (std::is_void_v<U>) {
                    takeResult(last);
                    done.finish();
                } else {
                    done.finish(takeResult(last));
                }
            });
        });
    });
    return done.future();
}

/**
 * QtFuture::whenAll without its race: ends, on the calling thread, once every
 * one of `futures` has ended, with the futures themselves (each read as
 * usual: its value, its failure or its cancel).
 */
template <class T>
QFuture<QList<QFuture<T>>> whenAllOn(QList<QFuture<T>> futures, QObject* context) {
    Completer<QList<QFuture<T>>> done;
    if (futures.isEmpty()) {
        done.finish(futures);
        return done.future();
    }
    auto left = std::make_shared<qsizetype>(futures.size());
    for (const QFuture<T>& one : futures) {
        whenDone(one, context, [done, left, futures](QFuture<T>&) mutable {
            if (--*left == 0) done.finish(futures);
        });
    }
    return done.future();
}

namespace detail {
// The threads that wait for a future before their step runs. Not the global
// pool: Qt lends that one to its own work and waits for it (a large raster
// fill on the UI thread is split over it), and it has as many threads as
// cores. Steps waiting there on a database job held up for long would leave
// a two-core machine's painting waiting with them, and a paint the held job
// waits for would never end. As with the global pool, the application's end
// waits for the steps under way (a restore writing the ledger's file is
// finished, not cut off), after it has cancelled the long work that polls a
// CancelFlag; the pool itself is kept to the very end. So that this wait
// ends, a step here waits only for work that ends without the event loop
// (a database job, another pool step): a future that a watcher on the UI
// thread finishes is waited for on that thread, and the pool step started
// from there.
inline QThreadPool& waitingPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        // A step that waits costs a sleeping thread; a queue behind a few
        // slow waits must not hold up the rest.
        made->setMaxThreadCount(16);
        qAddPostRoutine([] {
            beginProgramEnd();
            waitingPool().waitForDone();
        });
        return made;
    }();
    return *pool;
}
}  // namespace detail

/**
 * Runs `work` on a pool thread of its own kind once `future` has ended (the
 * QtFuture::Launch::Async form of then, without its race); `work` takes the
 * future, its value or nothing, as thenOn's step does, and must touch no
 * QObject. The pool's thread waits for the future itself, under the future's
 * own lock, so no event loop is needed on either side: the data layer uses
 * it from any thread, and a caller may block on the result. The future
 * returned is finished by the pool's thread: follow it with thenOn.
 */
template <class T, class F>
auto thenOnPool(QFuture<T> future, F&& work) {
    using R = typename detail::ContinuationOf<T, std::decay_t<F>>::type;
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    auto step = std::make_shared<std::decay_t<F>>(std::forward<F>(work));
    detail::waitingPool().start([promise, step, done = std::move(future)]() mutable {
        try {
            done.waitForFinished();
        } catch (...) {
            // Read again by the step (or passed on) below.
        }
        detail::continueInto(*promise, *step, done);
    });
    return result;
}

// `work` on the waiting steps' pool, at once.
template <class F>
auto runOnPool(F&& work) {
    return thenOnPool(QtFuture::makeReadyFuture(), std::forward<F>(work));
}

}  // namespace borvik
