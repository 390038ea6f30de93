#pragma once

#include "core/router/page_registry.h"

#include <QWidget>

#include <memory>

namespace borvik {

class AppNavigator;
class AppRouter;
class ProviderContainer;
struct DesktopShellOptions;

/**
 * The app root: applies the theme mode and the language, and shows the
 * router's navigator inside the five gates. Changing the theme, the language
 * or the money format restyles and re-labels the screens in place; no page is
 * rebuilt, so nothing typed or scrolled is lost.
 */
class BorvikApp : public QWidget {
    Q_OBJECT
public:
    explicit BorvikApp(ProviderContainer& container, QWidget* parent = nullptr);
    ~BorvikApp() override;

    AppNavigator* navigator() const { return m_navigator; }
    const PageRegistry& pages() const { return m_pages; }
    // Where sheets, dialogs and message bars open: inside every gate.
    QWidget* overlayHost() const { return m_overlayHost; }

private:
    void applyTheme();
    void applyLanguage();

    ProviderContainer& m_container;
    PageRegistry m_pages;
    std::shared_ptr<AppRouter> m_router;
    AppNavigator* m_navigator = nullptr;
    QWidget* m_overlayHost = nullptr;
};

}  // namespace borvik
