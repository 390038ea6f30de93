#pragma once

#include "core/router/app_routes.h"

#include <QHash>
#include <QString>

#include <functional>

class QWidget;

namespace borvik {

class AppRouter;
class ProviderContainer;

struct PageContext {
    ProviderContainer& container;
    AppRouter& router;
    const AppRoute& route;
    QString location;  // with its query, if any
};

using PageFactory = std::function<QWidget*(const PageContext&)>;

/**
 * Which widget each route shows. A feature registers its screen under the
 * route's name; a route nobody registered shows a page with the screen's
 * title, so every route can be visited before its feature exists.
 *
 * @code
 * registry.add(QStringLiteral("customers"), [](const PageContext& page) {
 *     return new CustomersScreen(page.container);
 * });
 * @endcode
 */
class PageRegistry {
public:
    void add(const QString& routeName, PageFactory factory);
    bool has(const QString& routeName) const { return m_factories.contains(routeName); }
    // The registered page, the placeholder, or the crash view when building threw.
    QWidget* create(const PageContext& context) const;

private:
    QHash<QString, PageFactory> m_factories;
};

}  // namespace borvik
