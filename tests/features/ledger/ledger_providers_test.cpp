/*
 * Exercises the ledger's providers through the container, without opening a screen. A test changes
 * the session in m_auth, a query or filter controller, or the data through a repository, then
 * reads the holders again and compares what they give. The in-memory database belongs to the
 * fixture and stays the same when a test signs in to another shop, so rows of the first shop are
 * still stored then. Database-backed lists arrive through the event loop and are waited for, while
 * signed-out values and plain controller state are checked at once.
 */
#include "features/ledger/ledger_controller.h"
#include "features/ledger/ledger_providers.h"
#include "features/shell/shell_actions.h"
#include "ledger_ui_support.h"

#include <QSignalSpy>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::spinUntil;

class LedgerProvidersTest : public LedgerUiFixture {
protected:
    // Reads the holder afresh at each call, so a wait that calls this repeatedly also sees a
    // controller rebuilt after a change of session.
    template <class T>
    const AsyncValue<T>& stateOf(const Provider<AsyncController<T>>& holder) {
        return container().read(holder)->state();
    }
    // A value may be present while a newer one loads, hence both conditions. A value already
    // settled passes at once, so this does not prove that a later write has arrived; for that the
    // tests wait on the content itself. Gives false when spinUntil's 20 seconds run out.
    template <class T>
    bool valueArrives(const Provider<AsyncController<T>>& holder) {
        return spinUntil([&] { return stateOf(holder).hasValue() && !stateOf(holder).isLoading(); });
    }
    // Keeps the order of the list, so comparing the result with a QStringList checks order as well
    // as content.
    QStringList listedNames() {
        QStringList names;
        for (const CustomerListItem& row : *stateOf(customerListProvider).value()) names << row.customer.fullName;
        return names;
    }
};

TEST_F(LedgerProvidersTest, signedOutEveryHolderGivesItsEmptyValueWithoutTheDatabase) {
    m_auth->setValue(std::nullopt);
    // A second container, because the fixture's own already has a working database: here the
    // provider throws as soon as anything builds it.
    ProviderContainer signedOut({overrideWithValue(authControllerProvider, m_auth),
                                 overrideWith(databaseProvider, [](Ref&) -> AppDatabase* {
                                     throw std::logic_error("the database must not be opened signed out");
                                 })});
    EXPECT_EQ(signedOut.read(ledgerDaoProvider), nullptr);
    EXPECT_EQ(signedOut.read(customerRepositoryProvider), nullptr);
    EXPECT_EQ(signedOut.read(ledgerControllerProvider), nullptr) << "no screen writes signed out";
    // No wait before this or the reads below: signed out, the empty value must be there on the
    // first read.
    EXPECT_TRUE(signedOut.read(customerListProvider)->state().value()->isEmpty());
    EXPECT_TRUE(signedOut.read(customerNamesProvider)->state().value()->isEmpty());
    const auto detail = signedOut.read(customerDetailProvider(QStringLiteral("c1")))->state().value();
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(detail->balance, 0);
    EXPECT_TRUE(detail->activity.isEmpty());
    // Two optionals are nested here: the outer one says that an answer has arrived, the inner one
    // that the answer is "no such customer".
    const auto byId = signedOut.read(customerByIdProvider(QStringLiteral("c1")))->state().value();
    ASSERT_TRUE(byId.has_value());
    EXPECT_FALSE(byId->has_value());
    EXPECT_TRUE(signedOut.read(debtListProvider({std::nullopt, DebtFilter::all}))->state().value()->debts.isEmpty());
    EXPECT_TRUE(signedOut.read(paymentListProvider(std::nullopt))->state().value()->isEmpty());
    EXPECT_EQ(signedOut.read(dashboardProvider)->state().value()->summary, DashboardSummary{});
    // Asks the container directly, since the exception alone would go unnoticed if a holder caught
    // it.
    EXPECT_FALSE(signedOut.isBuilt(databaseProvider));
}

