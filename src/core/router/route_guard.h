#pragma once

#include <QString>

#include <optional>

namespace borvik {

class RouteTable;

// What the guard needs to know of the session: still being restored (no value
// yet), none, or signed in with a role.
enum class AuthGate { restoring, signedOut, owner, seller };

struct GuardInput {
    AuthGate auth = AuthGate::restoring;
    // None while the flag is still loading: a user without a session then waits
    // on the splash (or stays on a public page) instead of being sent to the
    // sign-in page of a first run. A failed read arrives as seen, so a database
    // failure never locks a user into the introduction.
    std::optional<bool> onboardingSeen;
    // The matched location (no query).
    QString location;
};

// The guard that runs before every navigation: where to go instead, or none
// to stay. Which pages are public, which are the owner's, and which are the
// waiting page, the introduction, the sign-in page and the first page come
// from `routes`. Pure, so every rule is tested as a table.
std::optional<QString> guardRedirect(const GuardInput& input, const RouteTable& routes);

}  // namespace borvik
