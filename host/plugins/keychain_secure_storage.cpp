/*
 * Keeps string secrets in the system keyring for asynchronous callers. SerialSecureStorage turns
 * each request into a step on a queue and answers through a QFuture; the step makes its keyring
 * calls one after another and then calls next() to let the following step start. KeychainBackend
 * makes one QtKeychain job per call and reports a missing entry as an empty value, not as an
 * error. Because the keyring cannot be listed, writes and removals also maintain a JSON list of
 * keys, which readAll walks. The shared m_alive flag keeps late callbacks away from a destroyed
 * storage.
 */
#include "plugins/keychain_secure_storage.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <stdexcept>

namespace borvik {

namespace {

// The empty key and the key list itself are not the callers' to touch.
bool isRefused(const QString& key) {
    return key.isEmpty() || key == QLatin1String(SerialSecureStorage::kKeyIndex);
}

// Reported through the future like a keyring failure, so a caller has one error path for both.
const QString kKeyNotAllowed = QStringLiteral("key not allowed");

// The three texts go in with one arg() call, so a key containing "%3" is not taken for a
// placeholder. A failed write of "token" reads "secure storage write(token) failed: ..."; readAll
// passes an empty key when the list itself fails, which gives "readAll()".
std::runtime_error storageError(const QString& operation, const QString& key, const QString& error) {
    return std::runtime_error(QStringLiteral("secure storage %1(%2) failed: %3")
                                  .arg(operation, key, error).toStdString());
}

// Needs a promise that is started and not yet finished. The exception reaches the caller when it
// takes the future's result.
template <class T>
void failPromise(QPromise<T>& promise, const std::runtime_error& error) {
    promise.setException(std::make_exception_ptr(error));
    promise.finish();
}

// The promise of a call on `key`, started; already failed when the key is
// not the caller's to use.
template <class T>
std::shared_ptr<QPromise<T>> promiseFor(const QString& operation, const QString& key) {
    // Shared, because the promise must live in copyable std::function callbacks until the last of
    // them runs. Callers test future.isFinished() right afterwards to see whether the key was
    // refused, so nothing else may finish the promise here.
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    if (isRefused(key)) {
        failPromise(*promise, storageError(operation, key, kKeyNotAllowed));
    }
    return promise;
}

// The key list as written by formatIndex; none when it is anything else.
// A damaged list is never taken for an empty one: writing it back would
// forget every key stored so far.
std::optional<QStringList> parseIndex(const QString& text) {
    // ["a","b"] gives the keys a and b, and [] gives an empty list. ["a",1], ["a",""] and {"a":1}
    // each give nullopt: one bad entry condemns the whole list.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return std::nullopt;
    }
    QStringList keys;
    for (const auto& entry : document.array()) {
        if (!entry.isString() || entry.toString().isEmpty()) {
            return std::nullopt;
        }
        keys.append(entry.toString());
    }
    return keys;
}

// Compact JSON text that parseIndex reads back: the keys a and b become ["a","b"].
QString formatIndex(const QStringList& keys) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact));
}

// The job deletes itself after it has finished, so callers must not delete it or keep the pointer
// past that moment. They still have to connect to finished and call start().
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

bool KeychainBackend::reachable() {
    // Without a session bus the keyring library tries to start one with
    // dbus-launch, which a bare X session or a kiosk does not have, and every
    // call then fails: ask the bus first.
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The names below are looked up only on a connected bus; otherwise there is no keyring to
    // reach.
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names) return false;
    const QStringList keyrings = {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                                  QStringLiteral("org.kde.kwalletd5")};
    // Fetched once for all three names. A keyring that is not running still counts if the bus can
    // start it, since the first call to it will do so. If this query fails, only running services
    // count.
    const QDBusReply<QStringList> startable = names->activatableServiceNames();
    for (const QString& name : keyrings) {
        if (names->isServiceRegistered(name).value()) return true;
        if (startable.isValid() && startable.value().contains(name)) return true;
    }
    return false;
}

// Three results reach the callback: a value, no value and no error when the entry is missing, or
// an error text. Callers must look at the error first, because a failure also comes without a
// value.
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
        // A missing entry counts as removed, so SerialSecureStorage::remove goes on to take the
        // key off the list even when the value had already gone.
        const bool ok = finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
        done({std::nullopt, ok ? QString() : finished->errorString()});
    });
    job->start();
}

SerialSecureStorage::SerialSecureStorage(std::unique_ptr<SecretBackend> backend,
                                         std::chrono::milliseconds callLimit)
    : m_backend(std::move(backend)), m_callLimit(callLimit) {}

SerialSecureStorage::~SerialSecureStorage() {
    // Backend callbacks that arrive after this point find the flag cleared
    // and touch nothing; their futures stay unfinished and are cancelled.
    *m_alive = false;
}

// On an idle queue the step starts before this returns; otherwise it waits for the running step's
// next(). With a write and then a read issued at idle, the write starts at once and the read stays
// queued until the write is done.
void SerialSecureStorage::enqueue(Step step) {
    m_queue.push_back(std::move(step));
    if (!m_running) {
        runNext();
    }
}

