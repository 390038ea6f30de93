// The app's client against the real shop service over loopback.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "core/errors/app_exception.h"
#include "core/utils/clock.h"
#include "data/local/ledger_dao.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/async_step.h"
#include "data/remote/sync_api.h"
#include "data/repositories/auth_repository_impl.h"
#include "data/repositories/local_customer_repository.h"
#include "data/repositories/local_debt_repository.h"
#include "data/repositories/local_payment_repository.h"
#include "data/sync/sync_service.h"
#include "data/local/db_test_support.h"
#include "platform/in_memory_secure_storage.h"

#include <atomic>

using namespace borvik;

namespace {

template <class T>
T wait(QFuture<T> future) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    return takeResult(future);
}

// borvik-service on a free loopback port with its data in a temporary folder.
class RealService {
public:
    RealService() { start(); }
    ~RealService() { stop(); }

    void start() {
        m_process.setProgram(QStringLiteral(BORVIK_SERVICE_BIN));
        m_process.setArguments({QStringLiteral("--data"), m_dir.path(), QStringLiteral("--port"),
                                m_port ? QString::number(m_port) : QStringLiteral("0")});
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted(10000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_process.canReadLine(); }, 15000));
        m_url = QUrl(QString::fromUtf8(m_process.readLine()).trimmed());
        m_port = m_url.port();
    }
    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) m_process.kill();
        m_process.waitForFinished(5000);
    }
    QUrl url() const { return m_url; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QUrl m_url;
    int m_port = 0;
};

QString uniquePhone() {
    static std::atomic<int> n{0};
    return QStringLiteral("+99890%1").arg(1000000 + (QCoreApplication::applicationPid() % 500) * 1000 + n++, 7, 10,
                                          QLatin1Char('0'));
}

// One installation: its own database, keyring and client.
struct Device {
    explicit Device(const QUrl& url) : db(openDatabaseAt(QStringLiteral(":memory:"))) {
        tokens = std::make_shared<TokenStore>(&storage);
        api = std::make_shared<ApiClient>([] {}, tokens, url, ApiClient::Timeouts{5000, 20000});
        auth = std::make_unique<AuthRepositoryImpl>(api, tokens);
    }
    void signedIn(const Session& s) {
        session = s;
        dao = std::make_shared<LedgerDao>(db, s.shop.id, s.user.id);
        customers = std::make_unique<LocalCustomerRepository>(dao);
        debts = std::make_unique<LocalDebtRepository>(dao);
        payments = std::make_unique<LocalPaymentRepository>(dao);
        engine = std::make_unique<SyncService>(std::make_shared<SyncApi>(api, QStringLiteral("1.4.1+8")),
                                               std::shared_ptr<AppDatabase>(&db, [](AppDatabase*) {}), s.shop.id,
                                               s.user.id);
    }
    SyncOutcome sync() { return wait(engine->sync()); }
    QString text(const QString& sql, SqlParams params = {}) {
        return wait(db.read([sql, params](Connection& c) {
            const std::optional<SqlValue> v = c.scalar(sql, params);
            return v && !v->isNull() ? v->toText() : QString();
        }));
    }

    InMemorySecureStorage storage;
    AppDatabase db;
    std::shared_ptr<TokenStore> tokens;
    std::shared_ptr<ApiClient> api;
    std::unique_ptr<AuthRepositoryImpl> auth;
    Session session;
    std::shared_ptr<LedgerDao> dao;
    std::unique_ptr<LocalCustomerRepository> customers;
    std::unique_ptr<LocalDebtRepository> debts;
    std::unique_ptr<LocalPaymentRepository> payments;
    std::unique_ptr<SyncService> engine;
};

const QString kPassword = QStringLiteral("secret12");

}  // namespace

