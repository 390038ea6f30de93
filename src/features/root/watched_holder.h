#pragma once

#include "core/state/provider.h"
#include "data/local/app_database.h"

#include <QObject>

#include <memory>
#include <utility>

namespace borvik {

/**
 * Feeds a holder's controller from a watched query until the holder is
 * disposed, each result passed through `map`. A failed run shows as an error
 * that keeps the last value; the next good run replaces it. `keep` (a
 * data-access object) lives as long as the watch.
 *
 * @code
 *   const StreamProvider<CashSummary> cashSummaryProvider("cashSummary", [](Ref& ref, auto& controller) {
 *       auto dao = ref.watch(cashDaoProvider);
 *       if (!dao) return controller.setValue(CashSummary{});
 *       followWatch(ref, controller, dao->watchSummary(), dao);
 *   });
 * @endcode
 */
template <class T, class Row, class Map>
void followWatchMapped(Ref& ref, AsyncController<T>& controller, WatchPtr<Row> watch, Map map,
                       std::shared_ptr<const void> keep = nullptr) {
    std::shared_ptr<Watch<Row>> held(watch.release());
    AsyncController<T>* target = &controller;
    Watch<Row>* source = held.get();
    QObject::connect(source, &WatchBase::updated, target,
                     [target, source, map = std::move(map)] { target->setValue(map(source->value())); });
    QObject::connect(source, &WatchBase::failed, target, [target, source] {
        target->setState(AsyncValue<T>::failure(source->error(), target->state().value()));
    });
    ref.onDispose([held, keep]() mutable {
        held.reset();
        keep.reset();
    });
}

template <class T>
void followWatch(Ref& ref, AsyncController<T>& controller, WatchPtr<T> watch, std::shared_ptr<const void> keep = nullptr) {
    followWatchMapped(ref, controller, std::move(watch), [](const T& value) { return value; }, std::move(keep));
}

}  // namespace borvik
