#include "race/continuation_race_hook.h"

#include "core/desktop/fake_platform.h"
#include "core/errors/client_error_reporter.h"
#include "core/router/app_navigator.h"
#include "core/router/router_provider.h"
#include "data/sync/service_devices.h"
#include "features/auth/presentation/login_screen.h"
#include "features/auth/session_providers.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/onboarding/presentation/onboarding_screen.h"
#include "features/root/root_providers.h"
#include "platform/in_memory_secure_storage.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/overlay_route.h"
#include "startup/app_startup.h"
#include "startup/borvik_app.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::ContinuationRaceWindow;

bool waitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

/**
 * A new shop's first minutes, in the whole app as the host starts it: the
 * introduction, the registration against the real service, then on Home
 * Ctrl+N, "Bobur Paid", Enter, "901000001", Ctrl+Return, with the worker's
 * answers held in the race window while the save runs. Repeat it
 * (--gtest_repeat) to drive the save many times.
 */
class FirstCustomerAfterRegistrationTest : public ::testing::Test {
protected:
    QTemporaryDir m_home;
    testing::RealService m_service;
    testing::FakeEngineContext m_engine;
    QByteArray m_savedHome = qgetenv("HOME");
    QByteArray m_savedData = qgetenv("XDG_DATA_HOME");
    BorvikApp* m_app = nullptr;

    void SetUp() override {
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("BORVIK_SERVICE_URL", m_service.url().toString().toUtf8());
        m_engine.plugins()
            .registrarFor(QString::fromLatin1(SecureStorage::kName))
            .registerPlugin(std::make_unique<InMemorySecureStorage>());
    }
    void TearDown() override {
        delete m_engine.rootView;
        m_engine.rootView = nullptr;
        delete ProviderContainer::root();
        qputenv("HOME", m_savedHome);
        qputenv("XDG_DATA_HOME", m_savedData);
        qunsetenv("BORVIK_SERVICE_URL");
        ErrorHooks::setUncaughtHandler(nullptr);
        ErrorHooks::setFrameworkHandler(nullptr);
    }

    ProviderContainer& root() { return *ProviderContainer::root(); }
    QString location() { return root().read(routerProvider)->location(); }
    QWidget* focused() { return QApplication::focusWidget(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        QTest::keyClick(target, k, m);
    }
    void type(const QString& text) {
        QWidget* target = focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard";
        QTest::keyClicks(target, text);
    }
    CustomerFormSheet* customerForm() {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_app->overlayHost());
        for (OverlayRoute* route : routes) {
            if (auto* form = qobject_cast<CustomerFormSheet*>(route->content())) return form;
        }
        return nullptr;
    }
    QList<QStringList> storedCustomers() {
        return testing::wait(root().read(databaseProvider)->read([](Connection& c) {
            const QueryResult found =
                c.select(QStringLiteral("SELECT full_name, coalesce(phone, '') AS phone FROM customers ORDER BY full_name"));
            QList<QStringList> rows;
            for (int i = 0; i < found.size(); ++i) {
                rows.append({found.row(i).text(QStringLiteral("full_name")), found.row(i).text(QStringLiteral("phone"))});
            }
            return rows;
        }));
    }

    // The app started and shown, its introduction skipped and a shop
    // registered on the registration page, by keyboard; ends on Home, signed
    // in as the new shop's owner.
    void registerANewShop() {
        ASSERT_EQ(startBorvik(&m_engine), 0);
        m_app = qobject_cast<BorvikApp*>(m_engine.rootView);
        ASSERT_NE(m_app, nullptr);
        for (auto& callback : m_engine.firstFrame) callback();
        m_app->resize(1280, 800);
        m_app->show();
        QApplication::setActiveWindow(m_app);
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_app));

        OnboardingScreen* intro = nullptr;
        ASSERT_TRUE(waitFor([&] { return (intro = m_app->findChild<OnboardingScreen*>()) != nullptr; }));
        intro->skip();
        RegisterScreen* registration = nullptr;
        ASSERT_TRUE(waitFor([&] {
            registration = qobject_cast<RegisterScreen*>(m_app->navigator()->currentPage());
            return registration && focused() && registration->isAncestorOf(focused());
        })) << location().toStdString();
        // The shop's name has the keyboard; Enter goes on to the next field,
        // and Enter in the password registers.
        type(QStringLiteral("Baraka"));
        key(Qt::Key_Return);
        type(QStringLiteral("Dilnoza Karimova"));
        key(Qt::Key_Return);
        type(QStringLiteral("901112233"));
        key(Qt::Key_Return);
        type(QStringLiteral("secret12"));
        key(Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return location() == QStringLiteral("/home"); })) << location().toStdString();
        const SessionState& state = root().read(authControllerProvider)->state();
        ASSERT_TRUE(state.hasValue() && state.value()->has_value());
        EXPECT_EQ((*state.value())->shop.name, QStringLiteral("Baraka"));
        EXPECT_EQ((*state.value())->user.phone, QStringLiteral("+998901112233"));
    }
};

TEST_F(FirstCustomerAfterRegistrationTest, theFirstCustomerIsSavedOnceWithTheWorkersAnswersInTheWindow) {
    ASSERT_NO_FATAL_FAILURE(registerANewShop());
    ASSERT_TRUE(waitFor([&] { return m_app->navigator()->currentPage() != nullptr; }));
    m_app->navigator()->currentPage()->setFocus();
    key(Qt::Key_N, Qt::ControlModifier);
    CustomerFormSheet* form = nullptr;
    ASSERT_TRUE(waitFor([&] {
        form = customerForm();
        return form && focused() && form->nameField()->isAncestorOf(focused());
    }));
    QPointer<CustomerFormSheet> open(form);
    type(QStringLiteral("Bobur Paid"));
    key(Qt::Key_Return);
    ASSERT_TRUE(form->phoneField()->isAncestorOf(focused())) << "Enter goes on to the phone";
    type(QStringLiteral("901000001"));
    {
        // The window is open while Save runs: the phone's check, the save
        // and what the save sets off are answered by the worker in it.
        ContinuationRaceWindow window;
        key(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_TRUE(waitFor([&] { return open.isNull() || !open->isVisible(); })) << "the form stays open";
        ASSERT_TRUE(waitFor([&] { return !storedCustomers().isEmpty(); }));
        EXPECT_GT(ContinuationRaceWindow::held(), 0) << "the worker's answers came in the window";
        EXPECT_EQ(ContinuationRaceWindow::attachedWhileHeld(), 0) << "no continuation of Qt's own was attached";
    }
    // Read after whatever the save set off: still one customer, as typed.
    EXPECT_EQ(storedCustomers(), (QList<QStringList>{{QStringLiteral("Bobur Paid"), QStringLiteral("+998901000001")}}));
}

}  // namespace
}  // namespace borvik