TEST(SyncWithService, twoDevicesOfOneShopConverge) {
    RealService service;
    Device owner(service.url());
    const QString phone = uniquePhone();
    owner.signedIn(wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), phone, kPassword)));
    Device other(service.url());
    other.signedIn(wait(other.auth->login(phone, kPassword)));
    EXPECT_EQ(other.session.shop.id, owner.session.shop.id);

    const Customer customer = wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt,
                                                           std::nullopt, false));
    DebtRepository::NewDebt input;
    input.customerId = customer.id;
    input.amount = 500000;
    input.debtDate = QDate(2026, 11, 1);
    input.kind = DebtKind::qemdo;
    input.items = {DebtItemDraft{QStringLiteral("Un"), 2000, 250000}};
    const Debt debt = wait(owner.debts->create(input));
    wait(owner.payments->create(200000, customer.id, PaymentMethod::cash, std::nullopt, QDate(2026, 11, 5)));

    const SyncOutcome pushed = owner.sync();
    EXPECT_EQ(pushed.error, nullptr);
    EXPECT_GE(pushed.applied, 4);
    const SyncOutcome pulled = other.sync();
    EXPECT_EQ(pulled.error, nullptr);

    EXPECT_EQ(wait(other.customers->balanceOf(customer.id)), wait(owner.customers->balanceOf(customer.id)));
    EXPECT_EQ(wait(other.customers->balanceOf(customer.id)), 300000);
    const QString allocations = QStringLiteral(
        "SELECT group_concat(debt_id || ':' || amount, ',') FROM (SELECT debt_id, amount FROM payment_allocations "
        "WHERE deleted_at IS NULL ORDER BY debt_id)");
    EXPECT_EQ(other.text(allocations), owner.text(allocations));
    EXPECT_FALSE(other.text(allocations).isEmpty());
    const QString state = QStringLiteral("SELECT remaining || ' ' || status FROM debts WHERE id = ?1");
    EXPECT_EQ(other.text(state, {debt.id}), QStringLiteral("300000 partial"));
    EXPECT_EQ(owner.text(state, {debt.id}), QStringLiteral("300000 partial"));
    EXPECT_EQ(other.text(QStringLiteral("SELECT COUNT(*) FROM debt_items")), QStringLiteral("1"));
}

TEST(SyncWithService, aSellersRefusedDeleteIsUndoneAndTheOwnerKeepsTheRow) {
    RealService service;
    Device owner(service.url());
    const QString ownerPhone = uniquePhone();
    owner.signedIn(wait(owner.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), ownerPhone, kPassword)));
    const QString sellerPhone = uniquePhone();
    nlohmann::ordered_json staff;
    staff["full_name"] = "Seller";
    staff["phone"] = sellerPhone.toStdString();
    staff["password"] = kPassword.toStdString();
    wait(owner.api->call(HttpRequest::post(QStringLiteral("/users"), staff)));

    const Customer customer = wait(owner.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt,
                                                           std::nullopt, false));
    EXPECT_EQ(owner.sync().error, nullptr);

    Device seller(service.url());
    seller.signedIn(wait(seller.auth->login(sellerPhone, kPassword)));
    EXPECT_EQ(seller.session.user.role, UserRole::seller);
    seller.sync();
    ASSERT_EQ(seller.text(QStringLiteral("SELECT full_name FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("Karim"));
    wait(seller.db.transaction([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE customers SET deleted_at = ?2, updated_at = ?2, version = version + 1, "
                                 "is_synced = 0 WHERE id = ?1"),
                  {customer.id, Clock::nowUtc()});
        SyncQueueDao(seller.db).enqueueRow(c, customer.id, QStringLiteral("delete"), QStringLiteral("customers"));
    }));
    const SyncOutcome refused = seller.sync();
    EXPECT_EQ(refused.rejected, 1);
    EXPECT_EQ(seller.text(QStringLiteral("SELECT deleted_at IS NULL FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("1"));
    EXPECT_EQ(seller.text(QStringLiteral("SELECT new_data FROM audit_logs WHERE entity_id = ?1 AND new_data LIKE "
                                         "'%role_forbidden%'"),
                          {customer.id}),
              QStringLiteral(R"({"sync":"role_forbidden_undone"})"));
    owner.sync();
    EXPECT_EQ(owner.text(QStringLiteral("SELECT deleted_at IS NULL FROM customers WHERE id = ?1"), {customer.id}),
              QStringLiteral("1"));
}

TEST(SyncWithService, offlineWhileStoppedThenCatchesUp) {
    RealService service;
    Device device(service.url());
    device.signedIn(
        wait(device.auth->registerShop(QStringLiteral("Baraka"), QStringLiteral("Ali"), uniquePhone(), kPassword)));
    wait(device.customers->create(QStringLiteral("Karim"), std::nullopt, std::nullopt, std::nullopt, false));
    service.stop();
    SyncOutcome outcome = device.sync();
    EXPECT_NE(outcome.error, nullptr);
    EXPECT_EQ(device.engine->status().phase, SyncPhase::offline);
    // The session stays while offline: a restore falls back on the last confirmed one.
    const std::optional<Session> restored = wait(device.auth->restoreSession());
    ASSERT_TRUE(restored.has_value());
    EXPECT_EQ(restored->shop.id, device.session.shop.id);
    service.start();
    outcome = device.sync();
    EXPECT_EQ(outcome.error, nullptr);
    EXPECT_EQ(outcome.applied, 1);
    EXPECT_EQ(device.engine->status().phase, SyncPhase::idle);
}