// What one user chose or typed goes with their session: the next user of
// another shop starts with nothing selected and no search; a renamed shop
// keeps both.
TEST_F(LedgerProvidersTest, theSelectedCustomerAndTheSearchGoWithTheSession) {
    container().read(selectedCustomerProvider)->setState(QStringLiteral("c-of-shop-1"));
    container().read(customerQueryProvider)->setSearch(QStringLiteral("Ali"));

    // Same user and shop ids as the session set up by the fixture; only the shop's name differs.
    Session renamed = testing::ledgerSession();
    renamed.shop.name = QStringLiteral("Renamed");
    m_auth->setValue(renamed);
    EXPECT_EQ(container().read(selectedCustomerProvider)->state(), QStringLiteral("c-of-shop-1"));
    EXPECT_EQ(container().read(customerQueryProvider)->state().search, QStringLiteral("Ali"));

    m_auth->setValue(std::nullopt);
    m_auth->setValue(testing::ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    EXPECT_EQ(container().read(selectedCustomerProvider)->state(), std::nullopt);
    EXPECT_EQ(container().read(customerQueryProvider)->state().search, QString());
}

TEST_F(LedgerProvidersTest, theCustomerListFollowsTheQueryAndEveryWrite) {
    const Customer ali = addCustomer(QStringLiteral("Ali Valiyev"));
    addCustomer(QStringLiteral("Bobur Karimov"), QStringLiteral("+998901234567"));
    ASSERT_TRUE(valueArrives(customerListProvider));
    EXPECT_EQ(listedNames().size(), 2);

    container().read(customerQueryProvider)->setSearch(QStringLiteral("   "));
    ASSERT_TRUE(valueArrives(customerListProvider));
    EXPECT_EQ(listedNames().size(), 2) << "blanks search like an empty text";

    // Lower case on purpose: "bob" has to find "Bobur". The wait is on the names because the
    // former list of two may still be showing.
    container().read(customerQueryProvider)->setSearch(QStringLiteral("bob"));
    ASSERT_TRUE(spinUntil([&] { return listedNames() == QStringList{QStringLiteral("Bobur Karimov")}; }));

    // The search is cleared first, or "bob" would go on hiding Ali once he becomes a debtor.
    container().read(customerQueryProvider)->setSearch({});
    container().read(customerQueryProvider)->setFilter(CustomerFilter::debtors);
    ASSERT_TRUE(spinUntil([&] { return listedNames().isEmpty(); }));
    // The query is not touched here, so only the write itself can bring Ali into the list of
    // debtors.
    addDebt(ali.id, 500000, QDate(2024, 3, 1));
    EXPECT_TRUE(spinUntil([&] { return listedNames() == QStringList{QStringLiteral("Ali Valiyev")}; }));
}

// The debts list and voice entry name a debt's customer from this map: it
// holds every customer, not the 500 the customers list shows.
TEST_F(LedgerProvidersTest, theNamesMapHoldsCustomersPastTheListsLength) {
    // Padding to three digits gives "Mijoz 000" to "Mijoz 499", all sorting before "Zulfiya".
    // Nobody has a debt, so the balances tie and the name decides.
    for (int i = 0; i < 500; ++i) addCustomer(QStringLiteral("Mijoz %1").arg(i, 3, 10, QLatin1Char('0')));
    const Customer last = addCustomer(QStringLiteral("Zulfiya"));  // the 501st by balance, then name
    ASSERT_TRUE(valueArrives(customerListProvider));
    ASSERT_TRUE(spinUntil([&] { return listedNames().size() == 500; }));
    // Confirms that Zulfiya really falls past the cut; otherwise finding her in the map would
    // prove nothing.
    ASSERT_FALSE(listedNames().contains(QStringLiteral("Zulfiya")));
    ASSERT_TRUE(spinUntil([&] { return stateOf(customerNamesProvider).value()->size() == 501; }))
        << stateOf(customerNamesProvider).value()->size();
    EXPECT_EQ(stateOf(customerNamesProvider).value()->value(last.id), QStringLiteral("Zulfiya"));
}

TEST_F(LedgerProvidersTest, theNamesMapLeavesArchivedCustomersOut) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Customer vali = addCustomer(QStringLiteral("Vali"));
    ASSERT_TRUE(valueArrives(customerNamesProvider));
    // Both names must be in first, so that the later size of 1 comes from the archiving and not
    // from a map still filling.
    ASSERT_TRUE(spinUntil([&] { return stateOf(customerNamesProvider).value()->size() == 2; }));
    testing::awaitUi(container().read(customerRepositoryProvider)->setArchived(vali.id, true));
    ASSERT_TRUE(spinUntil([&] { return stateOf(customerNamesProvider).value()->size() == 1; }));
    EXPECT_EQ(stateOf(customerNamesProvider).value()->value(ali.id), QStringLiteral("Ali"));
}

