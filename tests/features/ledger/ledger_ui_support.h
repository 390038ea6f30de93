#pragma once

#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"
#include "core/utils/clock.h"
#include "data/local/app_database.h"
#include "features/ledger/ledger_providers.h"
#include "shared/widgets/overlay_route.h"
#include "startup/app_composition.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace borvik::testing {

inline Session ledgerSession(UserRole role = UserRole::owner, const QString& shop = QStringLiteral("shop-1")) {
    Session session;
    session.user.id = QStringLiteral("user-1");
    session.user.fullName = QStringLiteral("Dilnoza Karimova");
    session.user.role = role;
    session.shop.id = shop;
    session.shop.name = QStringLiteral("Baraka");
    return session;
}

template <class T>
T awaitUi(QFuture<T> future) {
    // Continuations bound to the UI thread need the event loop while waiting.
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000)) {
        throw std::runtime_error("the future did not finish");
    }
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
        return;
    } else {
        return future.result();
    }
}

// Only a guard against a hang: what the screens wait for (a write, a file
// written on the worker) takes milliseconds alone, but seconds when CI runs
// every shard at once under the sanitizers.
template <class F>
bool spinUntil(F done) {
    return QTest::qWaitFor(done, 20000);
}

/**
 * The app as composed, signed in over a private in-memory ledger, with the
 * clock fixed at noon on 15 March 2024, and a host window that sheets and
 * dialogs open on.
 */
class LedgerUiFixture : public ::testing::Test {
protected:
    // Noon on the wall clock, so "today" is 15 March in every zone: noon UTC
    // is already the 16th east of UTC+12 (Chatham).
    FixedClock m_clock{QDateTime(QDate(2024, 3, 15), QTime(12, 0)).toUTC()};
    std::shared_ptr<AppDatabase> m_db = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    std::shared_ptr<AsyncController<std::optional<Session>>> m_auth =
        std::make_shared<AsyncController<std::optional<Session>>>();
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_host;

    void SetUp() override {
        m_auth->setValue(ledgerSession(sessionRole()));
        std::vector<ProviderOverride> overrides = appComposition(nullptr);
        overrides.push_back(overrideWithValue(databaseProvider, m_db));
        overrides.push_back(overrideWithValue(authControllerProvider, m_auth));
        for (ProviderOverride& extra : extraOverrides()) overrides.push_back(std::move(extra));
        m_container = std::make_unique<ProviderContainer>(std::move(overrides));
        m_host = std::make_unique<QWidget>();
        m_host->resize(1280, 900);
        OverlayHost::mark(m_host.get());
        m_host->show();
    }
    void TearDown() override {
        m_host.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_container.reset();
    }
    virtual UserRole sessionRole() const { return UserRole::owner; }
    // What a test adds to the app as composed.
    virtual std::vector<ProviderOverride> extraOverrides() { return {}; }

    ProviderContainer& container() { return *m_container; }
    void tick() { m_clock.advanceSecs(1); }

    Customer addCustomer(const QString& name, std::optional<QString> phone = std::nullopt) {
        tick();
        return awaitUi(m_container->read(customerRepositoryProvider)->create(name, phone, std::nullopt, std::nullopt, false));
    }
    Debt addDebt(const QString& customerId, qint64 amount, const QDate& day, DebtKind kind = DebtKind::qarz,
                 std::optional<QDate> due = std::nullopt, QList<InstallmentDraft> schedule = {}) {
        tick();
        DebtRepository::NewDebt input;
        input.amount = amount;
        input.customerId = customerId;
        input.debtDate = day;
        input.kind = kind;
        input.dueDate = due;
        input.installments = std::move(schedule);
        return awaitUi(m_container->read(debtRepositoryProvider)->create(input));
    }
    PaymentResult pay(const QString& customerId, qint64 amount, const QDate& day) {
        tick();
        return awaitUi(
            m_container->read(paymentRepositoryProvider)->create(amount, customerId, PaymentMethod::cash, std::nullopt, day));
    }

    // The content of the topmost sheet or dialog on the host, of type W.
    template <class W>
    W* topOverlay() {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_host.get());
        return routes.isEmpty() ? nullptr : qobject_cast<W*>(routes.last()->content());
    }
    int overlayCount() { return int(OverlayRoute::openOn(m_host.get()).size()); }
};

}  // namespace borvik::testing
