/*
 * Checks an asynchronous secret store that passes its calls to a keyring one at a time and keeps a
 * list of its keys in that same keyring. LaterBackend plays the keyring with a map and answers
 * through zero timers, so the tests must turn the event loop before they read a result that
 * depends on it. The storage owns the backend, while each test keeps a plain pointer to it to
 * cause failures, change entries unseen by the storage and count calls. Covered are order,
 * failures, a missing keyring, a damaged key list and a call that gets no answer.
 */
#include "host_test_support.h"
#include "plugins/keychain_secure_storage.h"

#include <QMap>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <vector>

namespace borvik {
namespace {

using testing::processEventsUntil;

// A keyring that answers on a later turn of the event loop, as the real one
// does, and can be made to fail or to hang.
class LaterBackend final : public SecretBackend {
public:
    // What the keyring holds, including the storage's own key list under kIndex.
    QMap<QString, QString> entries;
    bool failing = false;
    // Fails only the calls on this key (e.g. the key list).
    QString failingKey;
    // The next this-many calls never answer by themselves; their callbacks wait in `held`.
    int hangNext = 0;
    std::vector<Callback> held;
    // Counts reads, writes and removes, also those that fail or hang, but not reachable. Zero
    // therefore proves that a call was settled before it got to the keyring.
    int calls = 0;
    bool keyringThere = true;

    bool reachable() override { return keyringThere; }

    // A key that is not there gives an Outcome with neither value nor error text, so it is an
    // answer and not a failure.
    void read(const QString& key, Callback done) override {
        answer(key, std::move(done), [this, key] {
            return Outcome{entries.contains(key) ? std::optional(entries.value(key)) : std::nullopt, {}};
        });
    }
    void write(const QString& key, const QString& value, Callback done) override {
        answer(key, std::move(done), [this, key, value] {
            entries.insert(key, value);
            return Outcome{};
        });
    }
    void remove(const QString& key, Callback done) override {
        answer(key, std::move(done), [this, key] {
            entries.remove(key);
            return Outcome{};
        });
    }

private:
    // The common path of the three calls. A hanging call is sorted out first: its callback is kept
    // and its act dropped, so it never touches the entries. Otherwise act runs when the timer
    // fires, not when the call is made, so a storage that did not wait for one answer before the
    // next call would see old entries.
    void answer(const QString& key, Callback done, std::function<Outcome()> act) {
        ++calls;
        if (hangNext > 0) {
            --hangNext;
            held.push_back(std::move(done));
            return;
        }
        // Decided when the call is made, so changing the flags later does not affect an answer
        // already on its way. An empty failingKey selects no key.
        const bool fail = failing || (!failingKey.isEmpty() && key == failingKey);
        // On failure act is not run, so a failed write or remove leaves the entries as they were.
        QTimer::singleShot(0, [done = std::move(done), act = std::move(act), fail] {
            done(fail ? Outcome{std::nullopt, QStringLiteral("keyring locked")} : act());
        });
    }
};

// The entry that holds the key list. Tests use it to make only the list fail, or to plant damaged
// text.
const QString kIndex = QLatin1String(SerialSecureStorage::kKeyIndex);

// Turns the event loop until the future is done. Calling result() straight away would block this
// thread, and the timers that carry the answers would never fire. A stored failure is thrown again
// by result().
template <class T>
T await(QFuture<T> future) {
    EXPECT_TRUE(processEventsUntil([&] { return future.isFinished(); }));
    return future.result();
}

inline void awaitVoid(QFuture<void> future) {
    EXPECT_TRUE(processEventsUntil([&] { return future.isFinished(); }));
    future.waitForFinished();  // rethrows a failure
}

class SerialSecureStorageTest : public ::testing::Test {
protected:
    // Owned by storage through the unique_ptr below and valid as long as it. It must stay declared
    // first, because storage is initialized from it.
    LaterBackend* backend = new LaterBackend;
    SerialSecureStorage storage{std::unique_ptr<SecretBackend>(backend)};
};

// With no keyring on the machine nothing can be stored: the program must
// read "nothing" (and start signed out) instead of failing every read, while
// a write still fails, so nothing is taken for saved.
TEST(SerialSecureStorageWithoutKeyring, readsFindNothingAndWritesFailWithoutCallingIt) {
    auto* backend = new LaterBackend;
    backend->keyringThere = false;
    SerialSecureStorage storage{std::unique_ptr<SecretBackend>(backend)};
    EXPECT_FALSE(storage.isAvailable());
    EXPECT_EQ(await(storage.read(QStringLiteral("pin_hash"))), std::nullopt);
    EXPECT_TRUE(await(storage.readAll()).isEmpty());
    // Removing succeeds here: with no keyring there is nothing left to remove.
    awaitVoid(storage.remove(QStringLiteral("pin_hash")));
    try {
        awaitVoid(storage.write(QStringLiteral("access_token"), QStringLiteral("secret")));
        ADD_FAILURE() << "a write without a keyring succeeded";
    } catch (const std::exception& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("keyring is not available"))) << e.what();
    }
    EXPECT_EQ(backend->calls, 0);
}

