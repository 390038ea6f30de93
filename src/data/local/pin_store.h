#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QLockFile;

namespace borvik {

// Secret strings by key. Every call is asynchronous; calls run in the order
// they were made. A failing call fails its future.
class SecureKeyValueStore {
public:
    virtual ~SecureKeyValueStore() = default;
    virtual QFuture<std::optional<QString>> read(const QString& key) = 0;
    virtual QFuture<void> write(const QString& key, const QString& value) = 0;
    virtual QFuture<void> remove(const QString& key) = 0;
};

// The answer of PinLock::verify.
struct PinVerdict {
    enum class Kind { accepted, rejected, lockedOut };
    Kind kind = Kind::accepted;
    int attemptsLeft = 0;   // rejected: 4 down to 1
    qint64 waitMs = 0;      // lockedOut: the time still to wait

    static PinVerdict accepted() { return {}; }
    static PinVerdict rejected(int attemptsLeft) { return {Kind::rejected, attemptsLeft, 0}; }
    static PinVerdict lockedOut(qint64 waitMs) { return {Kind::lockedOut, 0, waitMs}; }
    bool operator==(const PinVerdict&) const = default;
};

// The secure storage could not be read or written; the PIN state is unknown
// or the change did not happen.
class PinStorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/**
 * The program's optional PIN and its wrong-attempt bookkeeping, kept in the
 * secure storage under "pin_hash", "pin_salt", "pin_fails" and
 * "pin_lock_until", "pin_lockouts" (and, during a change, "pin_salt_next"). Nothing is cached: every call reads or
 * writes the store. The stored key is PBKDF2-HMAC-SHA256 of the PIN's UTF-8 bytes with a 16-byte random salt, 20000
 * iterations, 32 bytes, as base64.
 *
 * Writes are ordered so that a failure part-way never strands the user: a new
 * PIN's salt is staged under "pin_salt_next" beside the old one, then its
 * hash replaces the old hash, then the salt moves into "pin_salt". The old PIN
 * opens until the new hash is written, the new one from then on; a failing
 * write before that fails the call and leaves the old PIN. A wrong PIN whose
 * count or lock-out cannot be stored fails verify() instead of giving another
 * free attempt.
 *
 * Calls run one at a time, in the order they were made: a wrong PIN's count
 * is read and written back with nothing in between, so checks sent together
 * are each counted and the fifth locks out. With shareTurnsThrough() the
 * same holds between copies of the program.
 *
 * Each lock-out in a row waits longer (30 s, 1 min, 5 min, 15 min, then an
 * hour each), counted under "pin_lockouts" until the next right PIN, so a
 * restart does not shorten it. The empty text is never a PIN: it is not
 * compared and not counted.
 *
 * @code
 * PinLock lock(store);
 * thenOn(lock.setPin("1234"), ctx, [&] { ... });
 * thenOn(lock.verify("1111"), ctx, [](PinVerdict v) { if (v.kind == PinVerdict::Kind::rejected) ... });
 * @endcode
 */
class PinLock : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaltBytes = 16;
    static constexpr int kIterations = 20000;
    static constexpr int kKeyBytes = 32;
    static constexpr int kMaxFails = 5;
    // The first lock-out's wait; each further one in a row waits longer.
    static constexpr qint64 kLockOutMs = 30'000;
    // The waits of the first, second... lock-out since the last right PIN;
    // from the last on, every lock-out waits as long as it.
    static const std::vector<qint64>& lockOutWaits();
    // How long the lock-out after `previousLockOuts` earlier ones lasts.
    static qint64 lockOutWait(int previousLockOuts);

    using LocalClock = std::function<QDateTime()>;
    using RandomBytes = std::function<QByteArray(int count)>;

    // Defaults: the system's time (Clock::systemNowUtc) in local time, the
    // system's secure random source.
    explicit PinLock(std::shared_ptr<SecureKeyValueStore> store, LocalClock clock = {}, RandomBytes random = {},
                     QObject* parent = nullptr);

    // Makes every change of the stored PIN state hold the lock file `path`
    // (created when missing) for its whole read-and-write: every copy of the
    // program with the same file takes its turn with the others, so two
    // copies can never both count a wrong PIN as the first. Empty: none.
    void shareTurnsThrough(const QString& lockFilePath);

    QFuture<bool> isSet();
    QFuture<void> setPin(const QString& pin);
    QFuture<PinVerdict> verify(const QString& pin);
    QFuture<void> clear();

    // base64 of the derived key; what "pin_hash" holds.
    static QString derive(const QString& pin, const QByteArray& salt);

private:
    template <class T>
    QFuture<T> inTurn(std::function<QFuture<T>()> call);
    void runNext();

    QFuture<void> setPinNow(const QString& pin);
    QFuture<void> clearNow();
    QFuture<PinVerdict> verifyNow(const QString& pin);
    QFuture<std::optional<QString>> readKey(const QString& key);
    QFuture<void> writeKey(const QString& key, const QString& value);
    QFuture<void> removeKey(const QString& key);
    QFuture<PinVerdict> compare(const QString& pin, const QDateTime& now);
    QFuture<PinVerdict> countWrongPin(const QDateTime& now);

    std::shared_ptr<SecureKeyValueStore> m_store;
    LocalClock m_clock;
    RandomBytes m_random;
    // Calls `then` with the turn lock held (or nothing to hold), or with the
    // failure to take it within its time.
    void takeSharedTurn(std::function<void(std::shared_ptr<QLockFile> held, std::exception_ptr failure)> then);

    std::deque<std::function<void()>> m_waiting;
    bool m_running = false;
    QString m_turnLockFile;
};

}  // namespace borvik
