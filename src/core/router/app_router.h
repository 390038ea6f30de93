#pragma once

#include "core/router/app_routes.h"
#include "core/router/route_guard.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace borvik {

/**
 * Where the app is: the current location, and for the shell the location each
 * of its branches was left at. The pages are the table it is given, as the
 * features registered them. Every navigation passes the guard first;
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

    AppRouter(std::shared_ptr<const RouteTable> routes, AuthSource auth, OnboardingSource onboardingSeen,
              QObject* parent = nullptr);

    const RouteTable& routes() const { return *m_routes; }
    QString location() const { return m_location; }
    // The page at the location; before any page is known (a table without
    // the first location) a stand-in outside the shell.
    const AppRoute& route() const;
    // From 1 inside the shell, 0 outside it.
    int currentBranch() const { return route().shellBranch; }
    QString branchLocation(int branch) const;

    void go(const QString& location);
    void goNamed(const QString& name);
    // Switches the shell to a branch: where it was left, or its first page
    // when it is the current branch already (pages pushed above it included:
    // see branchRestarted).
    void goBranch(int branch);
    void refresh();

Q_SIGNALS:
    void locationChanged();
    // The current branch was chosen again and is at its first page. Pages
    // pushed above a route are no locations of the router, so the navigator
    // hears of it here to let them go.
    void branchRestarted(int branch);

private:
    std::optional<QString> resolve(const QString& location) const;

    void restartBranches();

    std::shared_ptr<const RouteTable> m_routes;
    AuthSource m_auth;
    OnboardingSource m_onboardingSeen;
    QString m_location;
    std::vector<QString> m_branchLocations;  // branch N at N - 1
};

}  // namespace borvik
