#pragma once

#include "core/router/app_routes.h"
#include "core/router/page_registry.h"
#include "core/state/provider.h"

#include <functional>
#include <vector>

class QWidget;

namespace borvik {

struct L10nText;
enum class FrameIcon;
enum class NavIcon;

// A page of the router: outside the shell (the sign-in page), or inside the
// branch that `branch`, the path of the branch's first page, starts.
struct PageRoute {
    const char* path;
    const char* name;
    const char* branch = nullptr;
    bool isPublic = false;
    // The owner's alone (and every path that begins with it): the guard sends
    // anyone else to the first page.
    bool ownerOnly = false;
};

// A destination of the shell: a branch of the router with its own stack of
// pages, whose first page is `path`.
struct ShellBranch {
    const char* path;
    const char* name;
    // Its place among the destinations: the lowest comes first.
    int order;
    NavIcon icon;
    const L10nText* label;
    // The owner's alone: hidden from anyone else, and the guard sends them
    // away from its pages. Said here once, for the shell and the guard alike.
    bool ownerOnly = false;
};

// A destination as the shell shows it: its branch, counted from 1 in order.
struct ShellDestination {
    int branch;
    const char* path;
    NavIcon icon;
    const L10nText* label;
    bool ownerOnly;
};

// The groups of the More page, top to bottom; the page puts its header, its
// dividers and the log-out around them.
enum class MoreSection {
    personal,  // the calendar and the owner's own lists
    business,  // the shop's work: payments, reminders, reports, staff, the activity log
    app,       // the program itself: its background and settings
};

// A row of the More page. A tap opens `route` (a route name), or runs `open`;
// with neither the row shows disabled, for a screen that is not written yet.
struct MoreRow {
    const char* name;
    MoreSection section;
    int order;  // within the section: the lowest comes first
    FrameIcon icon;
    const L10nText* label;
    bool ownerOnly = false;
    const char* route = nullptr;
    std::function<void(QWidget* anchor, ProviderContainer& container)> open = {};
};

// Where the Settings page leaves room for rows of other features, top to
// bottom; the page's own rows (account, language, appearance, money format,
// the daily reminder switch, desktop, about, log-out) and its dividers stand
// around them.
enum class SettingsSection {
    sync,        // after the money format
    reminders,   // after the daily reminder switch
    desktop,     // after the desktop switches
    protection,  // the PIN lock, backups: before About
    account,     // after the log-out
};

// A row of the Settings page: built each time the page is, or null for none.
struct SettingsRow {
    const char* name;
    SettingsSection section;
    int order;  // within the section: the lowest comes first
    std::function<QWidget*(ProviderContainer& container)> build;
};

/**
 * What the features bring to the program's frame, each from its own
 * register function, called once by the composition (startup/app_composition.cpp):
 * the router's pages with their widgets, the shell's destinations, the
 * rows of the More and Settings pages, and what it adds to another feature
 * through a holder that one declared. The router, the shell, More and
 * Settings read it and name no feature themselves. A registration that
 * contradicts another (a path taken twice, a page in a branch nobody
 * started, two destinations in one place, a place given twice or to no
 * page) throws std::logic_error.
 *
 * @code
 * void registerReports(FeatureRegistry& features) {
 *     features.addPage({"/reports", "reports", "/more"},
 *                      [](const PageContext& page) { return new ReportsScreen(page.container); });
 *     features.addMoreRow({"reports", MoreSection::business, 30, FrameIcon::barChart, &texts::more::reports,
 *                          false, "reports"});
 * }
 * @endcode
 */
class FeatureRegistry {
public:
    // `page` builds the route's widget; none shows a page with the route's name.
    // A page inside a branch gets the back button to the branch's first page
    // in its app bar (addBranchBack, shared/widgets/page_scaffold.h).
    void addPage(const PageRoute& route, PageFactory page = {});
    // The branch's first page, and the destination that opens it.
    void addShellBranch(const ShellBranch& branch, PageFactory page = {});
    // The page (a path registered by any feature) the guard sends users to
    // at `place`.
    void setPlace(RoutePlace place, const char* path);
    void addMoreRow(MoreRow row);
    void addSettingsRow(SettingsRow row);
    // A holder another feature declared for what it lets others add (the
    // ledger's extensions), bound to what this feature gives.
    void bind(ProviderOverride binding);

    // The router's pages: those outside the shell in the order they came,
    // then each branch in order, its first page first.
    RouteTable routes() const;
    const PageRegistry& pages() const { return m_pages; }
    std::vector<ShellDestination> shellDestinations() const;
    std::vector<MoreRow> moreRows(MoreSection section) const;
    std::vector<SettingsRow> settingsRows(SettingsSection section) const;
    const std::vector<ProviderOverride>& bindings() const { return m_bindings; }

private:
    std::vector<ShellBranch> sortedBranches() const;

    std::vector<PageRoute> m_routes;
    std::vector<ShellBranch> m_branches;
    std::vector<std::pair<RoutePlace, const char*>> m_places;
    std::vector<MoreRow> m_moreRows;
    std::vector<SettingsRow> m_settingsRows;
    std::vector<ProviderOverride> m_bindings;
    PageRegistry m_pages;
};

// The registry the program's frame reads. Built here it is empty; start-up
// binds it to the features' registrations.
extern const Provider<FeatureRegistry> featureRegistryProvider;

}  // namespace borvik