// Every step must call next exactly once, on its failure paths too. Without that call m_running
// stays true and all later steps wait forever; a second call would start another step beside the
// one already running.
void SerialSecureStorage::runNext() {
    if (m_queue.empty()) {
        m_running = false;
        return;
    }
    m_running = true;
    // Taken off the queue before it runs: a step that finishes synchronously re-enters runNext
    // through next(), which must then find the following step at the front.
    Step step = std::move(m_queue.front());
    m_queue.pop_front();
    // The callback checks this copy before it touches the storage. The lock fails once the storage
    // is destroyed, and the flag is already false while its destructor is at work.
    std::weak_ptr<bool> alive = m_alive;
    step([this, alive] {
        if (auto flag = alive.lock(); flag && *flag) {
            runNext();
        }
    });
}

// The backend's answer and the timer share one settle function, and the first to arrive wins. Each
// call has its own Pending and its own limit, so a step of several calls can take several times
// that long.
void SerialSecureStorage::call(const Start& start, SecretBackend::Callback done) {
    struct Pending {
        bool settled = false;
        QPointer<QTimer> timer;
        SecretBackend::Callback done;
    };
    auto pending = std::make_shared<Pending>();
    pending->done = std::move(done);
    auto settle = [alive = std::weak_ptr<bool>(m_alive), pending](const SecretBackend::Outcome& outcome) {
        if (pending->settled) {
            return;  // the time-out came first, or the backend answered twice
        }
        // Set before done runs, so that an answer arriving from within done is ignored as well.
        pending->settled = true;
        if (pending->timer) {
            pending->timer->stop();
            pending->timer->deleteLater();
        }
        // Moved out so that the promise and next() it captures are released when it returns, even
        // if the backend holds on to its callback for longer.
        auto done = std::move(pending->done);
        if (auto flag = alive.lock(); flag && *flag) {
            done(outcome);
        }
    };
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    pending->timer = timer;
    // Kept as a double so that fractions survive in the message: 20000 ms reads "20 s" and 1500 ms
    // reads "1.5 s".
    const auto seconds = std::chrono::duration<double>(m_callLimit).count();
    connect(timer, &QTimer::timeout, this, [settle, seconds] {
        settle({std::nullopt, QStringLiteral("the keyring did not answer within %1 s").arg(seconds)});
    });
    // Started before the backend call, so a backend that answers at once finds a running timer to
    // stop.
    timer->start(m_callLimit);
    start(settle);
}

// Gives either an error or the list, and callers must check the error before using the keys.
void SerialSecureStorage::readIndex(std::function<void(const QString&, QStringList)> done) {
    call([this](SecretBackend::Callback answer) { m_backend->read(QLatin1String(kKeyIndex), std::move(answer)); },
         [done = std::move(done)](const SecretBackend::Outcome& outcome) {
             if (!outcome.error.isEmpty()) {
                 done(outcome.error, {});
                 return;
             }
             // No entry yet is the normal state before the first write, and means no keys rather
             // than an error.
             if (!outcome.value) {
                 done({}, {});
                 return;
             }
             const auto keys = parseIndex(*outcome.value);
             // Damage is passed on as an error, which makes updateIndex stop before it would
             // overwrite the list.
             done(keys ? QString() : QStringLiteral("the list of stored keys is damaged"), keys.value_or(QStringList()));
         });
}

// A read, a change and a write back, with nothing to guard against an interleaved update. It must
// therefore run inside a queued step, as write and remove do.
void SerialSecureStorage::updateIndex(const QString& key, bool present, std::function<void(const QString&)> done) {
    readIndex([this, key, present, done = std::move(done)](const QString& error, QStringList keys) {
        if (!error.isEmpty()) {
            done(error);
            return;
        }
        // Already as wanted, so the write is saved: storing a new value under a listed key has
        // contains and present both true and costs one read of the list.
        if (keys.contains(key) == present) {
            done({});
            return;
        }
        if (present) {
            keys.append(key);
        } else {
            // All copies go, because parseIndex does not reject a list that names a key twice.
            keys.removeAll(key);
        }
        const QString text = formatIndex(keys);
        call([this, text](SecretBackend::Callback answer) {
                 m_backend->write(QLatin1String(kKeyIndex), text, std::move(answer));
             },
             [done](const SecretBackend::Outcome& outcome) { done(outcome.error); });
    });
}

// The first answer, yes or no, is kept for the life of this storage, so the bus is not asked again
// on every call.
bool SerialSecureStorage::isAvailable() {
    if (!m_available) m_available = m_backend->reachable();
    return *m_available;
}

namespace {

// Used by write alone. Without a keyring, read and readAll report nothing stored and remove
// succeeds, but a value that cannot be kept must be an error.
const QString kNoKeyring = QStringLiteral("the system keyring is not available");

}  // namespace

