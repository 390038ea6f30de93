/*
 * Defines the theme, language and money-format preferences as controllers over
 * PreferenceController. Each passes its storage key, its default and a pair of functions that turn
 * stored text into a value and back. Only the money format overrides apply(), because its value
 * also lives in a flag outside the controller.
 */
#include "features/settings/settings_providers.h"

#include "core/theme/app_theme.h"
#include "core/utils/money.h"

namespace borvik {

QString toName(ThemeMode mode) {
    switch (mode) {
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    case ThemeMode::system:
        // System shares the final return, so a value outside the enum is also named "system".
        break;
    }
    return QStringLiteral("system");
}

std::optional<ThemeMode> parseThemeMode(const QString& text) {
    // Comparing with toName keeps reading and writing in step. The match is exact: "Dark" gives
    // none.
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark, ThemeMode::system}) {
        if (text == toName(mode)) {
            return mode;
        }
    }
    return std::nullopt;
}

ThemeModeController::ThemeModeController(Ref ref)
    : PreferenceController(std::move(ref), QStringLiteral("pref_theme_mode"), ThemeMode::system, parseThemeMode,
                           [](const ThemeMode& mode) { return toName(mode); }) {}

LocaleController::LocaleController(Ref ref)
    : PreferenceController(
          std::move(ref), QStringLiteral("pref_locale"), std::nullopt,
          [](const QString& text) -> std::optional<std::optional<QString>> {
              if (text.isEmpty()) {
                  return std::nullopt;  // the empty text leaves "follow the system"
              }
              // Two optionals are nested: the outer says whether the text was usable, the inner
              // whether a language is chosen. "ru" fills both.
              return std::optional<QString>(text);
          },
          [](const std::optional<QString>& locale) { return locale.value_or(QString()); }) {}

MoneyTiyinController::MoneyTiyinController(Ref ref)
    : PreferenceController(std::move(ref), QStringLiteral("pref_money_tiyin"), Money::showTiyin(), boolFromStored,
                           boolToStored) {}

void MoneyTiyinController::apply(bool value) {
    Money::setShowTiyin(value);
    PreferenceController::apply(value);
    // Sent last, so a listener that formats amounts again finds both the flag and the state
    // already changed.
    Q_EMIT AppTheme::notifier()->moneyFormatChanged();
}

const Provider<ThemeModeController> themeModeProvider("themeMode", makeRestored<ThemeModeController>);
const Provider<LocaleController> localeProvider("locale", makeRestored<LocaleController>);
const Provider<MoneyTiyinController> moneyTiyinProvider("moneyTiyin", makeRestored<MoneyTiyinController>);

}  // namespace borvik
