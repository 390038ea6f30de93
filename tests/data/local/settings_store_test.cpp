/*
 * Checks the settings store against an in-memory SQLite database that the fixture builds again for
 * each test. The store and the test body share one AppDatabase, so a test can bypass the store to
 * inspect or plant sync_meta rows directly. Store calls are asynchronous: await delivers their
 * result, or rethrows their failure, before an expectation looks at it.
 */
#include "data/local/settings_store.h"

#include "core/utils/clock.h"
#include "db_test_support.h"

namespace borvik {
namespace {

using testing::at;
using testing::await;

class SettingsStoreTest : public ::testing::Test {
protected:
    // Must stay declared before settings: members are constructed in declaration order and the
    // store is built from this database.
    AppDatabase db{openDatabaseAt(":memory:")};
    SettingsStore settings{db};
};

TEST_F(SettingsStoreTest, readsWhatWasWrittenLastAndNothingForUnknownKeys) {
    EXPECT_EQ(await(settings.read("pref_theme_mode")), std::nullopt);

    FixedClock clock(at(1000));
    await(settings.write("pref_close_to_tray", "1"));
    clock.set(at(2000));
    settings.write("pref_close_to_tray", "0"); // not awaited: calls run in order
    EXPECT_EQ(await(settings.read("pref_close_to_tray")), QStringLiteral("0"));

    const auto rows = await(db.read([&](Connection& c) { return db.syncMeta().select(c); }));
    // Two writes to one key leave a single row carrying the second write's time, so a rewrite
    // replaces value and timestamp together.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].updatedAt, at(2000));

    await(settings.write("pref_locale", ""));
    // An empty text counts as a stored value and must not collapse into nullopt.
    EXPECT_EQ(await(settings.read("pref_locale")), QString(""));
    EXPECT_EQ(await(settings.read("PREF_LOCALE")), std::nullopt); // keys compare exactly
}

TEST_F(SettingsStoreTest, nullValueReadsAsNothing) {
    // Plants a row whose value is NULL; read answers nullopt, the same as for a key without a row.
    await(db.customStatement("INSERT INTO sync_meta (key, value, updated_at) VALUES ('k', NULL, 0)"));
    EXPECT_EQ(await(settings.read("k")), std::nullopt);
}

TEST_F(SettingsStoreTest, deleteIsQuietForMissingKeys) {
    await(settings.write("device_id", "abc"));
    await(settings.remove("device_id"));
    EXPECT_NO_THROW(await(settings.remove("device_id")));
    EXPECT_EQ(await(settings.read("device_id")), std::nullopt);
}

TEST_F(SettingsStoreTest, keyLongerThanFiftyIsRefusedAndNothingStored) {
    // One past the limit of 50; the last line of the test shows that exactly 50 passes.
    const QString longKey(51, QLatin1Char('k'));
    try {
        await(settings.write(longKey, "v"));
        FAIL() << "a 51-character key must be refused";
    } catch (const InvalidDataException& e) {
        ASSERT_EQ(e.failures().size(), 1u);
        EXPECT_EQ(e.failures()[0], (ValidationFailure{"key", ValidationFailure::Kind::AtMost, 50}));
    }
    EXPECT_EQ(await(settings.read(longKey)), std::nullopt);
    EXPECT_NO_THROW(await(settings.write(QString(50, QLatin1Char('k')), "v")));
}

TEST_F(SettingsStoreTest, wipeAllForgetsEverySetting) {
    await(settings.write("sync_cursor", "42"));
    await(settings.write("pref_locale", "ru"));
    await(db.wipeAll());
    EXPECT_EQ(await(settings.read("sync_cursor")), std::nullopt);
    EXPECT_EQ(await(settings.read("pref_locale")), std::nullopt);
}

} // namespace
} // namespace borvik
