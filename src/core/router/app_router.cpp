#include "core/router/app_router.h"

#include <QDebug>

namespace borvik {

namespace {

// More than this many redirects in a row means the rules disagree with each
// other; staying put is better than looping.
constexpr int maxRedirects = 5;

}  // namespace

AppRouter::AppRouter(std::shared_ptr<const RouteTable> routes, AuthSource auth, OnboardingSource onboardingSeen,
                     QObject* parent)
    : QObject(parent),
      m_routes(std::move(routes)),
      m_auth(std::move(auth)),
      m_onboardingSeen(std::move(onboardingSeen)),
      m_location(m_routes->place(RoutePlace::waiting)) {
    restartBranches();
}

void AppRouter::restartBranches() {
    m_branchLocations.clear();
    for (int branch = 1; branch <= m_routes->branchCount(); ++branch) {
        m_branchLocations.push_back(m_routes->branchStart(branch));
    }
}

const AppRoute& AppRouter::route() const {
    // Past the first location, m_location only ever holds a path of the table.
    static const AppRoute nowhere{"", "", 0, true};
    const AppRoute* route = m_routes->byPath(AppRoutes::matchedPath(m_location));
    return route ? *route : nowhere;
}

QString AppRouter::branchLocation(int branch) const {
    if (branch < 1 || branch > m_routes->branchCount()) {
        return {};
    }
    return m_branchLocations[branch - 1];
}

std::optional<QString> AppRouter::resolve(const QString& location) const {
    QString target = location;
    for (int step = 0; step <= maxRedirects; ++step) {
        const QString matched = AppRoutes::matchedPath(target);
        if (!m_routes->byPath(matched)) {
            qWarning().noquote() << "No page at" << target;
            return std::nullopt;
        }
        GuardInput input;
        input.auth = m_auth ? m_auth() : AuthGate::restoring;
        input.onboardingSeen = m_onboardingSeen ? m_onboardingSeen() : std::nullopt;
        input.location = matched;
        const auto redirect = guardRedirect(input, *m_routes);
        if (!redirect) {
            return target;
        }
        target = *redirect;
    }
    qWarning().noquote() << "Too many redirects from" << location;
    return std::nullopt;
}

void AppRouter::go(const QString& location) {
    const auto target = resolve(location);
    if (!target || *target == m_location) {
        return;
    }
    m_location = *target;
    const int branch = currentBranch();
    if (branch > 0) {
        m_branchLocations[branch - 1] = m_location;
    } else {
        // Leaving the shell (signing out) ends its session: the next one
        // starts every branch at its first page, not where this one left it.
        restartBranches();
    }
    Q_EMIT locationChanged();
}

void AppRouter::goNamed(const QString& name) {
    if (const AppRoute* route = m_routes->byName(name)) {
        go(route->pathText());
    } else {
        qWarning().noquote() << "No route named" << name;
    }
}

void AppRouter::goBranch(int branch) {
    if (branch < 1 || branch > m_routes->branchCount()) {
        return;
    }
    if (branch != currentBranch()) {
        go(m_branchLocations[branch - 1]);
        return;
    }
    const QString start = m_routes->branchStart(branch);
    go(start);
    if (m_location == start) {
        Q_EMIT branchRestarted(branch);
    }
}

void AppRouter::refresh() { go(m_location); }

}  // namespace borvik

#include "moc_app_router.cpp"
