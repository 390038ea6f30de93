/*
 * Gathers what the features register and turns it into the ordered views that the router and the
 * shell read. Registration appends to plain vectors in call order; two branches with one order and
 * a place given twice throw at once, while checks that need the whole set wait for routes(). The
 * readers sort and filter into new vectors, so a registration made after a read does not show in
 * what was already returned.
 */
#include "shared/registry/feature_registry.h"

#include "shared/widgets/page_scaffold.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace borvik {

namespace {

template <class Row, class Section>
std::vector<Row> rowsOf(const std::vector<Row>& rows, Section section) {
    std::vector<Row> found;
    std::copy_if(rows.cbegin(), rows.cend(), std::back_inserter(found),
                 [section](const Row& row) { return row.section == section; });
    // Stable, so rows that share an order keep the sequence they were registered in: orders 30,
    // 10, 30 come out as 10, the first 30, the second 30.
    std::stable_sort(found.begin(), found.end(), [](const Row& a, const Row& b) { return a.order < b.order; });
    return found;
}

}  // namespace

// The copy stored here still points at the caller's strings, so they must outlive the registry;
// literals do. The branch is not checked yet, because its owner may register later.
void FeatureRegistry::addPage(const PageRoute& route, PageFactory page) {
    m_routes.push_back(route);
    // An empty factory stays unwrapped: the wrapper would count as set and be registered below
    // with nothing to call.
    if (page && route.branch) {
        // Below its branch's first page: the way back there comes with the page.
        page = [build = std::move(page)](const PageContext& context) {
            QWidget* built = build(context);
            addBranchBack(built, context.router, context.route.shellBranch);
            return built;
        };
    }
    if (page) {
        m_pages.add(QString::fromLatin1(route.name), std::move(page));
    }
}

void FeatureRegistry::addShellBranch(const ShellBranch& branch, PageFactory page) {
    for (const ShellBranch& other : m_branches) {
        // With equal orders the sort could put either branch first, and the branch numbers would
        // depend on it.
        if (other.order == branch.order) {
            throw std::logic_error(std::string("two shell destinations in one place: ") + other.path + " and " +
                                   branch.path);
        }
    }
    m_branches.push_back(branch);
    if (page) {
        m_pages.add(QString::fromLatin1(branch.name), std::move(page));
    }
}

void FeatureRegistry::setPlace(RoutePlace place, const char* path) {
    for (const auto& [taken, by] : m_places) {
        if (taken == place) {
            throw std::logic_error(std::string("one place of the guard given twice: ") + by + " and " + path);
        }
    }
    m_places.emplace_back(place, path);
}

void FeatureRegistry::addMoreRow(MoreRow row) { m_moreRows.push_back(std::move(row)); }

void FeatureRegistry::addSettingsRow(SettingsRow row) { m_settingsRows.push_back(std::move(row)); }

void FeatureRegistry::bind(ProviderOverride binding) { m_bindings.push_back(std::move(binding)); }

// Orders are unique by the check in addShellBranch, so a plain sort gives one result. routes() and
// shellDestinations() both number this list, which keeps their numbers in step.
std::vector<ShellBranch> FeatureRegistry::sortedBranches() const {
    std::vector<ShellBranch> branches = m_branches;
    std::sort(branches.begin(), branches.end(),
              [](const ShellBranch& a, const ShellBranch& b) { return a.order < b.order; });
    return branches;
}

RouteTable FeatureRegistry::routes() const {
    RouteTable table;
    for (const PageRoute& route : m_routes) {
        // Number 0 marks a page outside the shell; branches count from 1, so orders 10 and 20
        // become 1 and 2.
        if (!route.branch) {
            table.add({route.path, route.name, 0, route.isPublic, route.ownerOnly});
        }
    }
    const std::vector<ShellBranch> branches = sortedBranches();
    for (std::size_t i = 0; i < branches.size(); ++i) {
        const ShellBranch& branch = branches[i];
        const int number = int(i) + 1;
        table.add({branch.path, branch.name, number, false, branch.ownerOnly});
        for (const PageRoute& route : m_routes) {
            // Compares the text, since equal literals from two source files may have different
            // addresses.
            if (route.branch && qstrcmp(route.branch, branch.path) == 0) {
                table.add({route.path, route.name, number, route.isPublic, route.ownerOnly});
            }
        }
    }
    // A page whose branch matched none was skipped above and would otherwise silently be missing
    // from the router.
    for (const PageRoute& route : m_routes) {
        if (route.branch && !table.byPath(QString::fromLatin1(route.path))) {
            throw std::logic_error(std::string("the page ") + route.path + " is in a branch nobody started: " +
                                   route.branch);
        }
    }
    // Runs last, because a place may name a page of whichever feature.
    for (const auto& [place, path] : m_places) {
        if (!table.byPath(QString::fromLatin1(path))) {
            throw std::logic_error(std::string("a place of the guard at no page: ") + path);
        }
        table.setPlace(place, QString::fromLatin1(path));
    }
    return table;
}

std::vector<ShellDestination> FeatureRegistry::shellDestinations() const {
    std::vector<ShellDestination> destinations;
    int number = 0;
    for (const ShellBranch& branch : sortedBranches()) {
        destinations.push_back({++number, branch.path, branch.icon, branch.label, branch.ownerOnly});
    }
    return destinations;
}

std::vector<MoreRow> FeatureRegistry::moreRows(MoreSection section) const { return rowsOf(m_moreRows, section); }

std::vector<SettingsRow> FeatureRegistry::settingsRows(SettingsSection section) const {
    return rowsOf(m_settingsRows, section);
}

const Provider<FeatureRegistry> featureRegistryProvider("featureRegistry",
                                                        [](Ref&) { return std::make_shared<FeatureRegistry>(); });

}  // namespace borvik
