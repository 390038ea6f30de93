#include "core/router/app_routes.h"

#include <algorithm>
#include <array>

namespace borvik::AppRoutes {

namespace {

constexpr std::array<AppRoute, 15> routes{{
    {"/splash", "splash", 0, true},
    {"/onboarding", "onboarding", 0, true},
    {"/login", "login", 0, true},
    {"/register", "register", 0, true},
    {"/home", "home", 1, false},
    {"/customers", "customers", 2, false},
    {"/debts", "debts", 3, false},
    {"/cash", "cash", 4, false},
    {"/more", "more", 5, false},
    {"/payments", "payments", 5, false},
    {"/reminders", "reminders", 5, false},
    {"/reports", "reports", 5, false},
    {"/settings", "settings", 5, false},
    {"/staff", "staff", 5, false},
    {"/audit", "audit", 5, false},
}};

constexpr std::array<const char*, 3> ownerOnlyPrefixes{"/cash", "/staff", "/audit"};

}  // namespace

std::span<const AppRoute> all() { return routes; }

const AppRoute* byPath(const QString& path) {
    for (const auto& route : routes) {
        if (path == QLatin1String(route.path)) {
            return &route;
        }
    }
    return nullptr;
}

const AppRoute* byName(const QString& name) {
    for (const auto& route : routes) {
        if (name == QLatin1String(route.name)) {
            return &route;
        }
    }
    return nullptr;
}

QString matchedPath(const QString& location) {
    // Called on every navigation; a scan, not a pattern compiled each time.
    const auto end = std::find_if(location.cbegin(), location.cend(),
                                  [](QChar c) { return c == QLatin1Char('?') || c == QLatin1Char('#'); });
    return location.left(end - location.cbegin());
}

bool isPublic(const QString& matchedPath) {
    const AppRoute* route = byPath(matchedPath);
    return route && route->isPublic;
}

bool isOwnerOnly(const QString& matchedPath) {
    for (const char* prefix : ownerOnlyPrefixes) {
        if (matchedPath.startsWith(QLatin1String(prefix))) {
            return true;
        }
    }
    return false;
}

QString branchStart(int branch) {
    for (const auto& route : routes) {
        if (route.shellBranch == branch) {
            return route.pathText();
        }
    }
    return {};
}

}  // namespace borvik::AppRoutes
