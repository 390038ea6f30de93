#pragma once

#include "core/state/provider.h"
#include "data/local/app_database.h"

#include <memory>

namespace borvik {

// Feeds a controller from a watched query, each result passed through `map`,
// until the holder is disposed. A failed run shows as an error that keeps the
// last value; the next good run replaces it. The ledger's holders and those
// of the features over its repositories follow their queries so.
template <class T, class Row, class Map>
void followMapped(Ref& ref, AsyncController<T>& controller, WatchPtr<Row> watch, Map map) {
    std::shared_ptr<Watch<Row>> held(watch.release());
    AsyncController<T>* target = &controller;
    Watch<Row>* source = held.get();
    QObject::connect(source, &WatchBase::updated, target,
                     [target, source, map = std::move(map)] { target->setValue(map(source->value())); });
    QObject::connect(source, &WatchBase::failed, target, [target, source] {
        target->setState(AsyncValue<T>::failure(source->error(), target->state().value()));
    });
    ref.onDispose([held]() mutable { held.reset(); });
}

template <class T>
void follow(Ref& ref, AsyncController<T>& controller, WatchPtr<T> watch) {
    followMapped(ref, controller, std::move(watch), [](const T& value) { return value; });
}

}  // namespace borvik
