#include "data/local/pin_store.h"

#include "core/utils/async_step.h"
#include "core/utils/clock.h"
#include "data/archive/archive_routines.h"

#include <QDebug>
#include <QPromise>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <type_traits>

namespace borvik {

namespace {

const QString kHash = QStringLiteral("pin_hash");
const QString kSalt = QStringLiteral("pin_salt");
// The salt of a PIN being set, written before its hash: between the new hash
// and the new "pin_salt" the new PIN is matched against this one.
const QString kSaltNext = QStringLiteral("pin_salt_next");
const QString kFails = QStringLiteral("pin_fails");
const QString kLockUntil = QStringLiteral("pin_lock_until");
// Lock-outs in a row since the last right PIN: how long the next one lasts.
const QString kLockOuts = QStringLiteral("pin_lockouts");

// How long a copy waits for another to finish its turn with the PIN; a
// verify is a few keyring calls, each limited to 20 s.
constexpr int kTurnWaitMs = 90'000;
constexpr int kTurnPollMs = 20;

// Local date and time with milliseconds and no zone designator.
QString isoLocal(const QDateTime& local) { return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }

QDateTime parseIsoLocal(const QString& text) {
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    return parsed.isValid() ? parsed.toLocalTime() : QDateTime();
}

// Runs `fn` with the future's result on the lock's thread; a failure of the
// future or of `fn` ends `promise` with that failure.
template <class T, class R, class F>
void then(QObject* context, QFuture<T> future, std::shared_ptr<QPromise<R>> promise, F fn) {
    whenDone(std::move(future), context, [promise, fn = std::move(fn)](QFuture<T>& done) mutable {
        try {
            if constexpr (std::is_void_v<T>) {
                done.waitForFinished();  // rethrows the failure
                fn();
            } else {
                fn(done.result());
            }
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
        }
    });
}

template <class R>
std::shared_ptr<QPromise<R>> started() {
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    return promise;
}

template <class R>
void finishWith(const std::shared_ptr<QPromise<R>>& promise, R value) {
    promise->addResult(std::move(value));
    promise->finish();
}

void finishVoid(const std::shared_ptr<QPromise<void>>& promise) { promise->finish(); }

}  // namespace

PinLock::PinLock(std::shared_ptr<SecureKeyValueStore> store, LocalClock clock, RandomBytes random, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_clock(std::move(clock)), m_random(std::move(random)) {
    if (!m_clock) {
        // Not the app's clock: a start setting of that clock would end a lock-out at once.
        m_clock = [] { return Clock::systemNowUtc().toLocalTime(); };
    }
    if (!m_random) {
        m_random = [](int count) {
            QByteArray bytes(count, Qt::Uninitialized);
            for (char& b : bytes) b = char(QRandomGenerator::system()->bounded(256));
            return bytes;
        };
    }
}

// 14 Dec 2026, pin_bench: a derivation of kIterations is 8.5 ms of one core
// (the bare OpenSSL call the same), and a whole verify of a wrong PIN adds
// nothing measurable. Guessing at the screen is bound by the lock-out (10
// guesses a minute); with a copy of the stored hash and salt, all 10^6
// six-digit PINs take about 2.4 core-hours. The count is part of the stored
// format: raising it means a new format.
QString PinLock::derive(const QString& pin, const QByteArray& salt) {
    const QByteArray key = archive::pbkdf2(KeyDigest::sha256, pin.toUtf8(), salt, kIterations, kKeyBytes);
    if (key.size() != kKeyBytes) throw PinStorageError("PIN key derivation failed");
    return QString::fromLatin1(key.toBase64());
}

QFuture<std::optional<QString>> PinLock::readKey(const QString& key) {
    QFuture<std::optional<QString>> read;
    try {
        read = m_store->read(key);
    } catch (...) {
        read = QtFuture::makeExceptionalFuture<std::optional<QString>>(std::current_exception());
    }
    // An unreadable key is never taken for an absent one.
    return onFailedOn(read, this, [](const std::exception& e) -> std::optional<QString> {
        qDebug().noquote() << "PIN storage o'qilmadi: " + QString::fromUtf8(e.what());
        throw PinStorageError(std::string("secure storage read failed: ") + e.what());
    });
}

QFuture<void> PinLock::writeKey(const QString& key, const QString& value) {
    QFuture<void> written;
    try {
        written = m_store->write(key, value);
    } catch (...) {
        written = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    return onFailedOn(written, this, [](const std::exception& e) {
        qDebug().noquote() << "PIN storage yozilmadi: " + QString::fromUtf8(e.what());
        throw PinStorageError(std::string("secure storage write failed: ") + e.what());
    });
}

QFuture<void> PinLock::removeKey(const QString& key) {
    QFuture<void> removed;
    try {
        removed = m_store->remove(key);
    } catch (...) {
        removed = QtFuture::makeExceptionalFuture<void>(std::current_exception());
    }
    return onFailedOn(removed, this, [](const std::exception& e) {
        qDebug().noquote() << "PIN storage o'chirilmadi: " + QString::fromUtf8(e.what());
        throw PinStorageError(std::string("secure storage delete failed: ") + e.what());
    });
}

template <class T>
QFuture<T> PinLock::inTurn(std::function<QFuture<T>()> call) {
    auto promise = started<T>();
    m_waiting.push_back([this, promise, call = std::move(call)] {
      takeSharedTurn([this, promise, call](std::shared_ptr<QLockFile> held, std::exception_ptr failure) {
        QFuture<T> running;
        try {
            if (failure) std::rethrow_exception(failure);
            running = call();
        } catch (...) {
            running = QtFuture::makeExceptionalFuture<T>(std::current_exception());
        }
        whenDone(std::move(running), this, [this, promise, held](QFuture<T>& done) {
            if (held) held->unlock();
            try {
                if constexpr (std::is_void_v<T>) {
                    done.waitForFinished();
                } else {
                    promise->addResult(done.result());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
            m_running = false;
            runNext();
        });
      });
    });
    runNext();
    return promise->future();
}

void PinLock::shareTurnsThrough(const QString& lockFilePath) { m_turnLockFile = lockFilePath; }

void PinLock::takeSharedTurn(std::function<void(std::shared_ptr<QLockFile>, std::exception_ptr)> then) {
    if (m_turnLockFile.isEmpty()) {
        then(nullptr, nullptr);
        return;
    }
    auto file = std::make_shared<QLockFile>(m_turnLockFile);
    // A turn lasts seconds at most; a copy that died holding it is seen by
    // its process id at once.
    file->setStaleLockTime(kTurnWaitMs);
    const QDateTime deadline = QDateTime::currentDateTimeUtc().addMSecs(kTurnWaitMs);
    // Polled on this thread: the turn of the copy holding it runs on, and a
    // check here is one open() call.
    auto attempt = std::make_shared<std::function<void()>>();
    // The pending timer's call keeps the attempt alive; the attempt knows
    // itself only weakly, so nothing outlives the last try.
    *attempt = [this, file, deadline, then, self = std::weak_ptr<std::function<void()>>(attempt)] {
        if (file->tryLock(0)) {
            then(file, nullptr);
            return;
        }
        if (file->error() != QLockFile::LockFailedError || QDateTime::currentDateTimeUtc() > deadline) {
            const QString why = file->error() == QLockFile::LockFailedError
                                    ? QStringLiteral("another copy of the program holds the PIN's turn")
                                    : QStringLiteral("cannot use %1").arg(m_turnLockFile);
            then(nullptr, std::make_exception_ptr(PinStorageError(why.toStdString())));
            return;
        }
        QTimer::singleShot(kTurnPollMs, this, [next = self.lock()] { (*next)(); });
    };
    (*attempt)();
}

const std::vector<qint64>& PinLock::lockOutWaits() {
    static const std::vector<qint64> waits{kLockOutMs, 60'000, 5 * 60'000, 15 * 60'000, 60 * 60'000};
    return waits;
}

qint64 PinLock::lockOutWait(int previousLockOuts) {
    const auto& waits = lockOutWaits();
    return waits[std::size_t(std::clamp(previousLockOuts, 0, int(waits.size()) - 1))];
}

void PinLock::runNext() {
    if (m_running || m_waiting.empty()) return;
    m_running = true;
    auto next = std::move(m_waiting.front());
    m_waiting.pop_front();
    next();
}

QFuture<bool> PinLock::isSet() {
    auto promise = started<bool>();
    then(this, readKey(kHash), promise, [promise](std::optional<QString> hash) { finishWith(promise, hash.has_value()); });
    return promise->future();
}

QFuture<void> PinLock::setPin(const QString& pin) {
    return inTurn<void>([this, pin] { return setPinNow(pin); });
}

QFuture<void> PinLock::setPinNow(const QString& pin) {
    auto promise = started<void>();
    QString salt;
    QString hash;
    try {
        const QByteArray bytes = m_random(kSaltBytes);
        salt = QString::fromLatin1(bytes.toBase64());
        hash = derive(pin, bytes);
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return promise->future();
    }
    // Bookkeeping first (a new PIN starts with no lock-out and no count), then
    // the new salt beside the old one, then the new hash: until that write
    // succeeds the old PIN opens, and from then on the new one does. Moving the
    // salt into place afterwards is tidying; if it fails, the new PIN still
    // opens through the staged salt, so the change has happened.
    then(this, removeKey(kFails), promise, [this, promise, salt, hash] {
        then(this, removeKey(kLockUntil), promise, [this, promise, salt, hash] {
            then(this, removeKey(kLockOuts), promise, [this, promise, salt, hash] {
                then(this, writeKey(kSaltNext, salt), promise, [this, promise, salt, hash] {
                    then(this, writeKey(kHash, hash), promise, [this, promise, salt] {
                        thenOn(writeKey(kSalt, salt), this, [this, promise](QFuture<void> moved) {
                            try {
                                moved.waitForFinished();
                            } catch (...) {
                                return finishVoid(promise);  // the staged salt stays in use
                            }
                            thenOn(removeKey(kSaltNext), this, [promise](QFuture<void>) { finishVoid(promise); });
                        });
                    });
                });
            });
        });
    });
    return promise->future();
}

QFuture<void> PinLock::clear() {
    return inTurn<void>([this] { return clearNow(); });
}

QFuture<void> PinLock::clearNow() {
    auto promise = started<void>();
    // The hash first: once it is gone no PIN is set, whatever fails after it.
    then(this, removeKey(kHash), promise, [this, promise] {
        then(this, removeKey(kSalt), promise, [this, promise] {
            then(this, removeKey(kSaltNext), promise, [this, promise] {
                then(this, removeKey(kFails), promise, [this, promise] {
                    then(this, removeKey(kLockUntil), promise, [this, promise] {
                        then(this, removeKey(kLockOuts), promise, [promise] { finishVoid(promise); });
                    });
                });
            });
        });
    });
    return promise->future();
}

QFuture<PinVerdict> PinLock::verify(const QString& pin) {
    return inTurn<PinVerdict>([this, pin] { return verifyNow(pin); });
}

// The clock is read when the check's turn comes, not when it was asked for.
QFuture<PinVerdict> PinLock::verifyNow(const QString& pin) {
    auto promise = started<PinVerdict>();
    QDateTime now;
    try {
        now = m_clock();
    } catch (...) {
        promise->setException(std::current_exception());
        promise->finish();
        return promise->future();
    }
    then(this, readKey(kLockUntil), promise, [this, promise, pin, now](std::optional<QString> until) {
        if (until) {
            const QDateTime end = parseIsoLocal(*until);
            if (end.isValid() && now < end) {
                finishWith(promise, PinVerdict::lockedOut(now.msecsTo(end)));
                return;
            }
        }
        then(this, compare(pin, now), promise, [promise](PinVerdict verdict) { finishWith(promise, verdict); });
    });
    return promise->future();
}

QFuture<PinVerdict> PinLock::compare(const QString& pin, const QDateTime& now) {
    auto promise = started<PinVerdict>();
    then(this, readKey(kHash), promise, [this, promise, pin, now](std::optional<QString> hash) {
        then(this, readKey(kSalt), promise, [this, promise, pin, now, hash](std::optional<QString> salt) {
            then(this, readKey(kSaltNext), promise, [this, promise, pin, now, hash, salt](std::optional<QString> next) {
                if (!hash) {
                    finishWith(promise, PinVerdict::accepted());
                    return;
                }
                if (!salt && !next) {
                    throw PinStorageError("a PIN is stored without its salt");
                }
                if (pin.isEmpty()) {
                    // Never a PIN (they have 4 to 6 digits): nothing to compare,
                    // and no attempt spent on a stray Enter.
                    then(this, readKey(kFails), promise, [promise](std::optional<QString> stored) {
                        bool ok = false;
                        const int fails = stored ? stored->trimmed().toInt(&ok) : 0;
                        finishWith(promise,
                                   PinVerdict::rejected(kMaxFails - std::clamp(ok ? fails : 0, 0, kMaxFails - 1)));
                    });
                    return;
                }
                // The settled salt, then the staged one of a change cut short
                // after its hash was written.
                bool matches = false;
                for (const std::optional<QString>& candidate : {salt, next}) {
                    if (!candidate || matches) continue;
                    const auto decoded =
                        QByteArray::fromBase64Encoding(candidate->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
                    if (!decoded || candidate->isEmpty()) {
                        throw PinStorageError("the stored PIN salt is not base64");
                    }
                    matches = derive(pin, *decoded) == *hash;
                }
                if (!matches) {
                    then(this, countWrongPin(now), promise, [promise](PinVerdict v) { finishWith(promise, v); });
                    return;
                }
                // A right PIN resets the bookkeeping; a reset that fails only keeps
                // the count higher, so the PIN is still accepted.
                thenOn(removeKey(kFails), this, [this, promise](QFuture<void> done) {
                    try {
                        done.waitForFinished();
                    } catch (...) {
                    }
                    thenOn(removeKey(kLockUntil), this, [this, promise](QFuture<void> until) {
                        try {
                            until.waitForFinished();
                        } catch (...) {
                        }
                        thenOn(removeKey(kLockOuts), this, [promise](QFuture<void> last) {
                            try {
                                last.waitForFinished();
                            } catch (...) {
                            }
                            finishWith(promise, PinVerdict::accepted());
                        });
                    });
                });
            });
        });
    });
    return promise->future();
}

QFuture<PinVerdict> PinLock::countWrongPin(const QDateTime& now) {
    auto promise = started<PinVerdict>();
    then(this, readKey(kFails), promise, [this, promise, now](std::optional<QString> stored) {
        bool ok = false;
        const int previous = stored ? stored->trimmed().toInt(&ok) : 0;
        const int count = (ok ? qMax(previous, 0) : 0) + 1;
        if (count >= kMaxFails) {
            then(this, readKey(kLockOuts), promise, [this, promise, now](std::optional<QString> storedLockOuts) {
                bool counted = false;
                const int earlier = storedLockOuts ? qMax(storedLockOuts->trimmed().toInt(&counted), 0) : 0;
                // Damaged text counts as many: stricter, never looser.
                const int lockOuts = storedLockOuts && !counted ? int(lockOutWaits().size()) : earlier;
                const qint64 wait = lockOutWait(lockOuts);
                // The lock-out and its number are written before the count is
                // reset: if they cannot be stored the count stays and verify
                // fails, so no attempt is free.
                then(this, writeKey(kLockUntil, isoLocal(now.addMSecs(wait))), promise,
                     [this, promise, wait, lockOuts] {
                         then(this, writeKey(kLockOuts, QString::number(lockOuts + 1)), promise, [this, promise, wait] {
                             thenOn(removeKey(kFails), this, [promise, wait](QFuture<void> done) {
                                 try {
                                     done.waitForFinished();
                                 } catch (...) {
                                     // The count stays at its last value: stricter, never looser.
                                 }
                                 finishWith(promise, PinVerdict::lockedOut(wait));
                             });
                         });
                     });
            });
            return;
        }
        then(this, writeKey(kFails, QString::number(count)), promise,
             [promise, count] { finishWith(promise, PinVerdict::rejected(kMaxFails - count)); });
    });
    return promise->future();
}

}  // namespace borvik

#include "moc_pin_store.cpp"
