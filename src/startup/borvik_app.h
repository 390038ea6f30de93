#pragma once

#include "core/router/page_registry.h"
#include "l10n/l10n_kind.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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
    // `readyFonts` runs before anything of the app measures or draws text (the
    // first page): start-up waits there for the font database, which the host
    // fills meanwhile, and registers the app's own faces.
    explicit BorvikApp(ProviderContainer& container, QWidget* parent = nullptr,
                       const std::function<void()>& readyFonts = {});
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
    std::optional<L10nKind> m_qtLanguage;
    QWidget* m_overlayHost = nullptr;
};

}  // namespace borvik
