/*
 * Stands in for stored preferences in tests, with control over when each answer comes and whether
 * it fails. Every write passes through a queue that is emptied at once unless held, while a read
 * joins its queue only when held. Failure flags and `values` are consulted when the answer is
 * given, not when the call is made, so a test can change them in between.
 */
#pragma once

#include "features/root/preference_storage.h"

#include <QMap>
#include <QPromise>

#include <memory>
#include <stdexcept>
#include <vector>

namespace borvik::testing {

// Preferences in memory. Reads and writes answer at once unless `holdReads`
// or `holdWrites` is set; then the test answers them with release*().
class FakePreferenceStorage : public PreferenceStorage {
public:
    QMap<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    bool holdReads = false;
    bool holdWrites = false;
    std::vector<QString> writes;  // "key=value", in order

    QFuture<std::optional<QString>> read(const QString& key) override {
        QPromise<std::optional<QString>> promise;
        // Taken before the promise may be moved into the queue; the future stays tied to it.
        auto future = promise.future();
        promise.start();
        if (holdReads) {
            m_heldReads.push_back({key, std::make_shared<QPromise<std::optional<QString>>>(std::move(promise))});
            return future;
        }
        answerRead(promise, key);
        return future;
    }

    QFuture<void> write(const QString& key, const QString& value) override {
        auto promise = std::make_shared<QPromise<void>>();
        auto future = promise->future();
        promise->start();
        // Logged before the outcome is known, so held and failed writes appear here too.
        writes.push_back(key + QLatin1Char('=') + value);
        m_heldWrites.push_back({key, value, promise});
        if (!holdWrites) {
            // Settles the whole queue, including writes held earlier, in call order.
            releaseWrites();
        }
        return future;
    }

    void releaseReads() {
        auto held = std::move(m_heldReads);
        for (auto& [key, promise] : held) {
            answerRead(*promise, key);
        }
    }
    void releaseWrites() {
        // Emptied first, because finishing a promise can run code that writes again and would grow
        // the vector during the loop.
        auto held = std::move(m_heldWrites);
        for (auto& w : held) {
            if (failWrites) {
                w.promise->setException(std::make_exception_ptr(std::runtime_error("disk full")));
            } else {
                // Stored before finish(), so whoever waits on the future already finds the new
                // value.
                values[w.key] = w.value;
            }
            w.promise->finish();
        }
    }

private:
    void answerRead(QPromise<std::optional<QString>>& promise, const QString& key) {
        if (failReads) {
            promise.setException(std::make_exception_ptr(std::runtime_error("database locked")));
        } else {
            // A missing key gives nullopt, which differs from a stored empty string.
            promise.addResult(values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt);
        }
        promise.finish();
    }

    struct HeldWrite {
        QString key;
        QString value;
        std::shared_ptr<QPromise<void>> promise;
    };
    std::vector<std::pair<QString, std::shared_ptr<QPromise<std::optional<QString>>>>> m_heldReads;
    std::vector<HeldWrite> m_heldWrites;
};

}  // namespace borvik::testing
