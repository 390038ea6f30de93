#pragma once

#include <QFuture>
#include <QObject>

#include <exception>
#include <memory>
#include <optional>

#include "core/utils/async_step.h"
#include "core/utils/stream.h"

namespace borvik {

// Joins two streams: each time either input brings a value, once both have
// one, `combine` runs over the latest pair and its result is emitted.
// A burst of inputs during one slow combine yields one more combine over the
// latest pair, never one per value, and results never come out of order.
// Input errors and combine errors reach the listener as errors; the stream
// ends when both inputs have ended. Cancelling cancels a, then b.
//
// @code
//   auto detail = combineLatest2<QList<Debt>, QList<Payment>, CustomerDetail>(
//       debts, payments, [this](const auto& d, const auto& p) { return load(d, p); });
// @endcode
template <class A, class B, class R, class Combine>
Stream<R> combineLatest2(Stream<A> a, Stream<B> b, Combine combine) {
    return Stream<R>([a, b, combine](Listener<R> out) {
        struct State {
            State(Listener<R> o, Combine c) : out(std::move(o)), combine(std::move(c)) {}
            Listener<R> out;
            Combine combine;
            std::optional<A> lastA;
            std::optional<B> lastB;
            bool running = false;
            bool rerun = false;
            bool closed = false;
            int openInputs = 2;
            Subscription subA;
            Subscription subB;
            // Continuations of combine are bound to this object, so none runs
            // after the listener has cancelled.
            std::unique_ptr<QObject> context = std::make_unique<QObject>();
        };
        auto state = std::make_shared<State>(std::move(out), combine);
        std::weak_ptr<State> weak = state;

        // One combine round; loops while inputs arrived during the last one.
        auto step = std::make_shared<std::function<void()>>();
        *step = [weak, stepWeak = std::weak_ptr<std::function<void()>>(step)] {
            auto s = weak.lock();
            auto next = stepWeak.lock();
            if (!s || !next || s->closed) {
                return;
            }
            s->rerun = false;
            QFuture<R> result;
            try {
                result = s->combine(*s->lastA, *s->lastB);
            } catch (...) {
                s->running = false;
                if (s->out.onError) {
                    s->out.onError(std::current_exception());
                }
                return;
            }
            onFailedOn(thenOn(std::move(result), s->context.get(),
                              [weak, next](const R& value) {
                                  auto st = weak.lock();
                                  if (!st || st->closed) {
                                      return;
                                  }
                                  if (st->out.onData) {
                                      st->out.onData(value);
                                  }
                                  if (st->rerun) {
                                      (*next)();
                                  } else {
                                      st->running = false;
                                  }
                              }),
                       s->context.get(), [weak] {
                           const std::exception_ptr error = std::current_exception();
                           auto st = weak.lock();
                           if (!st) {
                               return;
                           }
                           // A pending re-run is dropped; the next input starts anew.
                           st->running = false;
                           st->rerun = false;
                           if (!st->closed && st->out.onError) {
                               st->out.onError(error);
                           }
                       });
        };

        auto tryEmit = [weak, step] {
            auto s = weak.lock();
            if (!s || s->closed || !s->lastA || !s->lastB) {
                return;
            }
            if (s->running) {
                s->rerun = true;
                return;
            }
            s->running = true;
            (*step)();
        };
        auto onError = [weak](std::exception_ptr e) {
            auto s = weak.lock();
            if (s && !s->closed && s->out.onError) {
                s->out.onError(e);
            }
        };
        auto onDone = [weak] {
            auto s = weak.lock();
            if (!s || --s->openInputs > 0 || s->closed) {
                return;
            }
            s->closed = true;
            if (s->out.onDone) {
                s->out.onDone();
            }
        };

        state->subA = a.listen(Listener<A>{
            [weak, tryEmit](const A& v) {
                if (auto s = weak.lock()) {
                    s->lastA = v;
                    tryEmit();
                }
            },
            onError, onDone});
        state->subB = b.listen(Listener<B>{
            [weak, tryEmit](const B& v) {
                if (auto s = weak.lock()) {
                    s->lastB = v;
                    tryEmit();
                }
            },
            onError, onDone});

        return Subscription([state, step]() mutable {
            state->closed = true;
            state->subA.cancel();
            state->subB.cancel();
            state->context.reset();
            *step = nullptr;
            state.reset();
        });
    });
}

}  // namespace borvik
