/*
 * Connects the PIN lock to the platform's secure storage and keeps the lock state above it.
 * PinLock is handed a GuardedStore, which forwards to the plug-in or returns a failed future.
 * LockController asks the PinLock and turns the answers into its own state: lockNow() can only
 * lock, and unlock() can only open. A throw while reaching the PinLock becomes a failed future in
 * both, so callers have one way of failing to handle. The two preference controllers at the end
 * only name their keys, defaults and text conversions.
 */
#include "features/security/security_providers.h"

#include "core/utils/async_step.h"
#include "features/root/root_providers.h"
#include "platform/plugin_registry.h"
#include "platform/secure_storage.h"

#include <QDir>
#include <QPromise>
#include <QStandardPaths>

namespace borvik {

namespace {

// The platform's secure storage with its default options. No state.
class GuardedStore : public SecureKeyValueStore {
public:
    explicit GuardedStore(SecureStorage* storage) : m_storage(storage) {}

    QFuture<std::optional<QString>> read(const QString& key) override {
        // A failed future, not an empty optional: an empty one would read as "no PIN stored" and
        // leave the app open.
        if (!m_storage) return missing<std::optional<QString>>();
        return m_storage->read(key);
    }
    QFuture<void> write(const QString& key, const QString& value) override {
        if (!m_storage) return missing<void>();
        return m_storage->write(key, value);
    }
    QFuture<void> remove(const QString& key) override {
        if (!m_storage) return missing<void>();
        return m_storage->remove(key);
    }

private:
    template <class T>
    static QFuture<T> missing() {
        // Returned as a future and not thrown, so a missing plug-in reaches callers the same way
        // as a refused read or write.
        return QtFuture::makeExceptionalFuture<T>(
            std::make_exception_ptr(std::runtime_error("no secure storage is available")));
    }
    // A QPointer turns null when the plug-in object is destroyed, so later calls fail through
    // missing() and do not touch a dead object.
    QPointer<SecureStorage> m_storage;
};

}  // namespace

const Provider<SecureKeyValueStore> secureKeyValueStoreProvider("secureKeyValueStore", [](Ref& ref) {
    SecureStorage* storage = nullptr;
    try {
        storage = ref.read(engineContextProvider)->plugins().get<SecureStorage>();
    } catch (...) {
        storage = nullptr;  // no host: every call fails
    }
    // Built even with a null storage, so whoever depends on the store gets an object whose calls
    // fail, not a provider that throws.
    return std::make_shared<GuardedStore>(storage);
});

const Provider<PinLock> pinLockProvider("pinLock", [](Ref& ref) {
    auto lock = std::make_shared<PinLock>(ref.read(secureKeyValueStoreProvider));
    // The keyring is the user's, shared by every copy of the program they
    // run; so is this folder, where the copies take turns with the count.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    // mkpath also succeeds when the folder already exists. With no folder the lock is still
    // returned, only without the shared file.
    if (!folder.isEmpty() && QDir().mkpath(folder)) lock->shareTurnsThrough(QDir(folder).filePath(QStringLiteral("pin.lock")));
    return lock;
});

const FutureProvider<bool> pinExistsProvider("pinExists",
                                             [](Ref& ref) { return ref.read(pinLockProvider)->isSet(); });

QFuture<void> LockController::lockNow() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<bool> check;
    try {
        check = m_ref.container().read(pinLockProvider)->isSet();
    } catch (...) {
        check = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    // The continuation takes the future itself, not its bool, so that it also runs for a failed
    // check and can lock.
    thenOn(check, this, [this, promise](QFuture<bool> done) {
        bool lock = true;  // an unreadable store locks
        try {
            lock = done.result();
        } catch (...) {
        }
        // Only a true is written: when no PIN is set the state stays as it was, so this call never
        // unlocks.
        if (lock) setValue(true);
        promise->finish();
    });
    return promise->future();
}

QFuture<PinVerdict> LockController::unlock(const QString& pin) {
    QFuture<PinVerdict> verified;
    try {
        verified = m_ref.container().read(pinLockProvider)->verify(pin);
    } catch (...) {
        return QtFuture::makeExceptionalFuture<PinVerdict>(std::current_exception());
    }
    return thenOn(verified, this, [this](PinVerdict verdict) {
        if (verdict.kind == PinVerdict::Kind::accepted) {
            // The state changes before the signal, so a slot of unlocked() already sees isLocked()
            // as false. Verdicts of another kind leave the state alone and just go back to the
            // caller.
            setValue(false);
            Q_EMIT unlocked();
        }
        return verdict;
    });
}

const Provider<LockController> lockControllerProvider("lockController", [](Ref& ref) {
    auto controller = std::make_shared<LockController>(ref);
    // The check runs against the PinLock itself; until it answers the state is loading, which
    // isLocked() counts as locked.
    controller->load(ref, ref.read(pinLockProvider)->isSet());
    return controller;
});

namespace {

// Spaces around the number are allowed: " 15 " gives 15, "0" gives 0 (off), while "abc", an empty
// text or a number too large for int gives 5.
std::optional<int> minutesFromStored(const QString& text) {
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    return ok ? minutes : AutoLockController::kDefault;
}

}  // namespace

AutoLockController::AutoLockController(Ref ref)
    : PreferenceController(std::move(ref), QStringLiteral("pref_auto_lock_min"), kDefault, minutesFromStored,
                           [](const int& minutes) { return QString::number(minutes); }) {}

BiometricPrefController::BiometricPrefController(Ref ref)
    : PreferenceController(std::move(ref), QStringLiteral("pref_biometric"), false, boolFromStored, boolToStored) {}

const Provider<AutoLockController> autoLockMinutesProvider("autoLockMinutes", makeRestored<AutoLockController>);
const Provider<BiometricPrefController> biometricPrefProvider("biometricPref", makeRestored<BiometricPrefController>);

}  // namespace borvik

#include "moc_security_providers.cpp"
