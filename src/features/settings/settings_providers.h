#pragma once

#include "core/state/provider.h"
#include "features/root/preference_controller.h"

#include <QString>

#include <optional>

namespace borvik {

enum class ThemeMode { light, dark, system };
QString toName(ThemeMode mode);
// Exactly "light", "dark" or "system"; anything else is none.
std::optional<ThemeMode> parseThemeMode(const QString& text);

// "pref_theme_mode": light, dark or system (the default).
class ThemeModeController : public PreferenceController<ThemeMode> {
public:
    explicit ThemeModeController(Ref ref);
};

// "pref_locale": a language code ("uz", "ru", "en"), or none to follow the
// operating system (stored as the empty text). Any other stored code becomes
// the state as it is; resolveLocale turns it into Uzbek.
class LocaleController : public PreferenceController<std::optional<QString>> {
public:
    explicit LocaleController(Ref ref);
};

// "pref_money_tiyin": amounts always show their tiyin. The only writer of
// Money's show-tiyin flag: the flag changes before the state, so the rebuild
// the state change causes already formats with the new rule.
class MoneyTiyinController : public PreferenceController<bool> {
public:
    explicit MoneyTiyinController(Ref ref);

protected:
    void apply(bool value) override;
};

extern const Provider<ThemeModeController> themeModeProvider;
extern const Provider<LocaleController> localeProvider;
extern const Provider<MoneyTiyinController> moneyTiyinProvider;

}  // namespace borvik
