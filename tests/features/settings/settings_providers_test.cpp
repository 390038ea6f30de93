/*
 * Checks how four stored preferences load from and save to a key-value store, using a fake store
 * whose reads and writes can be held back or made to fail. The first read of a provider builds a
 * controller that starts on its default and takes over the stored text later, once pending events
 * have run. That is why each test prepares the store before that first read. A call to set goes
 * the other way: the state changes at once, and the returned future follows the write. Show-tiyin
 * also drives a process-wide flag in Money.
 */
#include "features/settings/desktop_providers.h"
#include "features/settings/settings_providers.h"

#include "core/errors/client_error_reporter.h"
#include "core/state/state_test_support.h"
#include "core/utils/money.h"
#include "features/root/fake_preference_storage.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::drainEvents;
using testing::FakePreferenceStorage;

class PreferencesTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePreferenceStorage> storage = std::make_shared<FakePreferenceStorage>();
    std::unique_ptr<ProviderContainer> container;
    std::vector<QString> reported;

    void SetUp() override {
        // The flag is static and outlives a test, so it is put back to false both here and in
        // TearDown; otherwise one test's choice would change how the next one formats money.
        Money::setShowTiyin(false);
        ErrorHooks::setUncaughtHandler([this](std::exception_ptr e, const std::optional<QString>&) {
            reported.push_back(ErrorReporter::textOf(e));
            return true;
        });
    }
    void TearDown() override {
        // The container goes while the error handler is still installed. The handler captures this
        // fixture, so it has to be removed before the fixture is destroyed.
        container.reset();
        ErrorHooks::setUncaughtHandler(nullptr);
        Money::setShowTiyin(false);
    }
    void start() {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWithValue<PreferenceStorage>(preferenceStorageProvider, storage)});
    }
    // Gives the state after the restore: the read starts it and the drain lets it arrive. With
    // reads held, the same call would still return the default.
    template <class P>
    auto restored(const P& provider) {
        auto controller = container->read(provider);
        drainEvents();
        return controller->state();
    }
};

TEST_F(PreferencesTest, aNewDatabaseGivesTheDefaults) {
    start();
    EXPECT_EQ(restored(themeModeProvider), ThemeMode::system);
    EXPECT_EQ(restored(localeProvider), std::nullopt);
    EXPECT_EQ(restored(moneyTiyinProvider), false);
    EXPECT_EQ(restored(closeToTrayProvider), true);
    // Falling back to a default must not store that default.
    EXPECT_TRUE(storage->writes.empty());
}

TEST_F(PreferencesTest, theDefaultIsThereBeforeTheStoredValueArrives) {
    storage->values[QStringLiteral("pref_theme_mode")] = QStringLiteral("dark");
    storage->holdReads = true;
    start();
    EXPECT_EQ(container->read(themeModeProvider)->state(), ThemeMode::system);
    storage->releaseReads();
    drainEvents();
    EXPECT_EQ(container->read(themeModeProvider)->state(), ThemeMode::dark);
}

TEST_F(PreferencesTest, storedTextsAreReadByEachKeysRule) {
    // Theme names match exactly, so "Dark" falls back to system. The two switches count only "1"
    // as on among these texts: "yes" turns close-to-tray off although its default is on, so an
    // unknown text is not treated like a missing one.
    const struct {
        const char* key;
        const char* stored;
        QString expected;  // the state, spelled as stored
    } cases[] = {
        {"pref_theme_mode", "light", "light"},
        {"pref_theme_mode", "dark", "dark"},
        {"pref_theme_mode", "Dark", "system"},
        {"pref_theme_mode", "", "system"},
        {"pref_locale", "", "(system)"},
        {"pref_locale", "ru", "ru"},
        {"pref_locale", "de", "de"},
        {"pref_money_tiyin", "1", "1"},
        {"pref_money_tiyin", "true", "0"},
        {"pref_close_to_tray", "0", "0"},
        {"pref_close_to_tray", "yes", "0"},
        {"pref_close_to_tray", "1", "1"},
    };
    for (const auto& c : cases) {
        storage->values.clear();
        storage->values[QString::fromLatin1(c.key)] = QString::fromLatin1(c.stored);
        // A new container per row gives new controllers, which read the row's value instead of
        // keeping the state of the row before.
        start();
        QString state;
        const QString key = QString::fromLatin1(c.key);
        if (key == QLatin1String("pref_theme_mode")) {
            state = toName(restored(themeModeProvider));
        } else if (key == QLatin1String("pref_locale")) {
            // "(system)" only stands for nullopt in the comparison; the stored form is the empty
            // text.
            state = restored(localeProvider).value_or(QStringLiteral("(system)"));
        } else if (key == QLatin1String("pref_money_tiyin")) {
            state = boolToStored(restored(moneyTiyinProvider));
        } else {
            state = boolToStored(restored(closeToTrayProvider));
        }
        EXPECT_EQ(state, c.expected) << c.key << "=" << c.stored;
    }
}

