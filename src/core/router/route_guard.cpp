#include "core/router/route_guard.h"

#include "core/router/app_routes.h"

namespace borvik {

namespace {

std::optional<QString> goUnlessThere(const QString& location, const QString& target) {
    if (location == target) {
        return std::nullopt;
    }
    return target;
}

}  // namespace

std::optional<QString> guardRedirect(const GuardInput& input, const RouteTable& routes) {
    const QString& location = input.location;
    if (input.auth == AuthGate::restoring) {
        return goUnlessThere(location, QStringLiteral("/splash"));
    }
    const bool hasSession = input.auth == AuthGate::owner || input.auth == AuthGate::seller;
    if (!hasSession) {
        if (!input.onboardingSeen) {
            if (location != QLatin1String("/splash") && routes.isPublic(location)) return std::nullopt;
            return goUnlessThere(location, QStringLiteral("/splash"));
        }
        if (!*input.onboardingSeen) {
            return goUnlessThere(location, QStringLiteral("/onboarding"));
        }
        if (location == QLatin1String("/splash") || !routes.isPublic(location)) {
            return QStringLiteral("/login");
        }
        return std::nullopt;
    }
    if (routes.isPublic(location)) {
        return QStringLiteral("/home");
    }
    if (routes.isOwnerOnly(location) && input.auth != AuthGate::owner) {
        return QStringLiteral("/home");
    }
    return std::nullopt;
}

}  // namespace borvik
