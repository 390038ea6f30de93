#include "data/local/fake_secure_store.h"
#include "data/local/pin_store.h"

#include "core/utils/clock.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::FakeSecureStore;
using Verdict = PinVerdict::Kind;

// Lets the lock's continuations run; true when the future finished in time.
template <class T>
bool finish(QFuture<T> future) {
    return QTest::qWaitFor([&] { return future.isFinished(); }, 3000);
}

template <class T>
bool fails(QFuture<T> future) {
    if (!finish(future)) return false;
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)future.result();
    } catch (const std::exception&) {
        return true;
    }
    return false;
}

class PinLockTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSecureStore> store = std::make_shared<FakeSecureStore>();
    QDateTime now = QDateTime(QDate(2025, 3, 9), QTime(10, 0));
    int salts = 0;
    PinLock lock{store, [this] { return now; }, [this](int n) { return QByteArray(n, char(++salts)); }};

    PinVerdict verify(const QString& pin) {
        auto f = lock.verify(pin);
        EXPECT_TRUE(finish(f));
        return f.result();
    }
    void setPin(const QString& pin) {
        auto f = lock.setPin(pin);
        EXPECT_TRUE(finish(f));
        f.waitForFinished();
    }
    bool isSet() {
        auto f = lock.isSet();
        EXPECT_TRUE(finish(f));
        return f.result();
    }
};

TEST_F(PinLockTest, derivesTheStandardPbkdf2Sha256Key) {
    // Reference values from Python's hashlib.pbkdf2_hmac("sha256", pin, salt, 20000, 32).
    struct Case {
        const char* what;
        QString pin;
        QByteArray salt;
        const char* base64;
    };
    QByteArray counting(16, 0);
    for (int i = 0; i < 16; ++i) counting[i] = char(i);
    const Case cases[] = {
        {"digits", QStringLiteral("1234"), QByteArray(16, 'a'), "+egWMNCUXspNV8tP6Vi1z1jNgPSdIw6k3l6MYxTseHc="},
        {"utf-8 text", QStringLiteral("пароль"), counting, "z0UF6jnbOzIo366yOxPO9rzCgWZ6wbipBC5b+zgl3yE="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PinLock::derive(c.pin, c.salt), QString::fromLatin1(c.base64)) << c.what;
    }
}

TEST_F(PinLockTest, withNothingStoredEveryPinIsAccepted) {
    EXPECT_FALSE(isSet());
    EXPECT_EQ(verify(QString()).kind, Verdict::accepted);
    EXPECT_EQ(verify(QStringLiteral("0000")).kind, Verdict::accepted);
}

TEST_F(PinLockTest, storesSaltAndHashAndAcceptsOnlyTheRightPin) {
    setPin(QStringLiteral("2580"));
    EXPECT_TRUE(isSet());
    EXPECT_EQ(store->values.value(QStringLiteral("pin_salt")).size(), 24);
    EXPECT_EQ(store->values.value(QStringLiteral("pin_hash")).size(), 44);
    const auto first = store->values;
    EXPECT_EQ(verify(QStringLiteral("2580")).kind, Verdict::accepted);
    EXPECT_EQ(verify(QStringLiteral(" 2580")), PinVerdict::rejected(4));  // used exactly as passed
    setPin(QStringLiteral("2580"));
    EXPECT_NE(store->values.value(QStringLiteral("pin_salt")), first.value(QStringLiteral("pin_salt")));
    EXPECT_NE(store->values.value(QStringLiteral("pin_hash")), first.value(QStringLiteral("pin_hash")));
    EXPECT_FALSE(store->values.contains(QStringLiteral("pin_fails")));
}

