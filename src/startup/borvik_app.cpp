#include "startup/borvik_app.h"

#include "core/desktop/desktop_shell.h"
#include "core/router/app_navigator.h"
#include "core/router/guarded_build.h"
#include "core/router/router_provider.h"
#include "core/state/uncaught_errors.h"
#include "core/theme/app_theme.h"
#include "core/theme/system_brightness.h"
#include "features/settings/settings_providers.h"
#include "features/shell/app_gates.h"
#include "features/shell/app_shell.h"
#include "l10n/app_l10n.h"
#include "l10n/qt_translations.h"
#include "shared/registry/feature_registry.h"
#include "shared/widgets/enter_presses_button.h"
#include "shared/widgets/overlay_route.h"

#include <QApplication>
#include <QLocale>
#include <QVBoxLayout>

namespace borvik {

namespace {

QWidget* wrap(const AppGate& gate, ProviderContainer& container, QWidget* child, const QString& name) {
    if (!gate) {
        return child;
    }
    return buildGuarded(name, [&] { return gate(container, child); });
}

}  // namespace

BorvikApp::BorvikApp(ProviderContainer& container, QWidget* parent, const std::function<void()>& readyFonts)
    : QWidget(parent), m_container(container) {
    // First, while the palette is still the platform's.
    SystemBrightness& system = SystemBrightness::instance();
    setObjectName(QStringLiteral("borvikApp"));
    // In this order, as the root depends on them: the money format (its restore
    // is the first read of the database), the router, the theme and the language.
    m_pages = m_container.read(featureRegistryProvider)->pages();
    m_container.read(moneyTiyinProvider);
    m_router = m_container.read(routerProvider);
    applyTheme();
    applyLanguage();
    pressButtonsOnEnter(this);
    m_container.listen(themeModeProvider, this, [this] { applyTheme(); });
    connect(&system, &SystemBrightness::changed, this, [this] { applyTheme(); });
    m_container.listen(localeProvider, this, [this] { applyLanguage(); });

    AppGates gates;
    runGuarded(QStringLiteral("app gates"), [&] { gates = *m_container.read(appGatesProvider); });
    // Sheets, dialogs and message bars open on this host, inside every gate,
    // so a lock screen or the opening quote covers them too.
    m_overlayHost = new QWidget;
    m_overlayHost->setObjectName(QStringLiteral("overlayHost"));
    auto* hostLayout = new QVBoxLayout(m_overlayHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    OverlayHost::mark(m_overlayHost);
    QWidget* content = wrap(gates.background, m_container, m_overlayHost, QStringLiteral("background layer"));
    content = buildGuarded(QStringLiteral("desktop shell"), [&] { return new DesktopShell(m_container, content); });
    content = wrap(gates.lock, m_container, content, QStringLiteral("lock gate"));
    content = wrap(gates.reminderBoot, m_container, content, QStringLiteral("reminder boot"));
    content = wrap(gates.quoteSplash, m_container, content, QStringLiteral("opening quote"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Nothing above measures or draws text (the style sheet is parsed, not yet
    // applied to anything on screen); the first page does.
    if (readyFonts) {
        readyFonts();
    }
    // The navigator, with its first page, goes in last, straight into its
    // place inside the gates. Under the app's style sheet a widget that
    // changes parent is polished again with everything inside it, so a page
    // built first and then wrapped gate by gate was polished once per gate.
    m_navigator = new AppNavigator(m_container, *m_router, m_pages,
                                   [](ProviderContainer& c, AppRouter& r, QWidget* branches) {
                                       return new AppShell(c, r, branches);
                                   }, m_overlayHost);
    hostLayout->addWidget(m_navigator);
}

BorvikApp::~BorvikApp() = default;

void BorvikApp::applyTheme() {
    ThemeMode mode = ThemeMode::system;
    try {
        mode = m_container.read(themeModeProvider)->state();
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("theme mode"));
    }
    const Brightness brightness = mode == ThemeMode::light  ? Brightness::light
                                  : mode == ThemeMode::dark ? Brightness::dark
                                                            : SystemBrightness::instance().value();
    if (AppTheme::current().brightness != brightness || !property("themeApplied").toBool()) {
        AppTheme::apply(AppTheme::build(brightness));
        setProperty("themeApplied", true);
    }
}

void BorvikApp::applyLanguage() {
    std::optional<QString> chosen;
    try {
        chosen = m_container.read(localeProvider)->state();
    } catch (...) {
        reportUncaughtAt(std::current_exception(), QStringLiteral("locale"));
    }
    const L10nKind kind = resolveL10nKind(chosen, QLocale::system().name());
    // Qt's own dialogs and menus follow the same language, switched live.
    if (!m_qtLanguage || *m_qtLanguage != kind) {
        installQtTranslations(kind);
        m_qtLanguage = kind;
    }
    // Also when the catalogue already speaks it (Uzbek, the one it starts
    // with): Qt's locale, which file dialogs and date pop-ups write sizes and
    // dates in, is still the system's until it is set.
    AppL10n::setActive(kind);
}

}  // namespace borvik

#include "moc_borvik_app.cpp"
