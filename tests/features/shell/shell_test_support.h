#pragma once

#include "core/router/app_navigator.h"
#include "core/router/page_registry.h"
#include "core/router/router_provider.h"
#include "features/auth/session_providers.h"
#include "features/shell/app_shell.h"
#include "features/shell/shell_actions.h"
#include "startup/app_composition.h"

#include <QCoreApplication>

#include <memory>
#include <optional>

namespace borvik::testing {

inline Session sessionAs(UserRole role) {
    Session session;
    session.user.id = QStringLiteral("u1");
    session.user.fullName = QStringLiteral("Dilnoza Karimova");
    session.user.role = role;
    session.shop.id = QStringLiteral("s1");
    session.shop.name = QStringLiteral("Baraka");
    return session;
}

// An auth controller the test drives: start it with a session (or none) and
// change it with setValue.
inline ProviderOverride authAs(std::optional<Session> session) {
    return overrideWith(authControllerProvider, [session](Ref&) {
        auto controller = std::make_shared<AsyncController<std::optional<Session>>>();
        controller->setValue(session);
        return controller;
    });
}

// The app as composed, signed in as `session`, with no database: the
// introduction counts as seen, the shell gets `hooks`, and the shortcuts
// open what the test puts in `actions`.
inline std::vector<ProviderOverride> harnessOverrides(std::optional<Session> session, ShellHooks hooks,
                                                      std::shared_ptr<ShellActions> actions) {
    std::vector<ProviderOverride> overrides = appComposition(nullptr);
    overrides.push_back(authAs(std::move(session)));
    overrides.push_back(overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>(true)));
    overrides.push_back(overrideWithValue(shellHooksProvider, std::make_shared<ShellHooks>(std::move(hooks))));
    overrides.push_back(overrideWithValue(shellActionsProvider, std::move(actions)));
    return overrides;
}

// The app's navigator over a container, with the real shell around the branches.
struct NavigatorHarness {
    explicit NavigatorHarness(std::optional<Session> session, int width = 1280, ShellHooks hooks = {})
        : container(harnessOverrides(std::move(session), std::move(hooks), actions)) {
        router = container.read(routerProvider);
        navigator = std::make_unique<AppNavigator>(
            container, *router, pages, [](ProviderContainer& c, AppRouter& r, QWidget* branches) {
                return new AppShell(c, r, branches);
            });
        navigator->resize(width, 800);
        navigator->show();
    }
    AppShell* shell() const { return qobject_cast<AppShell*>(navigator->shell()); }
    void resizeTo(int width) {
        navigator->resize(width, 800);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<ShellActions> actions = std::make_shared<ShellActions>();
    ProviderContainer container;
    PageRegistry pages;
    std::shared_ptr<AppRouter> router;
    std::unique_ptr<AppNavigator> navigator;
};

}  // namespace borvik::testing