TEST_F(LedgerProvidersTest, controllersNotifyEachChangeAndOutliveTheSession) {
    auto focus = container().read(searchFocusRequestProvider);
    QSignalSpy focusSpy(focus.get(), &StateNotifier::changed);
    focus->request();
    focus->request();
    EXPECT_EQ(focus->count(), 2);
    // Two requests in a row give two signals; they are not merged into one.
    EXPECT_EQ(focusSpy.count(), 2);

    container().read(customerQueryProvider)->setFilter(CustomerFilter::archived);
    container().read(selectedCustomerProvider)->setState(QStringLiteral("c-9"));
    container().read(debtFilterProvider)->setState(DebtFilter::overdue);
    // The setter returns the whole query, which shows that sorting left the filter set above in
    // place.
    const CustomerQuery query = container().read(customerQueryProvider)->setSort(CustomerSort::name);
    EXPECT_EQ(query, (CustomerQuery{QString(), CustomerFilter::archived, CustomerSort::name}));

    // Signing in to another shop rebuilds the data chain, keeps the controllers
    // (the customer chosen in the last shop is not one of this shop's).
    auto daoBefore = container().read(ledgerDaoProvider);
    // Goes straight from one shop to the other, with no signed-out state between.
    m_auth->setValue(testing::ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    auto daoAfter = container().read(ledgerDaoProvider);
    ASSERT_NE(daoAfter, nullptr);
    EXPECT_NE(daoBefore, daoAfter);
    EXPECT_EQ(daoAfter->shopId(), QStringLiteral("shop-2"));
    // The filter outlives the switch, although the search held in the same query is dropped with a
    // session.
    EXPECT_EQ(container().read(customerQueryProvider)->state().filter, CustomerFilter::archived);
    EXPECT_EQ(container().read(selectedCustomerProvider)->state(), std::nullopt);
    EXPECT_EQ(container().read(debtFilterProvider)->state(), DebtFilter::overdue);
}

TEST_F(LedgerProvidersTest, afterASwitchOfShopTheListsShowTheNewShop) {
    addCustomer(QStringLiteral("First shop customer"));
    ASSERT_TRUE(spinUntil([&] { return listedNames().size() == 1; }));
    m_auth->setValue(testing::ledgerSession(UserRole::owner, QStringLiteral("shop-2")));
    // The first shop's row is still in the shared database, so an empty list means the rows are
    // chosen by shop. hasValue comes first because listedNames dereferences the value, which may
    // still be loading.
    EXPECT_TRUE(spinUntil([&] { return stateOf(customerListProvider).hasValue() && listedNames().isEmpty(); }));
}

TEST_F(LedgerProvidersTest, aByIdHolderFollowsWritesWithoutAnInvalidation) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const auto& holder = customerByIdProvider(ali.id);
    ASSERT_TRUE(valueArrives(holder));
    Customer renamed = ali;
    renamed.fullName = QStringLiteral("Ali Renamed");
    testing::awaitUi(container().read(customerRepositoryProvider)->update(renamed));
    // A watch: the open customer's header follows a write or a pull by itself.
    EXPECT_TRUE(spinUntil([&] {
        // The holder was never invalidated or replaced; the new name has to reach the same one.
        return stateOf(holder).hasValue() && (*stateOf(holder).value())->fullName == QStringLiteral("Ali Renamed");
    }));
}

// Compares addresses, not contents: equal parameters must give the very same provider, so that
// separate callers share one holder, and a difference in either the customer or the filter must
// give another.
TEST_F(LedgerProvidersTest, familyMembersAreSharedPerParameterValue) {
    EXPECT_EQ(&debtListProvider({std::nullopt, DebtFilter::all}), &debtListProvider({std::nullopt, DebtFilter::all}));
    EXPECT_NE(&debtListProvider({std::nullopt, DebtFilter::all}), &debtListProvider({std::nullopt, DebtFilter::open}));
    EXPECT_NE(&debtListProvider({QStringLiteral("c"), DebtFilter::all}),
              &debtListProvider({std::nullopt, DebtFilter::all}));
}

}  // namespace
}  // namespace borvik
