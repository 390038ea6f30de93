#pragma once

#include "platform/secure_storage.h"

#include <QPromise>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace borvik {

// One asynchronous key/value store the secure storage runs its calls against.
// Every operation reports exactly once through its callback, with an error
// text when it failed.
class SecretBackend {
public:
    struct Outcome {
        std::optional<QString> value;  // reads only; nullopt = nothing stored
        QString error;                 // empty on success
    };
    using Callback = std::function<void(const Outcome&)>;

    virtual ~SecretBackend() = default;
    virtual void read(const QString& key, Callback done) = 0;
    virtual void write(const QString& key, const QString& value, Callback done) = 0;
    // Removing a missing key succeeds.
    virtual void remove(const QString& key, Callback done) = 0;
    // Whether there is a keyring to call at all; asked once.
    virtual bool reachable() { return true; }
};

// The system keyring through QtKeychain. Never falls back to a plain-text file.
class KeychainBackend final : public SecretBackend {
public:
    explicit KeychainBackend(QString service = QStringLiteral("Borvik"));
    void read(const QString& key, Callback done) override;
    void write(const QString& key, const QString& value, Callback done) override;
    void remove(const QString& key, Callback done) override;
    // A Secret Service or KWallet on the session bus, running or startable.
    bool reachable() override;

private:
    QString m_service;
};

// SecureStorage over a backend. Calls run one at a time in issue order, so a
// read after a write sees it. A keyring cannot list its entries, so the keys
// written here are kept in one more entry (kKeyIndex) for readAll(); the list
// may name a key that is gone, never miss one that is stored.
//
// A keyring call that does not answer within `callLimit` fails (its late
// answer is dropped), so one stuck call cannot hold up every later one.
class SerialSecureStorage final : public SecureStorage {
    Q_OBJECT
public:
    static constexpr char kKeyIndex[] = "borvik.secure_storage.keys";
    // Long enough for the user to answer the keyring's unlock prompt.
    static constexpr std::chrono::milliseconds kDefaultCallLimit{20000};

    explicit SerialSecureStorage(std::unique_ptr<SecretBackend> backend,
                                 std::chrono::milliseconds callLimit = kDefaultCallLimit);
    ~SerialSecureStorage() override;

    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QString& value) override;
    QFuture<void> remove(const QString& key) override;
    QFuture<QMap<QString, QString>> readAll() override;
    bool isAvailable() override;

private:
    using Step = std::function<void(std::function<void()> next)>;
    void enqueue(Step step);
    void runNext();
    using Start = std::function<void(SecretBackend::Callback)>;
    // Runs one backend call; `done` hears its answer or, after the call limit,
    // a time-out, exactly once, and never after this storage is gone.
    void call(const Start& start, SecretBackend::Callback done);
    void readIndex(std::function<void(const QString& error, QStringList keys)> done);
    void updateIndex(const QString& key, bool present, std::function<void(const QString& error)> done);
    void readEach(QStringList remaining, QMap<QString, QString> values,
                  std::shared_ptr<QPromise<QMap<QString, QString>>> promise, std::function<void()> next);

    std::unique_ptr<SecretBackend> m_backend;
    std::chrono::milliseconds m_callLimit;
    std::deque<Step> m_queue;
    bool m_running = false;
    std::optional<bool> m_available;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace borvik
