#include "host_test_support.h"
#include "plugins/keychain_secure_storage.h"

#include <QMap>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace borvik {
namespace {

using testing::processEventsUntil;

// A keyring that answers on a later turn of the event loop, as the real one
// does, and can be made to fail.
class LaterBackend final : public SecretBackend {
public:
    QMap<QString, QString> entries;
    bool failing = false;
    int calls = 0;

    void read(const QString& key, Callback done) override {
        answer(std::move(done), [this, key] {
            return Outcome{entries.contains(key) ? std::optional(entries.value(key)) : std::nullopt, {}};
        });
    }
    void write(const QString& key, const QString& value, Callback done) override {
        answer(std::move(done), [this, key, value] {
            entries.insert(key, value);
            return Outcome{};
        });
    }
    void remove(const QString& key, Callback done) override {
        answer(std::move(done), [this, key] {
            entries.remove(key);
            return Outcome{};
        });
    }

private:
    void answer(Callback done, std::function<Outcome()> act) {
        ++calls;
        QTimer::singleShot(0, [this, done = std::move(done), act = std::move(act)] {
            done(failing ? Outcome{std::nullopt, QStringLiteral("keyring locked")} : act());
        });
    }
};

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
    LaterBackend* backend = new LaterBackend;
    SerialSecureStorage storage{std::unique_ptr<SecretBackend>(backend)};
};

TEST_F(SerialSecureStorageTest, callsIssuedTogetherRunInOrder) {
    // Issued without waiting in between: each sees the ones before it.
    QFuture<void> first = storage.write(QStringLiteral("access_token"), QStringLiteral("a1"));
    QFuture<std::optional<QString>> afterWrite = storage.read(QStringLiteral("access_token"));
    QFuture<void> second = storage.write(QStringLiteral("access_token"), QStringLiteral("a2"));
    QFuture<void> removed = storage.remove(QStringLiteral("access_token"));
    QFuture<std::optional<QString>> afterRemove = storage.read(QStringLiteral("access_token"));

    EXPECT_EQ(await(afterWrite), std::optional<QString>(QStringLiteral("a1")));
    EXPECT_EQ(await(afterRemove), std::nullopt);
    EXPECT_TRUE(first.isFinished() && second.isFinished() && removed.isFinished());
}

TEST_F(SerialSecureStorageTest, readAllGivesEveryKeyWrittenAndNotRemoved) {
    storage.write(QStringLiteral("pin_hash"), QStringLiteral("h"));
    storage.write(QStringLiteral("pin_salt"), QStringLiteral("s"));
    storage.write(QStringLiteral("pin_hash"), QStringLiteral("h2"));
    storage.write(QStringLiteral("refresh_token"), QStringLiteral("r"));
    storage.remove(QStringLiteral("pin_salt"));
    storage.remove(QStringLiteral("never_written"));
    const QMap<QString, QString> all = await(storage.readAll());

    EXPECT_EQ(all, (QMap<QString, QString>{{"pin_hash", "h2"}, {"refresh_token", "r"}}));
}

TEST_F(SerialSecureStorageTest, aKeyGoneFromTheKeyringIsLeftOutOfReadAll) {
    awaitVoid(storage.write(QStringLiteral("device"), QStringLiteral("1")));
    awaitVoid(storage.write(QStringLiteral("other"), QStringLiteral("2")));
    backend->entries.remove(QStringLiteral("device"));  // another program removed it
    EXPECT_EQ(await(storage.readAll()), (QMap<QString, QString>{{"other", "2"}}));
}

TEST_F(SerialSecureStorageTest, failuresFailTheFutureAndTheNextCallsStillRun) {
    backend->failing = true;
    QFuture<std::optional<QString>> read = storage.read(QStringLiteral("pin_hash"));
    QFuture<void> write = storage.write(QStringLiteral("pin_hash"), QStringLiteral("h"));
    QFuture<QMap<QString, QString>> all = storage.readAll();
    ASSERT_TRUE(processEventsUntil([&] { return read.isFinished() && write.isFinished() && all.isFinished(); }));
    EXPECT_THROW(read.result(), std::runtime_error);
    EXPECT_THROW(write.waitForFinished(), std::runtime_error);
    EXPECT_THROW(all.result(), std::runtime_error);

    backend->failing = false;
    awaitVoid(storage.write(QStringLiteral("pin_hash"), QStringLiteral("h")));
    EXPECT_EQ(await(storage.read(QStringLiteral("pin_hash"))), std::optional<QString>(QStringLiteral("h")));
}

TEST_F(SerialSecureStorageTest, theKeyListItselfCanNeitherBeWrittenNorRemoved) {
    const QString reserved = QLatin1String(SerialSecureStorage::kKeyIndex);
    QFuture<void> write = storage.write(reserved, QStringLiteral("[]"));
    QFuture<void> remove = storage.remove(reserved);
    QFuture<void> empty = storage.write(QString(), QStringLiteral("x"));
    EXPECT_THROW(write.waitForFinished(), std::runtime_error);
    EXPECT_THROW(remove.waitForFinished(), std::runtime_error);
    EXPECT_THROW(empty.waitForFinished(), std::runtime_error);
    EXPECT_EQ(backend->calls, 0);
}

} // namespace
} // namespace borvik
