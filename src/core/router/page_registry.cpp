/*
 * Looks up a route's factory by name and runs it under buildGuarded; an unregistered name gets a
 * PlaceholderPage instead.
 */
#include "core/router/page_registry.h"

#include "core/router/guarded_build.h"
#include "core/router/placeholder_page.h"

namespace borvik {

// QHash::insert replaces an existing entry, so the last factory added under a name wins.
void PageRegistry::add(const QString& routeName, PageFactory factory) { m_factories.insert(routeName, std::move(factory)); }

QWidget* PageRegistry::create(const PageContext& context) const {
    const QString name = context.route.nameText();
    const auto it = m_factories.constFind(name);
    if (it == m_factories.constEnd()) {
        return new PlaceholderPage(name);
    }
    return buildGuarded(QStringLiteral("page ") + name, [&] { return (*it)(context); });
}

}  // namespace borvik
