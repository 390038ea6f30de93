// A new computer of a shop pulls the whole shop from the real service, in
// several pages: once straight through, once cut off after its first page
// and then killed and opened again. Either way it must end with the ledger
// of the computer that wrote it, to the tiyin: balances, remaining amounts,
// the spread of every payment and the kept totals.

#include "data/sync/service_devices.h"

#include "data/sync/ledger_rules_check.h"

using namespace borvik;
using namespace borvik::testing;

namespace {

struct FirstPullCase {
    const char* name;
    bool cutAfterFirstPage;
};

class FirstPull : public ::testing::TestWithParam<FirstPullCase> {};

// More customers than one page of 500 changes holds: each brings a customer,
// two debts, two payments and the three allocations the service derives.
constexpr int kCustomers = 130;

const QString kFirstPullLedgerRows = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM customers) + (SELECT COUNT(*) FROM debts) + (SELECT COUNT(*) FROM payments) + "
    "(SELECT COUNT(*) FROM payment_allocations WHERE deleted_at IS NULL)");

qint64 pullerCount(FileInstallation& d, const QString& sql) {
    return wait(d.db->read([sql](Connection& c) { return c.scalar(sql)->toInteger(); }));
}

TEST_P(FirstPull, endsWithTheWritersLedger) {
    RealService service;
    Device writer(service.url());
    const QString phone = uniquePhone();
    writer.signedIn(wait(writer.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
    for (int i = 0; i < kCustomers; ++i) {
        const Customer customer =
            wait(writer.customers->create(QStringLiteral("Customer %1").arg(i), std::nullopt, std::nullopt, std::nullopt,
                                          false));
        for (const qint64 amount : {30000 + i, 50000}) {
            DebtRepository::NewDebt debt;
            debt.customerId = customer.id;
            debt.amount = amount;
            debt.debtDate = QDate(2026, 1, 1).addDays(i % 40 + amount % 7);
            writer.debts->create(debt);
        }
        writer.payments->create(40000, customer.id, PaymentMethod::cash, std::nullopt, QDate(2026, 3, 1));
        writer.payments->create(20000 + i, customer.id, PaymentMethod::card, std::nullopt, QDate(2026, 3, 2));
    }
    // Pushed, then pulled back: the writer holds the service's allocations.
    ASSERT_EQ(writer.sync().error, nullptr);
    ASSERT_EQ(writer.sync().error, nullptr);

    QTemporaryDir dir;
    FileInstallation reader(dir.filePath(QStringLiteral("new.sqlite")), service.url(), {5000, 20000});
    const Session session = wait(reader.auth->login(phone, kPassword));
    reader.open();
    reader.use(session);
    if (GetParam().cutAfterFirstPage) {
        // The connection goes as the first page arrives: the next request is lost.
        reader.transport->plan(QStringLiteral("/sync/pull"), ScriptedTransport::Fault::beforeAnswer, [&reader] {
            reader.transport->plan(QStringLiteral("/sync/pull"), ScriptedTransport::Fault::lost);
        });
        EXPECT_NE(wait(reader.engine->sync()).error, nullptr);
        const qint64 kept = pullerCount(reader, kFirstPullLedgerRows);
        EXPECT_GT(kept, 0);
        EXPECT_LT(kept, wait(writer.db.read([](Connection& c) { return c.scalar(kFirstPullLedgerRows)->toInteger(); })));
        // The customers the first page touched wait in the file for their spread.
        EXPECT_GT(pullerCount(reader, QStringLiteral("SELECT COUNT(*) FROM sync_pull_spreads")), 0);
        reader.open();  // killed, and started again
    }
    const SyncOutcome pulled = wait(reader.engine->sync());
    ASSERT_EQ(pulled.error, nullptr);

    EXPECT_EQ(pullerCount(reader, QStringLiteral("SELECT COUNT(*) FROM sync_pull_spreads")), 0);
    const QStringList expected = wait(writer.db.read([](Connection& c) { return ledgerOf(c); }));
    const QStringList got = wait(reader.db->read([](Connection& c) { return ledgerOf(c); }));
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(wait(reader.db->read([](Connection& c) { return breachesOf(c); })), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Pages, FirstPull,
                         ::testing::Values(FirstPullCase{"straightThrough", false},
                                           FirstPullCase{"cutAfterTheFirstPageAndKilled", true}),
                         [](const ::testing::TestParamInfo<FirstPullCase>& info) { return info.param.name; });

}  // namespace
