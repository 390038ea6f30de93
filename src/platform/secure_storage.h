#pragma once

#include "platform/platform_plugin.h"

#include <QFuture>
#include <QMap>
#include <QString>

#include <optional>

namespace borvik {

// The platform's secure key/value storage of strings (tokens, the PIN hash).
//
// Every call is asynchronous; calls run in the order they were made, so a read
// issued after a write sees it. A failing call fails its future with a
// std::runtime_error (catch std::exception: the concrete type lives on the
// host's side of the library boundary).
class BORVIK_PLATFORM_EXPORT SecureStorage : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr char kName[] = "secure_storage";
    using PlatformPlugin::PlatformPlugin;
    const char* kind() const final { return kName; }

    // std::nullopt when no value is stored under `key`.
    virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
    virtual QFuture<void> write(const QString& key, const QString& value) = 0;
    // Removing a key that holds nothing succeeds.
    virtual QFuture<void> remove(const QString& key) = 0;
    virtual QFuture<QMap<QString, QString>> readAll() = 0;

    // False when the machine has no keyring to keep secrets in (no session
    // bus, or no keyring service on it). Nothing can then be stored: reads
    // find nothing and writes fail, so the program starts signed out and
    // unlocked, and says what is missing.
    virtual bool isAvailable() { return true; }
};

} // namespace borvik