// Goes straight to the entry without looking at the key list. A missing key yields nullopt; an
// exception in the future means that the keyring failed.
QFuture<std::optional<QString>> SerialSecureStorage::read(const QString& key) {
    auto promise = promiseFor<std::optional<QString>>(QStringLiteral("read"), key);
    QFuture<std::optional<QString>> future = promise->future();
    if (future.isFinished()) {
        return future;
    }
    if (!isAvailable()) {
        // Nothing can have been stored where there is no keyring.
        promise->addResult(std::nullopt);
        promise->finish();
        return future;
    }
    enqueue([this, key, promise](std::function<void()> next) {
        call([this, key](SecretBackend::Callback answer) { m_backend->read(key, std::move(answer)); },
             [key, promise, next](const SecretBackend::Outcome& outcome) {
                 if (!outcome.error.isEmpty()) {
                     failPromise(*promise, storageError(QStringLiteral("read"), key, outcome.error));
                 } else {
                     promise->addResult(outcome.value);
                     promise->finish();
                 }
                 // Called after success and failure alike, and after the promise is settled.
                 next();
             });
    });
    return future;
}

// Takes up to three keyring calls in one step: read the list, write it if the key is new, then
// store the value. At the default limit of 20 s each, the future may take 60 s to settle, not
// counting the wait in the queue.
QFuture<void> SerialSecureStorage::write(const QString& key, const QString& value) {
    const QString operation = QStringLiteral("write");
    auto promise = promiseFor<void>(operation, key);
    QFuture<void> future = promise->future();
    if (future.isFinished()) {
        return future;
    }
    if (!isAvailable()) {
        failPromise(*promise, storageError(operation, key, kNoKeyring));
        return future;
    }
    enqueue([this, operation, key, value, promise](std::function<void()> next) {
        // The key is listed before its value is stored: a failure between the
        // two leaves a listed key without a value (readAll skips it), never a
        // stored value that readAll cannot find.
        updateIndex(key, true, [this, operation, key, value, promise, next](const QString& indexError) {
            // Stops before the value is stored, since a value whose key may be unlisted would be
            // invisible to readAll.
            if (!indexError.isEmpty()) {
                failPromise(*promise, storageError(operation, key, indexError));
                next();
                return;
            }
            call([this, key, value](SecretBackend::Callback answer) { m_backend->write(key, value, std::move(answer)); },
                 [operation, key, promise, next](const SecretBackend::Outcome& outcome) {
                     if (!outcome.error.isEmpty()) {
                         failPromise(*promise, storageError(operation, key, outcome.error));
                     } else {
                         promise->finish();
                     }
                     next();
                 });
        });
    });
    return future;
}

// Works in the opposite order to write, value first and list second, so that here too a failure
// halfway leaves a listed key without a value.
QFuture<void> SerialSecureStorage::remove(const QString& key) {
    const QString operation = QStringLiteral("delete");
    auto promise = promiseFor<void>(operation, key);
    QFuture<void> future = promise->future();
    if (future.isFinished()) {
        return future;
    }
    if (!isAvailable()) {
        promise->finish();  // nothing is stored, which is what was asked for
        return future;
    }
    enqueue([this, operation, key, promise](std::function<void()> next) {
        call([this, key](SecretBackend::Callback answer) { m_backend->remove(key, std::move(answer)); },
             [this, operation, key, promise, next](const SecretBackend::Outcome& outcome) {
                 // The key stays listed, because its value may still be in the keyring.
                 if (!outcome.error.isEmpty()) {
                     failPromise(*promise, storageError(operation, key, outcome.error));
                     next();
                     return;
                 }
                 // The value is gone, which is what the caller asked for. A
                 // list that keeps naming the key only costs readAll() one
                 // read of nothing.
                 updateIndex(key, false, [promise, next](const QString&) {
                     promise->finish();
                     next();
                 });
             });
    });
    return future;
}

// The list and all values are read within one step, so no write or remove of this storage falls
// between them. Three listed keys cost four keyring reads.
QFuture<QMap<QString, QString>> SerialSecureStorage::readAll() {
    auto promise = std::make_shared<QPromise<QMap<QString, QString>>>();
    promise->start();
    QFuture<QMap<QString, QString>> future = promise->future();
    if (!isAvailable()) {
        promise->addResult(QMap<QString, QString>());
        promise->finish();
        return future;
    }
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

// Handles one key per round and passes the rest, with the values found so far, to the next round
// from the callback. The promise is settled and next() called just once, in the round that finds
// no keys left or meets an error.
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
    call([this, key](SecretBackend::Callback answer) { m_backend->read(key, std::move(answer)); },
         [this, key, remaining, values, promise, next](const SecretBackend::Outcome& outcome) mutable {
             // One failed read fails the whole request and drops the values gathered so far, so a
             // caller never mistakes a partial map for a complete one.
             if (!outcome.error.isEmpty()) {
                 failPromise(*promise, storageError(QStringLiteral("readAll"), key, outcome.error));
                 next();
                 return;
             }
             // A key listed but gone (removed by another program, or a write
             // that failed after listing it) is left out.
             if (outcome.value) {
                 values.insert(key, *outcome.value);
             }
             readEach(std::move(remaining), std::move(values), promise, next);
         });
}

} // namespace borvik

#include "moc_keychain_secure_storage.cpp"
