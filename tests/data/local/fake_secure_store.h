#pragma once

#include "data/local/pin_store.h"

#include <QMap>
#include <QPromise>
#include <QSet>

#include <memory>
#include <utility>
#include <vector>

#include <stdexcept>

namespace borvik::testing {

// Secret strings in memory. Single operations fail on request: "read:pin_hash",
// "write:pin_fails", "remove:pin_hash", or every read with `failReads`. With
// `holdReads` reads wait until `releaseReads()`, as a slow keyring does (`releaseHeldReads()` answers only
// those waiting, so each step of a chain of reads waits its turn).
class FakeSecureStore : public SecureKeyValueStore {
public:
    QMap<QString, QString> values;
    QSet<QString> failing;
    bool failReads = false;
    bool holdReads = false;

    QFuture<std::optional<QString>> read(const QString& key) override {
        if (failReads || failing.contains(QStringLiteral("read:") + key)) return failed<std::optional<QString>>();
        if (holdReads) {
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            m_held.push_back({key, promise});
            return promise->future();
        }
        return QtFuture::makeReadyFuture(values.contains(key) ? std::optional<QString>(values.value(key))
                                                              : std::nullopt);
    }
    QFuture<void> write(const QString& key, const QString& value) override {
        if (failing.contains(QStringLiteral("write:") + key)) return failed<void>();
        values.insert(key, value);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> remove(const QString& key) override {
        if (failing.contains(QStringLiteral("remove:") + key)) return failed<void>();
        values.remove(key);
        return QtFuture::makeReadyFuture();
    }

    void releaseReads() {
        holdReads = false;
        releaseHeldReads();
    }
    // Answers the reads waiting now; later reads wait again while holdReads is set.
    void releaseHeldReads() {
        for (auto& [key, promise] : std::exchange(m_held, {})) {
            promise->addResult(values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt);
            promise->finish();
        }
    }

private:
    std::vector<std::pair<QString, std::shared_ptr<QPromise<std::optional<QString>>>>> m_held;

    template <class T>
    static QFuture<T> failed() {
        return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error("keyring locked")));
    }
};

}  // namespace borvik::testing
