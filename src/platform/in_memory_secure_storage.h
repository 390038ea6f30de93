#pragma once

#include "platform/secure_storage.h"

#include <QMap>

#include <stdexcept>

namespace borvik {

// A secure storage that keeps its values in memory, for tests of code that
// stores secrets (the real one needs a D-Bus session and an unlocked keyring).
// `failing` makes every call fail, as a locked or missing keyring does.
class BORVIK_PLATFORM_EXPORT InMemorySecureStorage final : public SecureStorage {
    Q_OBJECT
public:
    QMap<QString, QString> values;
    bool failing = false;

    QFuture<std::optional<QString>> read(const QString& key) override {
        if (failing) {
            return failed<std::optional<QString>>("read");
        }
        const auto found = values.constFind(key);
        return QtFuture::makeReadyFuture(found == values.cend() ? std::nullopt : std::optional<QString>(*found));
    }
    QFuture<void> write(const QString& key, const QString& value) override {
        if (failing) {
            return failed<void>("write");
        }
        values.insert(key, value);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> remove(const QString& key) override {
        if (failing) {
            return failed<void>("delete");
        }
        values.remove(key);
        return QtFuture::makeReadyFuture();
    }
    QFuture<QMap<QString, QString>> readAll() override {
        if (failing) {
            return failed<QMap<QString, QString>>("readAll");
        }
        return QtFuture::makeReadyFuture(values);
    }

private:
    template <class T>
    static QFuture<T> failed(const char* operation) {
        return QtFuture::makeExceptionalFuture<T>(
            std::make_exception_ptr(std::runtime_error(std::string("secure storage ") + operation + " failed")));
    }
};

} // namespace borvik
