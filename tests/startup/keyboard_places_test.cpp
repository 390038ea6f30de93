#include "core/router/app_navigator.h"
#include "core/router/page_registry.h"
#include "core/router/router_provider.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/shell/app_shell.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/save_copy_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::spinUntil;

// The whole shell in a window as the app builds it: the navigator inside the
// marked host that sheets and dialogs open on.
class KeyboardPlacesTest : public LedgerUiFixture {
protected:
    void SetUp() override {
        LedgerUiFixture::SetUp();
        m_pages = container().read(featureRegistryProvider)->pages();
        m_router = container().read(routerProvider);
        m_navigator = new AppNavigator(
            container(), *m_router, m_pages,
            [](ProviderContainer& c, AppRouter& r, QWidget* branches) { return new AppShell(c, r, branches); },
            m_host.get());
        auto* layout = new QVBoxLayout(m_host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_navigator);
        m_host->resize(1400, 900);
        QApplication::setActiveWindow(m_host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
        ASSERT_TRUE(spinUntil([&] { return m_router->location() == QStringLiteral("/home"); }));
        m_router->go(QStringLiteral("/customers"));
        ASSERT_TRUE(spinUntil([&] { return m_navigator->frontPage() && m_navigator->frontPage()->isVisible(); }));
    }
    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>())};
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static std::string describe(QWidget* w) {
        if (!w) return "nothing";
        return std::string(w->metaObject()->className()) + ' ' + w->objectName().toStdString();
    }
    // Opens the app's save dialog over the page, as a backup or an export
    // does, and lets the user close it.
    void saveDialogClosedWithout() {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("copy.bvk"));
        QFile(file).open(QIODevice::WriteOnly);
        QFuture<std::optional<QString>> chosen = saveCopyAs(m_navigator->frontPage(), file, QStringLiteral("copy.bvk"));
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (dialog = m_host->findChild<QFileDialog*>()) != nullptr; }));
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == dialog; }));
        dialog->reject();
        ASSERT_TRUE(spinUntil([&] { return chosen.isFinished(); }));
    }
    OverlayRoute* frontRoute() const {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_host.get());
        return routes.isEmpty() ? nullptr : routes.last();
    }

    PageRegistry m_pages;
    std::shared_ptr<AppRouter> m_router;
    AppNavigator* m_navigator = nullptr;
};

// After a file dialog, with or without a question that follows it, the
// window is active again and the keyboard is on something shown in front:
// the page, or the question, which keeps Tab to itself. Nothing behind the
// dimmed question takes a key, though the window hands its keyboard back
// to what had it (the sidebar here).
TEST_F(KeyboardPlacesTest, afterAFileDialogTheKeyboardIsInFrontAndAQuestionKeepsIt) {
    struct Case {
        const char* name;
        bool questionFollows;  // the restore asks before it replaces the ledger
    } cases[] = {{"a copy saved (backup, export, statement)", false}, {"a backup picked to restore", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* page = m_navigator->frontPage();
        ASSERT_NE(page, nullptr);
        saveDialogClosedWithout();
        QFuture<bool> answer;
        if (c.questionFollows) {
            answer = ConfirmDialog::show(page, QStringLiteral("Restore?"), QStringLiteral("Replaces the ledger"),
                                         QStringLiteral("Restore"), true);
        }
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == m_host.get(); }));
        ASSERT_TRUE(spinUntil([&] { return focused() && focused()->isVisible(); })) << describe(focused());
        QWidget* front = c.questionFollows ? static_cast<QWidget*>(frontRoute()) : page;
        ASSERT_NE(front, nullptr);
        EXPECT_TRUE(front->isAncestorOf(focused()) || focused() == front) << describe(focused());
        for (int n = 0; n < 8; ++n) {
            QTest::keyClick(focused(), Qt::Key_Tab);
            ASSERT_NE(focused(), nullptr) << "tab " << n;
            EXPECT_TRUE(focused()->isVisible()) << "tab " << n << " " << describe(focused());
            if (c.questionFollows) {
                EXPECT_TRUE(front->isAncestorOf(focused()) || focused() == front)
                    << "tab " << n << " left the question for " << describe(focused());
            }
        }
        if (!c.questionFollows) continue;
        auto* cash = m_host->findChild<QWidget*>(QStringLiteral("nav_cash"));
        ASSERT_NE(cash, nullptr);
        cash->setFocus(Qt::OtherFocusReason);
        EXPECT_TRUE(front->isAncestorOf(focused())) << describe(focused());
        QTest::keyClick(focused(), Qt::Key_Escape);
        ASSERT_TRUE(spinUntil([&] { return answer.isFinished(); }));
        EXPECT_EQ(m_router->location(), QStringLiteral("/customers"));
        ASSERT_TRUE(spinUntil([&] { return focused() && focused()->isVisible() && !OverlayRoute::of(focused()); }))
            << describe(focused());
    }
}

}  // namespace
}  // namespace borvik