TEST_F(SerialSecureStorageTest, callsIssuedTogetherRunInOrder) {
    // Issued without waiting in between: each sees the ones before it.
    QFuture<void> first = storage.write(QStringLiteral("access_token"), QStringLiteral("a1"));
    QFuture<std::optional<QString>> afterWrite = storage.read(QStringLiteral("access_token"));
    QFuture<void> second = storage.write(QStringLiteral("access_token"), QStringLiteral("a2"));
    QFuture<void> removed = storage.remove(QStringLiteral("access_token"));
    QFuture<std::optional<QString>> afterRemove = storage.read(QStringLiteral("access_token"));

    // The answer is a1 although the write of a2 was issued before this wait, so the read kept its
    // place in the queue.
    EXPECT_EQ(await(afterWrite), std::optional<QString>(QStringLiteral("a1")));
    EXPECT_EQ(await(afterRemove), std::nullopt);
    // Only reads were awaited, but the last one cannot finish before the calls ahead of it.
    EXPECT_TRUE(first.isFinished() && second.isFinished() && removed.isFinished());
}

TEST_F(SerialSecureStorageTest, readAllGivesEveryKeyWrittenAndNotRemoved) {
    storage.write(QStringLiteral("pin_hash"), QStringLiteral("h"));
    storage.write(QStringLiteral("pin_salt"), QStringLiteral("s"));
    storage.write(QStringLiteral("pin_hash"), QStringLiteral("h2"));
    storage.write(QStringLiteral("refresh_token"), QStringLiteral("r"));
    storage.remove(QStringLiteral("pin_salt"));
    storage.remove(QStringLiteral("never_written"));
    // The futures above are dropped on purpose of order alone: readAll queues behind them, so
    // waiting for it covers them too. The second pin_hash replaces h with h2, pin_salt is gone,
    // and removing a key never written does no harm.
    const QMap<QString, QString> all = await(storage.readAll());

    EXPECT_EQ(all, (QMap<QString, QString>{{"pin_hash", "h2"}, {"refresh_token", "r"}}));
}

TEST_F(SerialSecureStorageTest, aKeyGoneFromTheKeyringIsLeftOutOfReadAll) {
    awaitVoid(storage.write(QStringLiteral("device"), QStringLiteral("1")));
    awaitVoid(storage.write(QStringLiteral("other"), QStringLiteral("2")));
    backend->entries.remove(QStringLiteral("device"));  // another program removed it
    // The list still names device, but its read finds no value. That key is skipped instead of
    // failing the whole call.
    EXPECT_EQ(await(storage.readAll()), (QMap<QString, QString>{{"other", "2"}}));
}

TEST_F(SerialSecureStorageTest, failuresFailTheFutureAndTheNextCallsStillRun) {
    backend->failing = true;
    QFuture<std::optional<QString>> read = storage.read(QStringLiteral("pin_hash"));
    QFuture<void> write = storage.write(QStringLiteral("pin_hash"), QStringLiteral("h"));
    QFuture<QMap<QString, QString>> all = storage.readAll();
    // All three must be finished first, since result() and waitForFinished() would block the event
    // loop they depend on.
    ASSERT_TRUE(processEventsUntil([&] { return read.isFinished() && write.isFinished() && all.isFinished(); }));
    EXPECT_THROW(read.result(), std::runtime_error);
    EXPECT_THROW(write.waitForFinished(), std::runtime_error);
    EXPECT_THROW(all.result(), std::runtime_error);

    backend->failing = false;
    // The same storage is used again, which shows that a failed call releases the queue for the
    // next one.
    awaitVoid(storage.write(QStringLiteral("pin_hash"), QStringLiteral("h")));
    EXPECT_EQ(await(storage.read(QStringLiteral("pin_hash"))), std::optional<QString>(QStringLiteral("h")));
}

TEST_F(SerialSecureStorageTest, theEmptyKeyAndTheKeyListAreRefusedToEveryCall) {
    // Writing [] under the list's own name would empty the list and hide the stored keys from
    // readAll, so that name is closed to callers.
    for (const QString& key : {kIndex, QString()}) {
        QFuture<void> write = storage.write(key, QStringLiteral("[]"));
        QFuture<void> remove = storage.remove(key);
        QFuture<std::optional<QString>> read = storage.read(key);
        // The event loop is not turned before these waits, so the refusals have to be complete
        // without it.
        EXPECT_THROW(write.waitForFinished(), std::runtime_error) << qPrintable(key);
        EXPECT_THROW(remove.waitForFinished(), std::runtime_error) << qPrintable(key);
        EXPECT_THROW(read.waitForFinished(), std::runtime_error) << qPrintable(key);
    }
    EXPECT_EQ(backend->calls, 0);
}

