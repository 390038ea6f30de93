#pragma once

#include "core/utils/async_step.h"

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>

namespace borvik::bench {

// Runs the event loop until the future is done, sleeping while nothing
// happens, so that the process's CPU time is the app's own work and not a
// loop spinning on the main thread.
template <class T>
T wait(QFuture<T> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
    }
    return takeResult(future);
}

}  // namespace borvik::bench
