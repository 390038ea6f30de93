#include "plugins/keychain_secure_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPromise>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace borvik {

namespace {

bool isReserved(const QString& key) {
    return key == QLatin1String(SerialSecureStorage::kKeyIndex);
}

std::runtime_error storageError(const QString& operation, const QString& key, const QString& error) {
    return std::runtime_error(QStringLiteral("secure storage %1(%2) failed: %3")
                                  .arg(operation, key, error).toStdString());
}

template <class T>
void failPromise(QPromise<T>& promise, const std::runtime_error& error) {
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
}

QStringList parseIndex(const QString& text) {
    QStringList keys;
    const QJsonArray array = QJsonDocument::fromJson(text.toUtf8()).array();
    for (const auto& entry : array) {
        if (entry.isString() && !entry.toString().isEmpty()) {
            keys.append(entry.toString());
        }
    }
    return keys;
}

QString formatIndex(const QStringList& keys) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

template <class Job>
Job* newJob(const QString& service, const QString& key) {
    auto* job = new Job(service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

KeychainBackend::KeychainBackend(QString service) : m_service(std::move(service)) {}

void KeychainBackend::read(const QString& key, Callback done) {
    auto* job = newJob<QKeychain::ReadPasswordJob>(m_service, key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
        auto* reader = static_cast<QKeychain::ReadPasswordJob*>(finished);
        switch (reader->error()) {
        case QKeychain::NoError: done({reader->textData(), {}}); return;
        case QKeychain::EntryNotFound: done({std::nullopt, {}}); return;
        default: done({std::nullopt, reader->errorString()}); return;
        }
    });
    job->start();
}

void KeychainBackend::write(const QString& key, const QString& value, Callback done) {
    auto* job = newJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
        done({std::nullopt, finished->error() == QKeychain::NoError ? QString() : finished->errorString()});
    });
    job->start();
}

void KeychainBackend::remove(const QString& key, Callback done) {
    auto* job = newJob<QKeychain::DeletePasswordJob>(m_service, key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
        const bool ok = finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
        done({std::nullopt, ok ? QString() : finished->errorString()});
    });
    job->start();
}

SerialSecureStorage::SerialSecureStorage(std::unique_ptr<SecretBackend> backend) : m_backend(std::move(backend)) {}

SerialSecureStorage::~SerialSecureStorage() {
    // Backend callbacks that arrive after this point find the flag cleared
    // and touch nothing; their futures stay unfinished and are cancelled.
    *m_alive = false;
}

void SerialSecureStorage::enqueue(Step step) {
    m_queue.push_back(std::move(step));
    if (!m_running) {
        runNext();
    }
}

void SerialSecureStorage::runNext() {
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    Step step = std::move(m_queue.front());
    m_queue.pop_front();
    std::weak_ptr<bool> alive = m_alive;
    step([this, alive] {
        if (auto flag = alive.lock(); flag && *flag) {
            runNext();
        }
    });
}

void SerialSecureStorage::readIndex(std::function<void(const QString&, QStringList)> done) {
    m_backend->read(QLatin1String(kKeyIndex), guarded([done = std::move(done)](const SecretBackend::Outcome& outcome) {
        done(outcome.error, outcome.value ? parseIndex(*outcome.value) : QStringList());
    }));
}

void SerialSecureStorage::updateIndex(const QString& key, bool present, std::function<void(const QString&)> done) {
    readIndex([this, key, present, done = std::move(done)](const QString& error, QStringList keys) {
        if (!error.isEmpty()) {
            done(error);
            return;
        }
        if (keys.contains(key) == present) {
            done({});
            return;
        }
        if (present) {
            keys.append(key);
        } else {
            keys.removeAll(key);
        }
        m_backend->write(QLatin1String(kKeyIndex), formatIndex(keys),
                         guarded([done](const SecretBackend::Outcome& outcome) { done(outcome.error); }));
    });
}

QFuture<std::optional<QString>> SerialSecureStorage::read(const QString& key) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    QFuture<std::optional<QString>> future = promise->future();
    enqueue([this, key, promise](std::function<void()> next) {
        m_backend->read(key, guarded([key, promise, next](const SecretBackend::Outcome& outcome) {
            if (!outcome.error.isEmpty()) {
                failPromise(*promise, storageError(QStringLiteral("read"), key, outcome.error));
            } else {
                promise->addResult(outcome.value);
                promise->finish();
            }
            next();
        }));
    });
    return future;
}

QFuture<void> SerialSecureStorage::write(const QString& key, const QString& value) {
    return change(QStringLiteral("write"), key, true, [this, key, value](SecretBackend::Callback done) {
        m_backend->write(key, value, std::move(done));
    });
}

QFuture<void> SerialSecureStorage::remove(const QString& key) {
    return change(QStringLiteral("delete"), key, false, [this, key](SecretBackend::Callback done) {
        m_backend->remove(key, std::move(done));
    });
}

QFuture<void> SerialSecureStorage::change(const QString& operation, const QString& key, bool present,
                                          std::function<void(SecretBackend::Callback)> start) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    if (key.isEmpty() || isReserved(key)) {
        failPromise(*promise, storageError(operation, key, QStringLiteral("key not allowed")));
        return future;
    }
    enqueue([this, operation, key, present, start = std::move(start), promise](std::function<void()> next) {
        start(guarded([this, operation, key, present, promise, next](const SecretBackend::Outcome& outcome) {
            if (!outcome.error.isEmpty()) {
                failPromise(*promise, storageError(operation, key, outcome.error));
                next();
                return;
            }
            // The change is made; a key list that can't be updated only
            // affects readAll(), so the call still counts as done.
            updateIndex(key, present, [promise, next](const QString&) {
                promise->finish();
                next();
            });
        }));
    });
    return future;
}

QFuture<QMap<QString, QString>> SerialSecureStorage::readAll() {
    auto promise = std::make_shared<QPromise<QMap<QString, QString>>>();
    promise->start();
    QFuture<QMap<QString, QString>> future = promise->future();
    enqueue([this, promise](std::function<void()> next) {
        readIndex([this, promise, next](const QString& error, QStringList keys) {
            if (!error.isEmpty()) {
                failPromise(*promise, storageError(QStringLiteral("readAll"), QString(), error));
                next();
                return;
            }
            readEach(std::move(keys), {}, promise, next);
        });
    });
    return future;
}

void SerialSecureStorage::readEach(QStringList remaining, QMap<QString, QString> values,
                                   std::shared_ptr<QPromise<QMap<QString, QString>>> promise,
                                   std::function<void()> next) {
    if (remaining.isEmpty()) {
        promise->addResult(values);
        promise->finish();
        next();
        return;
    }
    const QString key = remaining.takeFirst();
    m_backend->read(key, guarded([this, key, remaining, values, promise, next](const SecretBackend::Outcome& outcome) mutable {
        if (!outcome.error.isEmpty()) {
            failPromise(*promise, storageError(QStringLiteral("readAll"), key, outcome.error));
            next();
            return;
        }
        // A key listed but gone (removed by another program) is left out.
        if (outcome.value) {
            values.insert(key, *outcome.value);
        }
        readEach(std::move(remaining), std::move(values), promise, next);
    }));
}

SecretBackend::Callback SerialSecureStorage::guarded(SecretBackend::Callback callback) const {
    return [alive = std::weak_ptr<bool>(m_alive), callback = std::move(callback)](const SecretBackend::Outcome& outcome) {
        if (auto flag = alive.lock(); flag && *flag) {
            callback(outcome);
        }
    };
}

} // namespace borvik
