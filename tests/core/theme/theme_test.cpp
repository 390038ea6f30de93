/*
 * Checks the colours, text styles and font loading of the light and dark themes against fixed
 * values. The first tests build values and compare them without touching the running application.
 * The apply test changes application-wide state instead: the current theme, the palette and the
 * style sheet, which it reads back through a live label. It ends on the light theme, so whatever
 * runs later in the same process starts from there.
 */
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace borvik {
namespace {

// A positive balance takes the red, a negative one the green and zero the grey. Only the sign
// counts: 1 and -1 are already coloured, and -5'000'000 gets the plain dark green. QColor built
// from a QRgb ignores the alpha byte, so these six-digit values stand for opaque colours.
TEST(BalanceColors, balanceSignPicksTheColourInBothBrightnesses) {
    struct Case {
        Brightness brightness;
        qint64 balance;
        QRgb expected;
    };
    const Case cases[] = {
        {Brightness::light, 0, 0x64748B},  {Brightness::dark, 0, 0x94A3B8},
        {Brightness::light, 1, 0xDC2626},  {Brightness::dark, 1, 0xF87171},
        {Brightness::light, -1, 0x16A34A}, {Brightness::dark, -5'000'000, 0x4ADE80},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BalanceColors(c.brightness).balanceColor(c.balance), QColor(c.expected))
            << "balance " << c.balance << (c.brightness == Brightness::dark ? " dark" : " light");
    }
}

TEST(BalanceColors, everyColourChangesWithTheBrightness) {
    const BalanceColors light(Brightness::light);
    const BalanceColors dark(Brightness::dark);
    EXPECT_NE(light.debtColor(), dark.debtColor());
    EXPECT_NE(light.advanceColor(), dark.advanceColor());
    EXPECT_NE(light.warningColor(), dark.warningColor());
    EXPECT_NE(light.overdueColor(), dark.overdueColor());
    EXPECT_NE(light.settledColor(), dark.settledColor());
    // The inequalities above would also hold with the two sets swapped; these two values tie each
    // set to its brightness.
    EXPECT_EQ(light.overdueColor(), QColor(0xB91C1C));
    EXPECT_EQ(dark.warningColor(), QColor(0xFB923C));
}

TEST(AppTheme, buildsBothBrightnessesFromTheColourTable) {
    const ThemeData light = AppTheme::light();
    const ThemeData dark = AppTheme::dark();
    EXPECT_EQ(light.colors.primary, QColor(0x4F46E5));
    EXPECT_EQ(dark.colors.primary, QColor(0x818CF8));
    EXPECT_EQ(light.colors.onPrimary, QColor(Qt::white));
    EXPECT_EQ(dark.colors.surface, QColor(0x111827));
    EXPECT_EQ(dark.colors.surfaceContainerHighest, QColor(0x1E293B));
    EXPECT_EQ(light.pageBackground, QColor(0xF8FAFC));
    EXPECT_EQ(dark.pageBackground, QColor(0x0F172A));
    EXPECT_EQ(light.textStyle(TextStyleRole::bodySmall).color, light.colors.onSurfaceVariant);
    EXPECT_EQ(dark.textStyle(TextStyleRole::titleLarge).color, dark.colors.onSurface);
    EXPECT_EQ(light.textStyle(TextStyleRole::headlineSmall).size, 24);
    EXPECT_EQ(light.textStyle(TextStyleRole::headlineSmall).weight, 600);
    // The brightness comes from the theme here, and the result is the same red the table above
    // expects for a dark balance of 1.
    EXPECT_EQ(BalanceColors::of(dark).debtColor(), QColor(0xF87171));
}

// The flag may clear the page's own colour and nothing else: surfaces, the primary colour and the
// app bar must match the plain build, or text on them would lose its backing.
TEST(AppTheme, appBackgroundMakesOnlyThePageTransparent) {
    for (const Brightness b : {Brightness::light, Brightness::dark}) {
        const ThemeData plain = AppTheme::build(b);
        const ThemeData withBackground = AppTheme::build(b, true);
        EXPECT_EQ(withBackground.pageBackground.alpha(), 0);
        EXPECT_EQ(withBackground.colors.surface, plain.colors.surface);
        EXPECT_EQ(withBackground.colors.primary, plain.colors.primary);
        EXPECT_EQ(withBackground.appBarBackground, plain.appBarBackground);
    }
}

TEST(AppTheme, applyingRestylesLiveWidgetsAndAnnouncesTheChange) {
    QLabel label(QStringLiteral("x"));
    label.setProperty("textStyle", textStyleName(TextStyleRole::titleLarge));
    QSignalSpy spy(AppTheme::notifier(), &AppearanceNotifier::themeChanged);

    AppTheme::apply(AppTheme::dark());
    // Polishing resolves the style sheet for a label that was never shown; the font read below
    // depends on it.
    label.ensurePolished();
    EXPECT_TRUE(AppTheme::current().isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(0x111827));
    EXPECT_EQ(label.font().pixelSize(), 22);
    // The search is case-sensitive, so the sheet has to write its colours in lowercase hex.
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#818cf8")));

    AppTheme::apply(AppTheme::light());
    EXPECT_FALSE(AppTheme::current().isDark());
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#4f46e5")));
    EXPECT_EQ(spy.count(), 2);
}

TEST(AppTheme, loadingFontsFromAMissingFolderFailsButForTheFacesRegisteredAlready) {
    const QString dir = QStringLiteral("/nonexistent/fonts");
    const QString regular = dir + QStringLiteral("/Inter-400.ttf");
    const QString bold = dir + QStringLiteral("/Inter-700.ttf");
    EXPECT_FALSE(AppTheme::loadFonts(dir));
    // With the regular face alone listed as registered, the bold one still has to come from the
    // missing folder, so the call fails.
    EXPECT_FALSE(AppTheme::loadFonts(dir, {regular}));
    EXPECT_TRUE(AppTheme::loadFonts(dir, {bold, regular}));  // nothing left to read
}

}  // namespace
}  // namespace borvik
