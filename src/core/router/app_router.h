#pragma once

#include "core/router/app_routes.h"
#include "core/router/route_guard.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace borvik {

/**
 * Where the app is: the current location, and for the shell the location each
 * of its five branches was left at. Every navigation passes the guard first;
 * refresh() runs the guard again on the current location (after a sign-in, a
 * sign-out or the onboarding flag changing).
 *
 * @code
 * router.go(QStringLiteral("/customers"));
 * router.goNamed(QStringLiteral("settings"));
 * router.goBranch(5);           // Profile: back to "/more" when already there
 * connect(&router, &AppRouter::locationChanged, this, &X::follow);
 * @endcode
 */
class AppRouter : public QObject {
    Q_OBJECT
public:
    using AuthSource = std::function<AuthGate()>;
    using OnboardingSource = std::function<std::optional<bool>()>;

    AppRouter(AuthSource auth, OnboardingSource onboardingSeen, QObject* parent = nullptr);

    QString location() const { return m_location; }
    const AppRoute& route() const;
    // 1 to 5 inside the shell, 0 outside it.
    int currentBranch() const { return route().shellBranch; }
    QString branchLocation(int branch) const;

    void go(const QString& location);
    void goNamed(const QString& name);
    // Switches the shell to a branch: where it was left, or its first page
    // when it is the current branch already.
    void goBranch(int branch);
    void refresh();

Q_SIGNALS:
    void locationChanged();

private:
    std::optional<QString> resolve(const QString& location) const;

    AuthSource m_auth;
    OnboardingSource m_onboardingSeen;
    QString m_location;
    std::array<QString, AppRoutes::branchCount> m_branchLocations;
};

}  // namespace borvik
