#pragma once

#include "data/local/pin_store.h"

#include <QMap>
#include <QSet>

#include <stdexcept>

namespace borvik::testing {

// Secret strings in memory. Single operations fail on request: "read:pin_hash",
// "write:pin_fails", "remove:pin_hash", or every read with `failReads`.
class FakeSecureStore : public SecureKeyValueStore {
public:
    QMap<QString, QString> values;
    QSet<QString> failing;
    bool failReads = false;

    QFuture<std::optional<QString>> read(const QString& key) override {
        if (failReads || failing.contains(QStringLiteral("read:") + key)) return failed<std::optional<QString>>();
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

private:
    template <class T>
    static QFuture<T> failed() {
        return QtFuture::makeExceptionalFuture<T>(std::make_exception_ptr(std::runtime_error("keyring locked")));
    }
};

}  // namespace borvik::testing
