#pragma once

#include "core/state/provider.h"
#include "data/local/pin_store.h"
#include "features/root/preference_controller.h"

namespace borvik {

// The platform's secure storage as the PIN store sees it; without a secure
// storage plug-in every call fails (never "nothing stored"). Tests override it.
extern const Provider<SecureKeyValueStore> secureKeyValueStoreProvider;

// The PIN store of the process.
extern const Provider<PinLock> pinLockProvider;

// Whether a PIN is stored; computed on first read and again after each
// invalidation (a PIN set, changed or removed, the lock screen's log-out).
extern const FutureProvider<bool> pinExistsProvider;

/**
 * The lock state: loading at start, then locked exactly when a PIN is stored.
 * Built once per process and never recomputed from the store; the lock screen
 * and the idle and background checks change it.
 */
class LockController : public AsyncController<bool> {
    Q_OBJECT
public:
    explicit LockController(Ref ref) : m_ref(std::move(ref)) {}

    // Locks unless a PIN is known to be absent (a failing check locks too).
    QFuture<void> lockNow();
    // Verifies the PIN; an accepted one unlocks. A failing verify stays locked
    // and passes its failure on.
    QFuture<PinVerdict> unlock(const QString& pin);
    // Unlocked without a check: after a PIN change in Settings and after the
    // lock screen's log-out.
    void refreshWithoutLocking() { setValue(false); }

    // Locked, also while loading or failed.
    bool isLocked() const {
        const auto& s = state();
        return s.isLoading() || s.hasError() || s.valueOr(true);
    }

Q_SIGNALS:
    // An accepted PIN: the user is active now.
    void unlocked();

private:
    Ref m_ref;
};
extern const Provider<LockController> lockControllerProvider;

// "pref_auto_lock_min": idle minutes before the lock, 0 (or less) is off;
// default 5; text that is not an integer reads as 5.
class AutoLockController : public PreferenceController<int> {
public:
    static constexpr int kDefault = 5;
    explicit AutoLockController(Ref ref);
};
extern const Provider<AutoLockController> autoLockMinutesProvider;

// "pref_biometric": kept for the stored setting only; nothing offers a
// biometric unlock here, so it has no setter and changes nothing.
class BiometricPrefController : public PreferenceController<bool> {
public:
    explicit BiometricPrefController(Ref ref);
};
extern const Provider<BiometricPrefController> biometricPrefProvider;

}  // namespace borvik
