#pragma once

#include "platform/secure_storage.h"

#include <QPromise>
#include <QString>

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
};

// The system keyring through QtKeychain. Never falls back to a plain-text file.
class KeychainBackend final : public SecretBackend {
public:
    explicit KeychainBackend(QString service = QStringLiteral("Borvik"));
    void read(const QString& key, Callback done) override;
    void write(const QString& key, const QString& value, Callback done) override;
    void remove(const QString& key, Callback done) override;

private:
    QString m_service;
};

// SecureStorage over a backend. Calls run one at a time in issue order, so a
// read after a write sees it. A keyring cannot list its entries, so the keys
// written here are kept in one more entry (kKeyIndex) for readAll().
class SerialSecureStorage final : public SecureStorage {
    Q_OBJECT
public:
    static constexpr char kKeyIndex[] = "borvik.secure_storage.keys";

    explicit SerialSecureStorage(std::unique_ptr<SecretBackend> backend);
    ~SerialSecureStorage() override;

    QFuture<std::optional<QString>> read(const QString& key) override;
    QFuture<void> write(const QString& key, const QString& value) override;
    QFuture<void> remove(const QString& key) override;
    QFuture<QMap<QString, QString>> readAll() override;

private:
    using Step = std::function<void(std::function<void()> next)>;
    void enqueue(Step step);
    void runNext();
    // A write or remove of `key`, then the key list brought in line (`present`).
    QFuture<void> change(const QString& operation, const QString& key, bool present,
                         std::function<void(SecretBackend::Callback)> start);
    void readIndex(std::function<void(const QString& error, QStringList keys)> done);
    void updateIndex(const QString& key, bool present, std::function<void(const QString& error)> done);
    void readEach(QStringList remaining, QMap<QString, QString> values,
                  std::shared_ptr<QPromise<QMap<QString, QString>>> promise, std::function<void()> next);
    // Drops a backend answer that arrives after this storage is gone.
    SecretBackend::Callback guarded(SecretBackend::Callback callback) const;

    std::unique_ptr<SecretBackend> m_backend;
    std::deque<Step> m_queue;
    bool m_running = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace borvik
