/*
 * Checks the session first, then the introduction flag, then the kind of page, and returns at the
 * first rule that decides. Later rules rely on earlier ones: past the block for users without a
 * session, the role is owner or seller.
 */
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
    const QString waiting = routes.place(RoutePlace::waiting);
    if (input.auth == AuthGate::restoring) {
        return goUnlessThere(location, waiting);
    }
    const bool hasSession = input.auth == AuthGate::owner || input.auth == AuthGate::seller;
    if (!hasSession) {
        if (!input.onboardingSeen) {
            if (location != waiting && routes.isPublic(location)) return std::nullopt;
            return goUnlessThere(location, waiting);
        }
        // The flag holds a value from here on; false sends even a public page to the introduction.
        if (!*input.onboardingSeen) {
            return goUnlessThere(location, routes.place(RoutePlace::introduction));
        }
        // The waiting page is named apart from the public test, so a signed-out user leaves it
        // even if it is public.
        if (location == waiting || !routes.isPublic(location)) {
            return routes.place(RoutePlace::signIn);
        }
        return std::nullopt;
    }
    // The start page must be neither public nor owner-only, since these two returns do not compare
    // it with the location.
    if (routes.isPublic(location)) {
        return routes.place(RoutePlace::start);
    }
    if (routes.isOwnerOnly(location) && input.auth != AuthGate::owner) {
        return routes.place(RoutePlace::start);
    }
    return std::nullopt;
}

}  // namespace borvik
