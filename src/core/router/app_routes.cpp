/*
 * Keeps the pages in a list in the order they were added and answers by scanning it; byPath()
 * compares whole paths, so a location goes through matchedPath() first.
 */
#include "core/router/app_routes.h"

#include <algorithm>
#include <stdexcept>

namespace borvik {

void RouteTable::add(const AppRoute& route) {
    // Checked before anything changes, so a throw leaves the table as it was.
    if (byPath(route.pathText()) || byName(route.nameText())) {
        throw std::logic_error(std::string("a second page registered at ") + route.path);
    }
    m_routes.push_back(route);
    // Pages in branches 1 and 4 alone make this 4, and branchStart(2) is then empty.
    m_branchCount = std::max(m_branchCount, route.shellBranch);
}

// The pointer leads into m_routes: a later add() may move the pages and leave it dangling.
const AppRoute* RouteTable::byPath(const QString& path) const {
    for (const auto& route : m_routes) {
        if (path == QLatin1String(route.path)) {
            return &route;
        }
    }
    return nullptr;
}

const AppRoute* RouteTable::byName(const QString& name) const {
    for (const auto& route : m_routes) {
        if (name == QLatin1String(route.name)) {
            return &route;
        }
    }
    return nullptr;
}

bool RouteTable::isPublic(const QString& matchedPath) const {
    const AppRoute* route = byPath(matchedPath);
    // A path without a page is not public.
    return route && route->isPublic;
}

bool RouteTable::isOwnerOnly(const QString& matchedPath) const {
    return std::any_of(m_routes.cbegin(), m_routes.cend(), [&](const AppRoute& route) {
        return route.ownerOnly && matchedPath.startsWith(QLatin1String(route.path));
    });
}

QString RouteTable::branchStart(int branch) const {
    for (const auto& route : m_routes) {
        if (route.shellBranch == branch) {
            return route.pathText();
        }
    }
    return {};
}

namespace AppRoutes {

QString matchedPath(const QString& location) {
    // Called on every navigation; a scan, not a pattern compiled each time.
    const auto end = std::find_if(location.cbegin(), location.cend(),
                                  [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char('#'); });
    // "/cash?day=1#top" stops at index 5 and gives "/cash"; with neither mark the whole location
    // stays.
    return location.left(end - location.cbegin());
}

}  // namespace AppRoutes

}  // namespace borvik