TEST_F(PreferencesTest, setChangesTheStateBeforeTheWriteFinishes) {
    start();
    auto theme = container->read(themeModeProvider);
    // Lets the initial restore finish, so that what the listener records comes from set alone.
    drainEvents();
    storage->holdWrites = true;
    QObject screen;
    std::vector<ThemeMode> seen;
    container->listen(themeModeProvider, &screen, [&] { seen.push_back(container->read(themeModeProvider)->state()); });
    auto written = theme->set(ThemeMode::dark);
    // There is no drain in between, so the listener must have run inside set, exactly once.
    EXPECT_EQ(seen, std::vector<ThemeMode>{ThemeMode::dark});
    EXPECT_FALSE(written.isFinished());
    EXPECT_FALSE(storage->values.contains(QStringLiteral("pref_theme_mode")));
    storage->releaseWrites();
    EXPECT_TRUE(written.isFinished());
    EXPECT_EQ(storage->values.value(QStringLiteral("pref_theme_mode")), QStringLiteral("dark"));
}

TEST_F(PreferencesTest, valuesAreWrittenInTheirStoredForm) {
    start();
    // An explicit "follow the system" is written as an empty value, which the table above reads
    // back as nullopt. The writes are compared in call order.
    container->read(localeProvider)->set(QStringLiteral("ru"));
    container->read(localeProvider)->set(std::nullopt);
    container->read(closeToTrayProvider)->set(false);
    container->read(moneyTiyinProvider)->set(true);
    EXPECT_EQ(storage->writes, (std::vector<QString>{QStringLiteral("pref_locale=ru"), QStringLiteral("pref_locale="),
                                                     QStringLiteral("pref_close_to_tray=0"),
                                                     QStringLiteral("pref_money_tiyin=1")}));
}

TEST_F(PreferencesTest, showTiyinFlagFlipsBeforeWatchersRebuild) {
    start();
    auto tiyin = container->read(moneyTiyinProvider);
    drainEvents();
    QObject screen;
    QString shown;
    // Formatting inside the callback shows which flag value holds at the moment of notification.
    // If the flag changed after the listeners ran, shown would lag one step behind. The amount is
    // in hundredths: 125 000 000 gives 1 250 000,00 with tiyin and 1 250 000 without.
    container->listen(moneyTiyinProvider, &screen, [&] { shown = Money::format(125'000'000); });
    tiyin->set(true);
    EXPECT_EQ(shown, QStringLiteral("1 250 000,00"));
    tiyin->set(false);
    EXPECT_EQ(shown, QStringLiteral("1 250 000"));
}

TEST_F(PreferencesTest, storedShowTiyinSetsTheMoneyFlag) {
    storage->values[QStringLiteral("pref_money_tiyin")] = QStringLiteral("1");
    start();
    // The flag has to follow a restored value too, not just a call to set.
    EXPECT_TRUE(restored(moneyTiyinProvider));
    EXPECT_EQ(Money::format(125'000'000), QStringLiteral("1 250 000,00"));
}

TEST_F(PreferencesTest, aRestoreForADisposedHolderChangesNothing) {
    storage->values[QStringLiteral("pref_close_to_tray")] = QStringLiteral("0");
    storage->holdReads = true;
    start();
    auto old = container->read(closeToTrayProvider);
    // Both holders ask for the stored "0" while reads are held. After the release the old one must
    // still show its default, true, and only the new one may become false.
    container->invalidate(closeToTrayProvider);
    auto fresh = container->read(closeToTrayProvider);
    storage->holdReads = false;
    storage->releaseReads();
    drainEvents();
    EXPECT_TRUE(old->state()) << "the disposed controller was left alone";
    EXPECT_FALSE(fresh->state());
}

TEST_F(PreferencesTest, aRestoreThatArrivesAfterASetDoesNotUndoIt) {
    storage->values[QStringLiteral("pref_locale")] = QStringLiteral("ru");
    storage->holdReads = true;
    start();
    auto locale = container->read(localeProvider);
    // The user's choice lands while the stored "ru" is still on its way; the late answer must
    // replace neither the state nor the stored "uz".
    locale->set(QStringLiteral("uz"));
    storage->releaseReads();
    drainEvents();
    EXPECT_EQ(locale->state(), QStringLiteral("uz"));
    EXPECT_EQ(storage->values.value(QStringLiteral("pref_locale")), QStringLiteral("uz"));
}

TEST_F(PreferencesTest, aFailingReadKeepsTheDefaultAndIsReported) {
    storage->failReads = true;
    start();
    EXPECT_EQ(restored(themeModeProvider), ThemeMode::system);
    // One failed read gives exactly one report, carrying the text of the exception.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], QStringLiteral("database locked"));
}

TEST_F(PreferencesTest, aFailingWriteKeepsTheNewStateAndFailsTheFuture) {
    start();
    storage->failWrites = true;
    auto tray = container->read(closeToTrayProvider);
    auto written = tray->set(false);
    // The state is not rolled back when the write fails. The error travels in the future instead,
    // and waitForFinished rethrows it to the caller.
    EXPECT_FALSE(tray->state());
    EXPECT_THROW(written.waitForFinished(), std::runtime_error);
}

}  // namespace
}  // namespace borvik
