#pragma once

#include "core/state/state_test_support.h"
#include "core/utils/clock.h"
#include "data/local/fake_secure_store.h"
#include "features/security/security_providers.h"
#include "features/settings/fake_preference_storage.h"
#include "features/shell/shell_test_support.h"

#include <QTest>

#include <functional>

namespace borvik::testing {

// A container with an in-memory secure store and preferences, a signed-in
// owner, and a fixed clock the test moves.
struct SecurityHarness {
    std::shared_ptr<FakeSecureStore> secrets = std::make_shared<FakeSecureStore>();
    std::shared_ptr<FakePreferenceStorage> prefs = std::make_shared<FakePreferenceStorage>();
    FixedClock clock{QDateTime(QDate(2025, 3, 9), QTime(8, 0), Qt::UTC)};
    std::unique_ptr<ProviderContainer> container;

    void start(std::optional<Session> session = sessionAs(UserRole::owner)) {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithValue<SecureKeyValueStore>(secureKeyValueStoreProvider, secrets),
            overrideWithValue<PreferenceStorage>(preferenceStorageProvider, prefs), authAs(std::move(session))});
    }
    // Stores a PIN as a previous run would have.
    void storePin(const QString& pin) {
        PinLock lock(secrets);
        auto done = lock.setPin(pin);
        QTest::qWaitFor([&] { return done.isFinished(); }, 3000);
    }
    void advanceSecs(qint64 secs) { clock.advanceSecs(secs); }
    // Back to a fresh start: nothing stored, the clock at its first value.
    void reset() {
        container.reset();
        secrets = std::make_shared<FakeSecureStore>();
        prefs = std::make_shared<FakePreferenceStorage>();
        clock.set(QDateTime(QDate(2025, 3, 9), QTime(8, 0), Qt::UTC));
    }
};

// Spins the event loop until the condition holds; three seconds is ample for
// the harness's in-memory stores, so a false condition fails the test.
inline bool settled(const std::function<bool()>& condition) { return QTest::qWaitFor(condition, 3000); }

}  // namespace borvik::testing