TEST_F(SerialSecureStorageTest, aWriteThatCannotListItsKeyFailsAndStoresNothing) {
    backend->failingKey = kIndex;
    QFuture<void> write = storage.write(QStringLiteral("pin_hash"), QStringLiteral("h"));
    ASSERT_TRUE(processEventsUntil([&] { return write.isFinished(); }));
    EXPECT_THROW(write.waitForFinished(), std::runtime_error);
    // The value's own key would not have failed, so its absence shows that the list is dealt with
    // first. In the other order a secret could be stored that readAll does not know about.
    EXPECT_FALSE(backend->entries.contains(QStringLiteral("pin_hash")));

    // Once the list can be written again, the write goes through and is listed.
    backend->failingKey.clear();
    awaitVoid(storage.write(QStringLiteral("pin_hash"), QStringLiteral("h")));
    EXPECT_EQ(await(storage.readAll()), (QMap<QString, QString>{{"pin_hash", "h"}}));
}

TEST_F(SerialSecureStorageTest, aDamagedKeyListIsReportedAndKeptNotReset) {
    // A usable list is a JSON array of non-empty strings. These break that in turn: no JSON at
    // all, an object, a number among the keys and an empty key. One bad entry spoils the whole
    // list, even with a good "a" beside it.
    const QString damaged[] = {QStringLiteral("not json"), QStringLiteral(R"({"keys":["a"]})"),
                               QStringLiteral(R"(["a", 7])"), QStringLiteral(R"(["a", ""])")};
    for (const QString& text : damaged) {
        // Each round starts from fresh entries. The value of a is present, so readAll must fail
        // because of the list and not for want of data.
        backend->entries = {{kIndex, text}, {QStringLiteral("a"), QStringLiteral("1")}};
        QFuture<void> write = storage.write(QStringLiteral("b"), QStringLiteral("2"));
        QFuture<QMap<QString, QString>> all = storage.readAll();
        ASSERT_TRUE(processEventsUntil([&] { return write.isFinished() && all.isFinished(); }));
        EXPECT_THROW(write.waitForFinished(), std::runtime_error) << qPrintable(text);
        EXPECT_THROW(all.result(), std::runtime_error) << qPrintable(text);
        EXPECT_EQ(backend->entries.value(kIndex), text) << "the list is left for repair, not emptied";
        // Had the damaged list been taken as empty, this write would have saved a list with only b
        // and lost track of a.
        EXPECT_FALSE(backend->entries.contains(QStringLiteral("b"))) << qPrintable(text);
    }
}

TEST(SerialSecureStorageLimitTest, aKeyringCallThatNeverAnswersFailsAndLaterCallsRun) {
    auto* backend = new LaterBackend;
    // The second argument limits how long a keyring call may stay unanswered; 50 ms keeps the test
    // short.
    SerialSecureStorage storage(std::unique_ptr<SecretBackend>(backend), std::chrono::milliseconds(50));
    backend->entries.insert(QStringLiteral("pin_hash"), QStringLiteral("h"));
    // Only the next backend call hangs: the read of pin_salt takes it, and the read of pin_hash
    // behind it is answered normally.
    backend->hangNext = 1;

    QFuture<std::optional<QString>> stuck = storage.read(QStringLiteral("pin_salt"));
    QFuture<std::optional<QString>> after = storage.read(QStringLiteral("pin_hash"));
    // The second read waits in the queue until the first is given up, so both finish only after
    // the limit has passed.
    ASSERT_TRUE(processEventsUntil([&] { return stuck.isFinished() && after.isFinished(); }));
    try {
        stuck.waitForFinished();
        ADD_FAILURE() << "a call with no answer reported success";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QStringLiteral("did not answer")), -1) << error.what();
    }
    EXPECT_EQ(after.result(), std::optional<QString>(QStringLiteral("h")));

    // The stuck call's answer, when it comes at last, changes nothing.
    ASSERT_EQ(backend->held.size(), 1u);
    // This callback belongs to a future that has already failed. It must neither complete it again
    // nor pass for the answer to another call, so the read that follows must give h and not late.
    backend->held.front()(SecretBackend::Outcome{QStringLiteral("late"), {}});
    EXPECT_EQ(await(storage.read(QStringLiteral("pin_hash"))), std::optional<QString>(QStringLiteral("h")));
}

} // namespace
} // namespace borvik
