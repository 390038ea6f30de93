#pragma once

#include <QString>

#include <array>
#include <span>
#include <vector>

namespace borvik {

// One page of the router. Every path is absolute and top level; its name is
// the path without the "/". Pages outside the shell have branch 0; the shell's
// pages carry their branch, counted from 1.
struct AppRoute {
    const char* path;
    const char* name;
    int shellBranch;
    bool isPublic;
    // The owner's alone: this path and every path that begins with it (the
    // test is textual, so a mistyped "/cashbook" is no way around it).
    bool ownerOnly = false;

    QString pathText() const { return QString::fromLatin1(path); }
    QString nameText() const { return QString::fromLatin1(name); }
};

// The pages the guard sends a user to, whichever features show them.
enum class RoutePlace {
    waiting,       // while the session is restored: the first location
    introduction,  // the first run's introduction
    signIn,        // without a session
    start,         // the first page with a session
};

/**
 * The router's pages, as the features registered them (see
 * shared/registry/feature_registry.h). The router, its guard and the
 * navigator ask it; none of them knows a page of its own.
 *
 * @code
 * RouteTable routes;
 * routes.add({"/login", "login", 0, true});
 * routes.add({"/cash", "cash", 4, false, true});
 * routes.setPlace(RoutePlace::signIn, QStringLiteral("/login"));
 * routes.isOwnerOnly(QStringLiteral("/cash"));  // true
 * @endcode
 */
class RouteTable {
public:
    // A path or a name that is taken already is a fault of the registration:
    // it throws std::logic_error.
    void add(const AppRoute& route);

    std::span<const AppRoute> all() const { return m_routes; }
    const AppRoute* byPath(const QString& path) const;
    const AppRoute* byName(const QString& name) const;

    bool isPublic(const QString& matchedPath) const;
    bool isOwnerOnly(const QString& matchedPath) const;

    // The highest branch any page is in: the shell has branches 1 to this.
    int branchCount() const { return m_branchCount; }
    // Where a branch starts: the first page added to it.
    QString branchStart(int branch) const;

    void setPlace(RoutePlace place, const QString& path) { m_places[std::size_t(place)] = path; }
    // The path of the page at that place; empty when none was said.
    QString place(RoutePlace place) const { return m_places[std::size_t(place)]; }

private:
    std::vector<AppRoute> m_routes;
    int m_branchCount = 0;
    std::array<QString, 4> m_places;
};

namespace AppRoutes {

// The path without a "?query" or "#fragment": the part the router matches.
QString matchedPath(const QString& location);

}  // namespace AppRoutes

}  // namespace borvik
