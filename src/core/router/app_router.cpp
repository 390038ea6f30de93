#include "core/router/app_router.h"

#include <QDebug>

namespace borvik {

namespace {

// More than this many redirects in a row means the rules disagree with each
// other; staying put is better than looping.
constexpr int maxRedirects = 5;

}  // namespace

AppRouter::AppRouter(AuthSource auth, OnboardingSource onboardingSeen, QObject* parent)
    : QObject(parent),
      m_auth(std::move(auth)),
      m_onboardingSeen(std::move(onboardingSeen)),
      m_location(QString::fromLatin1(AppRoutes::initialLocation)) {
    for (int branch = 1; branch <= AppRoutes::branchCount; ++branch) {
        m_branchLocations[branch - 1] = AppRoutes::branchStart(branch);
    }
}

const AppRoute& AppRouter::route() const {
    // m_location only ever holds a location whose path is in the table.
    return *AppRoutes::byPath(AppRoutes::matchedPath(m_location));
}

QString AppRouter::branchLocation(int branch) const {
    if (branch < 1 || branch > AppRoutes::branchCount) {
        return {};
    }
    return m_branchLocations[branch - 1];
}

std::optional<QString> AppRouter::resolve(const QString& location) const {
    QString target = location;
    for (int step = 0; step <= maxRedirects; ++step) {
        const QString matched = AppRoutes::matchedPath(target);
        if (!AppRoutes::byPath(matched)) {
            qWarning().noquote() << "No page at" << target;
            return std::nullopt;
        }
        GuardInput input;
        input.auth = m_auth ? m_auth() : AuthGate::restoring;
        input.onboardingSeen = m_onboardingSeen ? m_onboardingSeen() : std::nullopt;
        input.location = matched;
        const auto redirect = guardRedirect(input);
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
        for (int b = 1; b <= AppRoutes::branchCount; ++b) {
            m_branchLocations[b - 1] = AppRoutes::branchStart(b);
        }
    }
    Q_EMIT locationChanged();
}

void AppRouter::goNamed(const QString& name) {
    if (const AppRoute* route = AppRoutes::byName(name)) {
        go(route->pathText());
    } else {
        qWarning().noquote() << "No route named" << name;
    }
}

void AppRouter::goBranch(int branch) {
    if (branch < 1 || branch > AppRoutes::branchCount) {
        return;
    }
    go(branch == currentBranch() ? AppRoutes::branchStart(branch) : m_branchLocations[branch - 1]);
}

void AppRouter::refresh() { go(m_location); }

}  // namespace borvik
