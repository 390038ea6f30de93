#pragma once

#include "data/local/app_database.h"

#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik::testing {

/// Blocks until the future is done; rethrows its failure.
template <class T>
T await(QFuture<T> future) {
    future.waitForFinished();
    if constexpr (std::is_void_v<T>) return;
    else return future.result();
}

/// Spins the UI event loop until the condition holds (watch results arrive
/// there); gives up after a few seconds so a broken watch fails the test.
template <class F>
bool waitUntil(F condition) {
    return QTest::qWaitFor(condition, 5000);
}

/// Lets every queued database job and posted result run through.
inline void settle(AppDatabase& db) {
    await(db.read([](Connection&) { return 0; }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

inline QDateTime at(qint64 seconds) { return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC); }

inline QString id36(char fill) { return QString(36, QLatin1Char(fill)); }

} // namespace borvik::testing
