#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>

class QApplication;

namespace borvik {

enum class Brightness { light, dark };

// The colour roles of a theme. Roles not listed keep Qt's defaults.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant;
    QColor scrim;
};

enum class TextStyleRole {
    displayLarge, displayMedium, displaySmall,
    headlineLarge, headlineMedium, headlineSmall,
    titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall,
    labelLarge, labelMedium, labelSmall,
};

// Sizes in logical pixels.
struct TextStyle {
    int size = 14;
    int weight = 400;
    int lineHeight = 20;
    QColor color;

    QFont font() const;
};

// One built theme: colours, text styles, the palette and the style sheet
// that make Qt's widgets look like it.
class ThemeData {
public:
    Brightness brightness = Brightness::light;
    ColorScheme colors;
    // Transparent when the user has set an app background.
    QColor pageBackground;
    QColor divider;
    QColor appBarBackground;
    QColor navigationIndicator;

    bool isDark() const { return brightness == Brightness::dark; }
    TextStyle textStyle(TextStyleRole role) const;
    QPalette palette() const;
    QString styleSheet() const;
};

// The name a widget carries in its "textStyle" property to take a text style
// from the style sheet, e.g. label->setProperty("textStyle", "titleLarge").
QString textStyleName(TextStyleRole role);

// Tells custom-painted widgets that the active theme or the money format
// changed; style-sheet-driven widgets follow by themselves.
class AppearanceNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void themeChanged();
    // Emitted by whoever flips Money's show-tiyin flag (the preferences).
    void moneyFormatChanged();
};

// The two themes of the app, and the one that is applied.
// @code
//   AppTheme::loadFonts(dataDir + "/assets/fonts");
//   AppTheme::apply(AppTheme::build(Brightness::dark));
//   QColor c = AppTheme::current().colors.primary;
// @endcode
class AppTheme {
public:
    static ThemeData light() { return build(Brightness::light); }
    static ThemeData dark() { return build(Brightness::dark); }
    // With an app background the page background is transparent.
    static ThemeData build(Brightness brightness, bool appBackground = false);

    // Sets the application's palette, style sheet and font, makes the theme
    // current and emits themeChanged. Widgets keep their state.
    static void apply(const ThemeData& theme);
    // The applied theme; the light one before anything is applied.
    static const ThemeData& current();
    static AppearanceNotifier* notifier();

    // Registers Inter-400.ttf and Inter-700.ttf from the folder, but for the
    // files (absolute paths) already registered. False when a file is missing
    // or unreadable; the installed Inter (if any) still works.
    static bool loadFonts(const QString& fontsDir, const QStringList& registered = {});
    static QString fontFamily() { return QStringLiteral("Inter"); }
};

}  // namespace borvik
