/*
 * Sets the session and the sync status by hand and checks what the cash providers give in return:
 * empty values when signed out, default wallets on first use, and a filter that outlives some
 * session changes. Writes go through the controller or straight to the DAO, and the test then
 * spins the event loop until the state catches up, often reading the provider again on each turn.
 * The filter and month holders answer at once, so their tests do not wait.
 */
#include "features/auth/session_providers.h"
#include "features/cash/cash_controller.h"
#include "features/cash/cash_providers.h"
#include "cash_ui_support.h"

#include <gtest/gtest.h>

namespace borvik::testing {
namespace {

using CashProvidersTest = CashUiFixture;

TEST_F(CashProvidersTest, signedOutEveryHolderGivesItsEmptyValueAndNothingIsWritten) {
    m_auth->setValue(std::nullopt);
    EXPECT_FALSE(container().read(cashDaoProvider));
    EXPECT_FALSE(container().read(cashControllerProvider));
    EXPECT_TRUE(container().read(cashAccountsProvider)->state().value()->isEmpty());
    EXPECT_TRUE(container().read(cashSummaryProvider)->state().value()->accounts.isEmpty());
    EXPECT_EQ(*container().read(ratelessEntriesProvider)->state().value(), 0);
    EXPECT_EQ(container().read(cashReportProvider)->state().value()->entryCount, 0);
    // The first dereference takes the loaded value, which is itself an optional rate. It must be
    // there and be empty: "no rate" is an answer, not a load still running.
    EXPECT_FALSE(*container().read(lastRateProvider(Currency::usd))->state().value());
    // Nothing to compare: the spending card stays hidden rather than showing zeros.
    EXPECT_TRUE(container().read(spendingProvider(SpendingPeriod::month))->state().isLoading());
    EXPECT_FALSE(*container().read(cashSeedProvider)->state().value());
    EXPECT_FALSE(cashWrite<bool>(container(), [](CashController& cash) { return cash.deleteEntry("x"); })()
                     .isValid());
}

TEST_F(CashProvidersTest, seedingRunsOnceAndTheSummaryFollowsTheWrites) {
    auto seed = container().read(cashSeedProvider);
    ASSERT_TRUE(spinUntil([&] { return !seed->state().isLoading() && seed->state().hasValue(); }));
    auto summary = container().read(cashSummaryProvider);
    ASSERT_TRUE(spinUntil([&] { return summary->state().hasValue() && summary->state().value()->accounts.size() == 3; }));
    // Copied, since the summary read again below may hold a new list by the time the entry is
    // saved.
    const CashAccount som = summary->state().value()->accounts[0].account;
    awaitUi(container().read(cashControllerProvider)->saveEntry(
        std::nullopt, {.accountId = som.id, .amount = 5000, .direction = CashDirection::income,
                       .occurredAt = Clock::nowUtc()}));
    // The entry is dated now, so it counts in the wallet's balance and in this month's income.
    // Both must read 5000 in the same state.
    EXPECT_TRUE(spinUntil([&] {
        summary = container().read(cashSummaryProvider);
        return summary->state().value()->accounts[0].balance == 5000 && summary->state().value()->monthIn == 5000;
    }));
}

TEST_F(CashProvidersTest, aNewShopOfflineHasItsDefaultsAsSoonAsItsWalletsAreListed) {
    // No run of the sync has completed, and none will: the wallets are there
    // for the first entry all the same.
    m_syncStatus->setValue(SyncStatus{.phase = SyncPhase::offline});
    auto wallets = container().read(cashAccountsProvider);
    ASSERT_TRUE(spinUntil([&] {
        wallets = container().read(cashAccountsProvider);
        return wallets->state().hasValue() && wallets->state().value()->size() == 3;
    }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_categories"), 10);

    // A shop that has its own wallet gets no second set.
    awaitUi(CashDao(*m_db, QStringLiteral("shop-2"), QStringLiteral("u")).createAccount(QStringLiteral("Kassa"), 0));
    // The wallet has to be written before the session moves to shop-2. Seeding then finds it and
    // adds nothing, so the count is 1 and not 4.
    m_auth->setValue(ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    auto seed = container().read(cashSeedProvider);
    ASSERT_TRUE(spinUntil([&] { return !seed->state().isLoading() && seed->state().hasValue(); }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM cash_accounts WHERE shop_id = 'shop-2'"), 1);
}

TEST_F(CashProvidersTest, aChangeOfSessionForgetsTheWalletFilterButKeepsTheDirection) {
    auto query = container().read(cashQueryProvider);
    query->setDirection(CashDirection::expense);
    query->setAccount(QStringLiteral("w1"));
    m_auth->setValue(ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    // A wallet id means something only within its shop, while a direction means the same in any,
    // so "w1" goes and the expense filter stays.
    EXPECT_EQ(container().read(cashQueryProvider)->state(), (CashQuery{std::nullopt, CashDirection::expense, std::nullopt}));
    // The same session again (a reload of its value) keeps a wallet chosen in it.
    container().read(cashQueryProvider)->setAccount(QStringLiteral("w2"));
    m_auth->setValue(ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    EXPECT_EQ(container().read(cashQueryProvider)->state().accountId, QStringLiteral("w2"));
    m_auth->setValue(std::nullopt);
    EXPECT_EQ(container().read(cashQueryProvider)->state().accountId, std::nullopt);
}

TEST_F(CashProvidersTest, theFilterKeepsOneFieldWhileTheOtherChanges) {
    auto query = container().read(cashQueryProvider);
    query->setDirection(CashDirection::expense);
    query->setAccount(QStringLiteral("w1"));
    EXPECT_EQ(query->state(), (CashQuery{QStringLiteral("w1"), CashDirection::expense, std::nullopt}));
    // The setters return the new state, so a result can be compared without another read.
    EXPECT_EQ(query->setAccount(std::nullopt), (CashQuery{std::nullopt, CashDirection::expense, std::nullopt}));
    EXPECT_EQ(query->setDirection(std::nullopt), CashQuery{});
    // Signing out and in again keeps the filter.
    query->setDirection(CashDirection::income);
    m_auth->setValue(std::nullopt);
    m_auth->setValue(ledgerSession());
    EXPECT_EQ(container().read(cashQueryProvider)->state().direction, CashDirection::income);
}

TEST_F(CashProvidersTest, theReportMonthStepsAcrossYearsAndNeverPastTheCurrentMonth) {
    auto month = container().read(reportMonthProvider);
    EXPECT_EQ(month->state(), QDate(2024, 3, 1));
    EXPECT_FALSE(month->canGoForward());
    // Steps build on each other: March, back one to February, back two to December 2023, then
    // January and March again. Reaching the current month turns canGoForward() off.
    EXPECT_EQ(month->shift(-1), QDate(2024, 2, 1));
    EXPECT_TRUE(month->canGoForward());
    EXPECT_EQ(month->shift(-2), QDate(2023, 12, 1));
    EXPECT_EQ(month->shift(1), QDate(2024, 1, 1));
    EXPECT_EQ(month->shift(2), QDate(2024, 3, 1));
    EXPECT_FALSE(month->canGoForward());
}

}  // namespace
}  // namespace borvik::testing
