#pragma once

#include <QString>

#include <span>

namespace borvik {

// One page of the router. Every path is absolute and top level; its name is
// the path without the "/". Pages outside the shell have branch 0; the shell's
// pages carry their branch, 1 to 5.
struct AppRoute {
    const char* path;
    const char* name;
    int shellBranch;
    bool isPublic;

    QString pathText() const { return QString::fromLatin1(path); }
    QString nameText() const { return QString::fromLatin1(name); }
};

namespace AppRoutes {

inline constexpr int branchCount = 5;
inline constexpr char initialLocation[] = "/splash";

std::span<const AppRoute> all();
const AppRoute* byPath(const QString& path);
const AppRoute* byName(const QString& name);

// The path without a "?query" or "#fragment": the part the router matches.
QString matchedPath(const QString& location);

bool isPublic(const QString& matchedPath);
// Textual: any path that begins with "/cash", "/staff" or "/audit".
bool isOwnerOnly(const QString& matchedPath);

// Where a branch starts ("/home", ..., "/more" for branch 5).
QString branchStart(int branch);

}  // namespace AppRoutes

}  // namespace borvik