TEST_F(PinLockTest, fifthWrongPinLocksOutForThirtySeconds) {
    setPin(QStringLiteral("1234"));
    for (int left = 4; left >= 1; --left) {
        EXPECT_EQ(verify(QStringLiteral("0000")), PinVerdict::rejected(left)) << left;
    }
    EXPECT_EQ(verify(QStringLiteral("9999")), PinVerdict::lockedOut(30'000));
    EXPECT_FALSE(store->values.contains(QStringLiteral("pin_fails")));
    now = now.addMSecs(12'500);
    EXPECT_EQ(verify(QStringLiteral("1234")), PinVerdict::lockedOut(17'500));  // right PIN does not unlock
    now = now.addMSecs(17'500);
    EXPECT_EQ(verify(QStringLiteral("9999")), PinVerdict::rejected(4));  // counting starts again
    EXPECT_EQ(verify(QStringLiteral("1234")).kind, Verdict::accepted);
    EXPECT_FALSE(store->values.contains(QStringLiteral("pin_lock_until")));
}

// A slow keyring and a screen that sends checks while one runs: each check
// must still count, or guessing is never slowed down.
TEST_F(PinLockTest, checksSentTogetherAreEachCountedAndTheFifthLocksOut) {
    setPin(QStringLiteral("1234"));
    store->holdReads = true;
    std::vector<QFuture<PinVerdict>> checks;
    for (int i = 0; i < 10; ++i) checks.push_back(lock.verify(QString::number(1000 + i)));
    // Every read waits for a step of the keyring, as over D-Bus.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        store->releaseHeldReads();
        return std::all_of(checks.begin(), checks.end(), [](const auto& check) { return check.isFinished(); });
    }, 5000));
    store->holdReads = false;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(finish(checks[i])) << i;
        const PinVerdict expected = i < 4 ? PinVerdict::rejected(4 - i) : PinVerdict::lockedOut(30'000);
        EXPECT_EQ(checks[i].result(), expected) << i;
    }
    EXPECT_EQ(verify(QStringLiteral("1234")), PinVerdict::lockedOut(30'000));
}

// A stray Enter is not a guess: the empty text is neither compared nor
// counted, and tells how many attempts are left.
TEST_F(PinLockTest, emptyTextIsNotAnAttempt) {
    setPin(QStringLiteral("1234"));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(verify(QString()), PinVerdict::rejected(5)) << i;
    EXPECT_FALSE(store->values.contains(QStringLiteral("pin_fails")));
    EXPECT_EQ(verify(QStringLiteral("0000")), PinVerdict::rejected(4));
    EXPECT_EQ(verify(QString()), PinVerdict::rejected(4));
    EXPECT_EQ(verify(QStringLiteral("0000")), PinVerdict::rejected(3));
}

// Each lock-out in a row waits longer, and the program started again (a new
// store object over the same keyring) goes on from where it was; a right
// PIN starts again from 30 s. Damaged bookkeeping waits the longest.
TEST_F(PinLockTest, lockOutsInARowWaitLongerAcrossRestarts) {
    setPin(QStringLiteral("1234"));
    const qint64 expected[] = {30'000, 60'000, 300'000, 900'000, 3'600'000, 3'600'000};
    for (qint64 wait : expected) {
        PinLock restarted{store, [this] { return now; }};
        PinVerdict last;
        for (int i = 0; i < PinLock::kMaxFails; ++i) {
            auto f = restarted.verify(QStringLiteral("0000"));
            ASSERT_TRUE(finish(f));
            last = f.result();
        }
        EXPECT_EQ(last, PinVerdict::lockedOut(wait));
        now = now.addMSecs(wait - 1);
        auto early = restarted.verify(QStringLiteral("1234"));
        ASSERT_TRUE(finish(early));
        EXPECT_EQ(early.result(), PinVerdict::lockedOut(1)) << wait;
        now = now.addMSecs(1);
    }
    EXPECT_EQ(verify(QStringLiteral("1234")).kind, Verdict::accepted);
    for (int i = 0; i < 4; ++i) verify(QStringLiteral("0000"));
    EXPECT_EQ(verify(QStringLiteral("0000")), PinVerdict::lockedOut(30'000));

    now = now.addSecs(60);
    store->values[QStringLiteral("pin_lockouts")] = QStringLiteral("two");
    for (int i = 0; i < 4; ++i) verify(QStringLiteral("0000"));
    EXPECT_EQ(verify(QStringLiteral("0000")), PinVerdict::lockedOut(3'600'000));

    setPin(QStringLiteral("5678"));  // a new PIN starts afresh
    EXPECT_FALSE(store->values.contains(QStringLiteral("pin_lockouts")));
}

// The walks' clock setting moves the app's clock, not the PIN's wait: a
// restart with a later start must not end a lock-out. Run in a program of its
// own, since the setting is read once, at the clock's first use.
TEST(PinLockClock, theWaitFollowsTheSystemsTimeWhateverTheClocksStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const QDateTime dayAhead = QDateTime::currentDateTime().addDays(1);
            qputenv("BORVIK_CLOCK_START", dayAhead.toString(Qt::ISODate).toUtf8());
            if (Clock::nowUtc() < dayAhead.toUTC().addSecs(-60)) std::_Exit(2);  // the setting took no effect
            auto store = std::make_shared<FakeSecureStore>();
            PinLock lock{store};
            if (!finish(lock.setPin(QStringLiteral("1234")))) std::_Exit(3);
            for (int i = 0; i < PinLock::kMaxFails; ++i) {
                if (!finish(lock.verify(QStringLiteral("0000")))) std::_Exit(3);
            }
            const QDateTime until =
                QDateTime::fromString(store->values.value(QStringLiteral("pin_lock_until")), Qt::ISODate);
            const QDateTime now = QDateTime::currentDateTime();
            std::_Exit(until.isValid() && until > now && until <= now.addSecs(31) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Two copies of the program over one keyring, each with its own store
// object, checking wrong PINs at the same time over a slow keyring: each
// check is counted, as if one copy had made them all.
TEST_F(PinLockTest, copiesSharingTheTurnLockCountEveryCheck) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    setPin(QStringLiteral("1234"));
    PinLock first{store, [this] { return now; }};
    PinLock second{store, [this] { return now; }};
    first.shareTurnsThrough(folder.filePath(QStringLiteral("pin.lock")));
    second.shareTurnsThrough(folder.filePath(QStringLiteral("pin.lock")));
    store->holdReads = true;
    std::vector<QFuture<PinVerdict>> checks;
    for (int i = 0; i < 2; ++i) {
        checks.push_back(first.verify(QStringLiteral("0000")));
        checks.push_back(second.verify(QStringLiteral("1111")));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] {
        store->releaseHeldReads();
        return std::all_of(checks.begin(), checks.end(), [](const auto& check) { return check.isFinished(); });
    }, 10000));
    store->holdReads = false;
    std::vector<int> left;
    for (auto& check : checks) {
        ASSERT_EQ(check.result().kind, Verdict::rejected);
        left.push_back(check.result().attemptsLeft);
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(store->values.value(QStringLiteral("pin_fails")), QStringLiteral("4"));
}

TEST_F(PinLockTest, rightPinResetsTheCountAndNewPinEndsALockOut) {
    setPin(QStringLiteral("1234"));
    for (int i = 0; i < 3; ++i) verify(QStringLiteral("0000"));
    EXPECT_EQ(verify(QStringLiteral("1234")).kind, Verdict::accepted);
    EXPECT_EQ(verify(QStringLiteral("0000")), PinVerdict::rejected(4));
    for (int i = 0; i < 4; ++i) verify(QStringLiteral("0000"));
    EXPECT_EQ(verify(QStringLiteral("1234")).kind, Verdict::lockedOut);
    setPin(QStringLiteral("5678"));
    EXPECT_EQ(verify(QStringLiteral("5678")).kind, Verdict::accepted);
}

TEST_F(PinLockTest, damagedBookkeepingReadsAsNoneAndClearRemovesAll) {
    setPin(QStringLiteral("1234"));
    store->values[QStringLiteral("pin_fails")] = QStringLiteral("many");
    store->values[QStringLiteral("pin_lock_until")] = QStringLiteral("soon");
    EXPECT_EQ(verify(QStringLiteral("0000")), PinVerdict::rejected(4));
    auto cleared = lock.clear();
    ASSERT_TRUE(finish(cleared));
    EXPECT_TRUE(store->values.isEmpty());
    EXPECT_FALSE(isSet());
}

// A store that cannot be read, or a PIN that cannot be checked, never reads as
// "no PIN": the call fails and nothing is accepted or counted.
TEST_F(PinLockTest, unreadableOrDamagedStoreFailsInsteadOfAccepting) {
    struct Case {
        const char* what;
        std::function<void(FakeSecureStore&)> damage;
    };
    const Case cases[] = {
        {"reads fail", [](FakeSecureStore& s) { s.failReads = true; }},
        {"hash unreadable", [](FakeSecureStore& s) { s.failing.insert(QStringLiteral("read:pin_hash")); }},
        {"salt missing", [](FakeSecureStore& s) { s.values.remove(QStringLiteral("pin_salt")); }},
        {"salt not base64", [](FakeSecureStore& s) { s.values[QStringLiteral("pin_salt")] = QStringLiteral("%%%"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        store->values.clear();
        store->failing.clear();
        store->failReads = false;
        setPin(QStringLiteral("1234"));
        c.damage(*store);
        const auto before = store->values;
        EXPECT_TRUE(fails(lock.verify(QStringLiteral("1234"))));
        EXPECT_TRUE(fails(lock.verify(QStringLiteral("0000"))));
        EXPECT_EQ(store->values, before);
    }
    store->failReads = true;
    EXPECT_TRUE(fails(lock.isSet()));
}

// A change cut short by a failing write leaves the old PIN, and says so; once
// the new hash is stored the new PIN opens, whatever fails after it.
TEST_F(PinLockTest, failedPinChangeKeepsTheOldPin) {
    const struct {
        const char* failing;
        bool changed;
    } cases[] = {
        {"remove:pin_fails", false}, {"remove:pin_lock_until", false}, {"write:pin_salt_next", false},
        {"write:pin_hash", false},   {"write:pin_salt", true},         {"remove:pin_salt_next", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        store->failing.clear();
        store->values.clear();
        setPin(QStringLiteral("1111"));
        store->failing.insert(QString::fromLatin1(c.failing));
        EXPECT_EQ(fails(lock.setPin(QStringLiteral("2222"))), !c.changed);
        store->failing.clear();
        ASSERT_TRUE(isSet()) << "a failed change never leaves no PIN";
        EXPECT_EQ(verify(QStringLiteral("1111")).kind == Verdict::accepted, !c.changed);
        EXPECT_EQ(verify(QStringLiteral("2222")).kind == Verdict::accepted, c.changed);
        // The next change settles whatever the failed one left.
        setPin(QStringLiteral("3333"));
        EXPECT_EQ(verify(QStringLiteral("3333")).kind, Verdict::accepted);
        EXPECT_EQ(verify(QStringLiteral("2222")).kind, Verdict::rejected);
        EXPECT_FALSE(store->values.contains(QStringLiteral("pin_salt_next")));
    }
}

TEST_F(PinLockTest, failedRemovalIsReported) {
    setPin(QStringLiteral("1111"));
    store->failing.insert(QStringLiteral("remove:pin_hash"));
    EXPECT_TRUE(fails(lock.clear()));
    store->failing.clear();
    EXPECT_TRUE(isSet());
    EXPECT_EQ(verify(QStringLiteral("1111")).kind, Verdict::accepted);
}

// If a wrong PIN cannot be counted, or its lock-out cannot be stored, verify
// fails: an attacker never gets uncounted attempts.
TEST_F(PinLockTest, uncountableWrongPinFailsInsteadOfGivingFreeAttempts) {
    setPin(QStringLiteral("1234"));
    store->failing.insert(QStringLiteral("write:pin_fails"));
    EXPECT_TRUE(fails(lock.verify(QStringLiteral("0000"))));
    store->failing.clear();
    for (int i = 0; i < 4; ++i) verify(QStringLiteral("0000"));
    store->failing.insert(QStringLiteral("write:pin_lock_until"));
    EXPECT_TRUE(fails(lock.verify(QStringLiteral("0000"))));
    EXPECT_EQ(store->values.value(QStringLiteral("pin_fails")), QStringLiteral("4"));  // still one from lock-out
    store->failing.clear();
    EXPECT_EQ(verify(QStringLiteral("0000")).kind, Verdict::lockedOut);
}

}  // namespace
}  // namespace borvik
