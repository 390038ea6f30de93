/*
 * Turns a brightness into colours, text styles, a palette and a style sheet, and installs them on
 * the running application. AppTheme::build fills a ThemeData, and apply stores it as the shared
 * current theme before it sets the font, style, palette and sheet and signals the change. The
 * custom style reads that shared theme on each paint, so one instance serves both brightnesses. A
 * single table of text roles feeds both the label rules of the sheet and the styles handed to code
 * that draws or measures text itself.
 */
#include "core/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace borvik {

namespace {

ColorScheme schemeFor(Brightness brightness) {
    const bool dark = brightness == Brightness::dark;
    // The light value comes first and the dark one second. Both are plain RGB, and QColor makes
    // them opaque.
    auto c = [dark](QRgb light, QRgb darkValue) { return QColor(dark ? darkValue : light); };
    ColorScheme s;
    s.primary = c(0x4F46E5, 0x818CF8);
    // Dark text in the dark theme, because primary is a light tint there; the other colours named
    // "on" follow their fills in the same way.
    s.onPrimary = c(0xFFFFFF, 0x1E1B4B);
    s.primaryContainer = c(0xE0E7FF, 0x3730A3);
    s.onPrimaryContainer = c(0x3730A3, 0xE0E7FF);
    s.secondary = c(0x4338CA, 0x6366F1);
    s.onSecondary = c(0xFFFFFF, 0x1E1B4B);
    s.secondaryContainer = c(0xEEF2FF, 0x312E81);
    s.onSecondaryContainer = c(0x3730A3, 0xE0E7FF);
    s.error = c(0xDC2626, 0xF87171);
    s.onError = c(0xFFFFFF, 0x450A0A);
    s.errorContainer = c(0xFEE2E2, 0x7F1D1D);
    s.onErrorContainer = c(0x7F1D1D, 0xFEE2E2);
    s.surface = c(0xFFFFFF, 0x111827);
    s.onSurface = c(0x0F172A, 0xF8FAFC);
    s.surfaceContainerLowest = c(0xFFFFFF, 0x0B1220);
    s.surfaceContainerLow = c(0xF8FAFC, 0x0F172A);
    s.surfaceContainer = c(0xF1F5F9, 0x1E293B);
    // The two higher levels share the plain container colour, so a change to the line above moves
    // all three.
    s.surfaceContainerHigh = s.surfaceContainer;
    s.surfaceContainerHighest = s.surfaceContainer;
    s.onSurfaceVariant = c(0x475569, 0xCBD5E1);
    s.outline = c(0x94A3B8, 0x64748B);
    s.outlineVariant = c(0xE2E8F0, 0x334155);
    s.scrim = QColor(Qt::black);
    return s;
}

// One text role. Sizes and line heights are in pixels, and name is the value a label's "textStyle"
// property must carry.
struct StyleRow {
    TextStyleRole role;
    const char* name;
    int size;
    int weight;
    // Reaches callers through textStyle only; neither the style sheet nor TextStyle::font uses it.
    int lineHeight;
    bool variantColour;
};

// The order matters in one place: rowOf falls back to index 10, so a row added or removed above
// bodyMedium changes the fallback.
constexpr StyleRow kTextStyles[] = {
    {TextStyleRole::displayLarge, "displayLarge", 56, 700, 64, false},
    {TextStyleRole::displayMedium, "displayMedium", 45, 700, 52, false},
    {TextStyleRole::displaySmall, "displaySmall", 36, 700, 44, false},
    {TextStyleRole::headlineLarge, "headlineLarge", 32, 700, 40, false},
    {TextStyleRole::headlineMedium, "headlineMedium", 28, 700, 36, false},
    {TextStyleRole::headlineSmall, "headlineSmall", 24, 600, 32, false},
    {TextStyleRole::titleLarge, "titleLarge", 22, 600, 28, false},
    {TextStyleRole::titleMedium, "titleMedium", 16, 600, 24, false},
    {TextStyleRole::titleSmall, "titleSmall", 14, 600, 20, false},
    {TextStyleRole::bodyLarge, "bodyLarge", 16, 400, 24, false},
    {TextStyleRole::bodyMedium, "bodyMedium", 14, 400, 20, false},
    {TextStyleRole::bodySmall, "bodySmall", 12, 400, 16, true},
    {TextStyleRole::labelLarge, "labelLarge", 14, 500, 20, false},
    {TextStyleRole::labelMedium, "labelMedium", 12, 500, 16, true},
    {TextStyleRole::labelSmall, "labelSmall", 11, 500, 16, true},
};

const StyleRow& rowOf(TextStyleRole role) {
    for (const StyleRow& row : kTextStyles) {
        if (row.role == role) return row;
    }
    return kTextStyles[10];  // body medium
}

// Opaque colours become #rrggbb, a form that would lose the alpha, so others are written as rgba
// with alpha from 0 to 255. An alpha of 0.38 comes out as 97, and a transparent page as rgba(0, 0,
// 0, 0).
QString css(const QColor& c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Starts as the light theme on first use, so current() has a full set of colours even before apply
// is called. The reference lets apply replace the theme in place.
ThemeData& currentTheme() {
    static ThemeData theme = AppTheme::build(Brightness::light);
    return theme;
}

// Keyboard focus on a push button or chip: a 2 px ring just inside its edge,
// in the colour of its label, which stands out on whatever fills it. The base
// style draws its ring in the primary colour, lost on a filled button and on
// a chosen chip.
bool drawButtonFocusRing(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
    const auto* button = qobject_cast<const QPushButton*>(widget);
    // False hands the focus frame back to the base style: for widgets that are not push buttons,
    // and when the focus did not come from the keyboard.
    if (!button || !(option->state & QStyle::State_KeyboardFocusChange)) return false;
    const ColorScheme& c = AppTheme::current().colors;
    const QString variant = button->property("variant").toString();
    QColor ink = c.onPrimary;
    // The radii here repeat the corners the style sheet gives buttons (12) and chips (8); change
    // them together.
    qreal radius = 12;
    if (variant == QLatin1String("chip")) {
        // A chosen chip is filled with the secondary container, so the ring takes that fill's text
        // colour. An unchosen chip is clear and uses primary.
        ink = button->isChecked() ? c.onSecondaryContainer : c.primary;
        radius = 8;
    } else if (variant == QLatin1String("outlined") || variant == QLatin1String("text")) {
        ink = c.primary;
    } else if (variant == QLatin1String("destructive")) {
        ink = c.onError;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(ink, 2));
    painter->setBrush(Qt::NoBrush);
    // The 2 px pen is centred on its path, so an inset of 3 paints from 2 to 4 px inside the edge.
    // Taking the same 3 off the radius keeps the corners concentric: 12 becomes 9, and 8 becomes
    // 5.
    painter->drawRoundedRect(QRectF(button->rect()).adjusted(3, 3, -3, -3), radius - 3, radius - 3);
    painter->restore();
    return true;
}

// Radio buttons and check boxes in the theme's colours. The base style draws
// them from palette roles that leave the dark theme's indicators without a
// visible edge, and style-sheet indicators would need image files for the tick.
// Buttons' focus rings too (drawButtonFocusRing).
class IndicatorStyle : public QProxyStyle {
public:
    // Based on Fusion on every platform, so the parts not drawn here look the same everywhere. The
    // proxy owns the style it is given.
    IndicatorStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            // The same width and height for check boxes and radio buttons, so layouts reserve a
            // square for the drawing below.
            return 20;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // When the helper declines, the focus frame falls through to the base style in the next
        // branch.
        if (element == PE_FrameFocusRect && drawButtonFocusRing(option, painter, widget)) return;
        if (element != PE_IndicatorRadioButton && element != PE_IndicatorCheckBox) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // Read at paint time, not stored, so a theme switch needs only a repaint.
        const ColorScheme& c = AppTheme::current().colors;
        // A partly checked box is painted like a checked one.
        const bool on = option->state & (State_On | State_NoChange);
        const bool enabled = option->state & State_Enabled;
        // The same 0.38 opacity that the palette and the sheet give disabled text.
        auto faded = [enabled](QColor colour) {
            if (!enabled) colour.setAlphaF(0.38f);
            return colour;
        };
        const QColor edge = faded(on ? c.primary : c.onSurfaceVariant);
        // The largest square that fits, less a pixel on each side, centred in the rectangle. An
        // indicator of 20 by 20 gives a side of 18, starting 1 px in.
        const qreal side = qMin(option->rect.width(), option->rect.height()) - 2;
        const QRectF box(option->rect.x() + (option->rect.width() - side) / 2.0,
                         option->rect.y() + (option->rect.height() - side) / 2.0, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (element == PE_IndicatorRadioButton) {
            painter->setPen(QPen(edge, 2));
            painter->setBrush(Qt::NoBrush);
            // Inset by half the pen width, so the outline stays within the box.
            painter->drawEllipse(box.adjusted(1, 1, -1, -1));
            if (on) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(edge);
                // The radius is a fraction of the side: 18 px gives a dot of radius 4.
                painter->drawEllipse(box.center(), side / 4.5, side / 4.5);
            }
        } else if (on) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(edge);
            painter->drawRoundedRect(box, 4, 4);
            QPainterPath tick;
            // The tick's points are fractions of the side, so it scales with the box. At 18 px it
            // runs from about (4.3, 9.4) down to (7.7, 12.6) and up to (13.9, 5.8).
            tick.moveTo(box.left() + side * 0.24, box.top() + side * 0.52);
            tick.lineTo(box.left() + side * 0.43, box.top() + side * 0.70);
            tick.lineTo(box.left() + side * 0.77, box.top() + side * 0.32);
            painter->setPen(QPen(faded(c.onPrimary), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter->setBrush(Qt::NoBrush);
            painter->drawPath(tick);
        } else {
            painter->setPen(QPen(edge, 2));
            painter->setBrush(Qt::NoBrush);
            // The path radius of 3 plus half of the 2 px pen gives an outer corner of 4, the same
            // as the filled box, so toggling keeps the outline's shape.
            painter->drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);
        }
        painter->restore();
    }
};

}  // namespace

QFont TextStyle::font() const {
    QFont f(AppTheme::fontFamily());
    // Pixels rather than points, so text drawn with this font matches the px sizes in the style
    // sheet.
    f.setPixelSize(size);
    f.setWeight(QFont::Weight(weight));
    return f;
}

QString textStyleName(TextStyleRole role) { return QString::fromLatin1(rowOf(role).name); }

// The colour is copied from this theme, so a caller that keeps the result must ask again after a
// theme switch.
TextStyle ThemeData::textStyle(TextStyleRole role) const {
    const StyleRow& row = rowOf(role);
    return TextStyle{row.size, row.weight, row.lineHeight,
                     row.variantColour ? colors.onSurfaceVariant : colors.onSurface};
}

// Only computes a theme; nothing on screen changes until the result is passed to apply.
ThemeData AppTheme::build(Brightness brightness, bool appBackground) {
    ThemeData t;
    t.brightness = brightness;
    t.colors = schemeFor(brightness);
    const bool dark = brightness == Brightness::dark;
    // With an app background the page is left fully transparent, and palette() tests for that zero
    // alpha.
    t.pageBackground = appBackground ? QColor(Qt::transparent) : QColor(dark ? 0x0F172A : 0xF8FAFC);
    // These values repeat entries of the colour table: divider equals outlineVariant,
    // appBarBackground equals surfaceContainerLow and navigationIndicator equals primaryContainer.
    // A change in schemeFor does not reach them by itself.
    t.divider = QColor(dark ? 0x334155 : 0xE2E8F0);
    t.appBarBackground = QColor(dark ? 0x0F172A : 0xF8FAFC);
    t.navigationIndicator = QColor(dark ? 0x3730A3 : 0xE0E7FF);
    return t;
}

QPalette ThemeData::palette() const {
    const ColorScheme& c = colors;
    QPalette p;
    // A window needs a solid colour, so a transparent page falls back to surfaceContainerLow, the
    // same shade an opaque page has.
    p.setColor(QPalette::Window, pageBackground.alpha() == 0 ? c.surfaceContainerLow : pageBackground);
    p.setColor(QPalette::WindowText, c.onSurface);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.surfaceContainerLow);
    p.setColor(QPalette::Text, c.onSurface);
    p.setColor(QPalette::PlaceholderText, c.onSurfaceVariant);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.onSurface);
    p.setColor(QPalette::BrightText, c.onError);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, c.secondary);
    // Tooltips are inverted, with the text colour as their ground; the QToolTip rule in the sheet
    // does the same.
    p.setColor(QPalette::ToolTipBase, c.onSurface);
    p.setColor(QPalette::ToolTipText, c.surface);
    p.setColor(QPalette::Light, c.surfaceContainerLowest);
    p.setColor(QPalette::Midlight, c.outlineVariant);
    p.setColor(QPalette::Mid, c.outline);
    p.setColor(QPalette::Dark, c.onSurfaceVariant);
    p.setColor(QPalette::Shadow, c.scrim);
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    // Setting a role without a group fills all the groups, so the disabled colours must be set
    // after the general ones or they would be overwritten.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

// One style sheet per brightness, generated from the colour table so that a
// theme switch restyles every widget in place. Widgets opt into variants with
// dynamic properties: QPushButton "variant" (outlined, text, destructive,
// chip), QLabel "textStyle" (see textStyleName), "tone" (variant, primary,
// error) and "appBarTitle", QFrame "card", "divider" and "overlayPanel",
// QLineEdit "error", and any QWidget "page" (page background, with
// Qt::WA_StyledBackground), "appBar" and "navigation".
QString ThemeData::styleSheet() const {
    const ColorScheme& c = colors;
    QColor disabledFill = c.onSurface;
    disabledFill.setAlphaF(0.12f);
    QColor disabledText = c.onSurface;
    disabledText.setAlphaF(0.38f);
    // Hover fills are translucent tints, so one value works over a page, a card or a menu alike.
    QColor hoverPrimary = c.primary;
    hoverPrimary.setAlphaF(0.08f);
    QColor hoverOnSurface = c.onSurface;
    hoverOnSurface.setAlphaF(0.06f);

    QString s;
    // The base for every widget. Rules further down win by being more specific or, when equally
    // specific, by coming later, so their order is part of the design.
    s += QStringLiteral("QWidget { font-family: \"Inter\"; color: %1; }\n").arg(css(c.onSurface));
    s += QStringLiteral("QWidget[page=\"true\"] { background: %1; }\n").arg(css(pageBackground));
    s += QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }\n");

    // One rule per row. The last placeholder is empty for rows in the normal text colour, which
    // leaves the colour to the QWidget rule above.
    for (const StyleRow& row : kTextStyles) {
        s += QStringLiteral("QLabel[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; %4}\n")
                 .arg(QLatin1String(row.name))
                 .arg(row.size)
                 .arg(row.weight)
                 .arg(row.variantColour ? QStringLiteral("color: %1; ").arg(css(c.onSurfaceVariant)) : QString());
    }
    // Applies to labels without a text style; the rules above carry an attribute selector and so
    // win over it despite coming first.
    s += QStringLiteral("QLabel { font-size: 14px; background: transparent; }\n");
    // The tone rules are as specific as the text style rules and must stay after them. A bodySmall
    // label with tone "error" then shows the error colour, not the variant one.
    s += QStringLiteral("QLabel[tone=\"variant\"] { color: %1; }\n").arg(css(c.onSurfaceVariant));
    s += QStringLiteral("QLabel[tone=\"primary\"] { color: %1; }\n").arg(css(c.primary));
    s += QStringLiteral("QLabel[tone=\"error\"] { color: %1; }\n").arg(css(c.error));

    // Buttons: filled by default, minimum height 48, radius 12, label 15 px 600.
    s += QStringLiteral(
             "QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
             " min-height: 48px; padding: 0 24px; font-size: 15px; font-weight: 600; }\n"
             "QPushButton:hover { background: %3; }\n"
             "QPushButton:disabled { background: %4; color: %5; }\n")
             .arg(css(c.primary), css(c.onPrimary), css(c.primary.lighter(110)), css(disabledFill),
                  css(disabledText));
    // Height and corner radius come from the base button rule. This rule is as specific as the
    // base :disabled one and comes later, so a disabled outlined button stays clear instead of
    // getting the grey fill.
    s += QStringLiteral(
             "QPushButton[variant=\"outlined\"] { background: transparent; color: %1;"
             " border: 1px solid %2; }\n"
             "QPushButton[variant=\"outlined\"]:hover { background: %3; }\n"
             "QPushButton[variant=\"outlined\"]:disabled { color: %4; }\n")
             .arg(css(c.primary), css(c.outlineVariant), css(hoverPrimary), css(disabledText));
    s += QStringLiteral(
             "QPushButton[variant=\"text\"] { background: transparent; color: %1; padding: 0 12px; }\n"
             "QPushButton[variant=\"text\"]:hover { background: %2; }\n"
             "QPushButton[variant=\"text\"]:disabled { color: %3; }\n")
             .arg(css(c.primary), css(hoverPrimary), css(disabledText));
    s += QStringLiteral(
             "QPushButton[variant=\"destructive\"] { background: %1; color: %2; }\n"
             "QPushButton[variant=\"destructive\"]:hover { background: %3; }\n")
             .arg(css(c.error), css(c.onError), css(c.error.lighter(110)));
    s += QStringLiteral(
             // The keyboard's place is a ring in the primary colour; the
             // border is always there, clear, so the icon never moves.
             "QToolButton { background: transparent; border: 2px solid transparent; border-radius: 20px;"
             " padding: 6px; }\n"
             "QToolButton:hover { background: %1; }\n"
             "QToolButton:focus { border-color: %2; }\n"
             // A button that opens a menu says so by its icon or text, not
             // by the style's small arrow drawn over its corner.
             "QToolButton[popupMode=\"2\"]::menu-indicator { image: none; width: 0px; }\n")
             .arg(css(hoverOnSurface), css(c.primary));
    // Other widgets that take the keyboard and draw no focus of their own (a
    // line that opens a sheet, a document that scrolls) set "keyboardRing":
    // the same ring, in a border that is always there so nothing moves.
    s += QStringLiteral(
             "*[keyboardRing=\"true\"] { border: 2px solid transparent; border-radius: 8px; }\n"
             "*[keyboardRing=\"true\"]:focus { border-color: %1; }\n")
             .arg(css(c.primary));

    // Text inputs: filled with the surface, radius 12, 16/14 padding; the
    // focused border is 2 px, so the padding shrinks by 1 px to keep the text still.
    const QString inputs = QStringLiteral("QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDateEdit, QComboBox");
    // Border and padding add up to 14 px vertically and 16 px horizontally: 1 + 13 and 1 + 15
    // here, 2 + 12 and 2 + 14 with focus.
    s += QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 12px;"
                        " padding: 13px 15px; font-size: 16px; selection-background-color: %5;"
                        " selection-color: %6; }\n")
             .arg(inputs, css(c.surface), css(c.onSurface), css(c.outlineVariant), css(c.primary),
                  css(c.onPrimary));
    s += QStringLiteral(
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDateEdit:focus,"
             " QComboBox:focus { border: 2px solid %1; padding: 12px 14px; }\n")
             .arg(css(c.primary));
    // The focus rule for errors is needed: the plain error rule is as specific as the general
    // focus rule and comes later, so its 1 px border would otherwise win while the padding stayed
    // at the focused 12 and 14, shifting the text by a pixel.
    s += QStringLiteral(
             "QLineEdit[error=\"true\"] { border: 1px solid %1; }\n"
             "QLineEdit[error=\"true\"]:focus { border: 2px solid %1; }\n"
             "QLineEdit:disabled { color: %2; }\n")
             .arg(css(c.error), css(disabledText));
    // The drop-down list is an item view too. Its longer selector keeps these colours and the
    // border over the general item view rule below.
    s += QStringLiteral("QComboBox QAbstractItemView { background: %1; color: %2; selection-background-color: %3;"
                        " selection-color: %4; border: 1px solid %5; }\n")
             .arg(css(c.surface), css(c.onSurface), css(c.primaryContainer), css(c.onPrimaryContainer),
                  css(c.outlineVariant));

    s += QStringLiteral("QFrame[card=\"true\"] { background: %1; border: 1px solid %2; border-radius: 16px; }\n")
             .arg(css(c.surface), css(c.outlineVariant));
    // Equal minimum and maximum heights hold the line at one pixel whatever room the layout
    // offers.
    s += QStringLiteral("QFrame[divider=\"true\"] { background: %1; border: none; max-height: 1px;"
                        " min-height: 1px; }\n")
             .arg(css(divider));
    // A dialog is rounded on all four corners, a sheet on the top two only.
    s += QStringLiteral("QFrame[overlayPanel=\"dialog\"] { background: %1; border-radius: 20px; }\n"
                        "QFrame[overlayPanel=\"sheet\"] { background: %1; border-top-left-radius: 28px;"
                        " border-top-right-radius: 28px; }\n")
             .arg(css(c.surface));

    // Filter chips: checkable buttons with variant "chip".
    s += QStringLiteral(
             "QPushButton[variant=\"chip\"] { background: transparent; color: %1; border: 1px solid %2;"
             " border-radius: 8px; min-height: 32px; padding: 0 12px; font-size: 14px; font-weight: 500; }\n"
             "QPushButton[variant=\"chip\"]:checked { background: %3; color: %4; border-color: %3; }\n")
             .arg(css(c.onSurfaceVariant), css(c.outlineVariant), css(c.secondaryContainer),
                  css(c.onSecondaryContainer));
    // App bars and the shell's navigation: widgets carrying these properties.
    s += QStringLiteral("QWidget[appBar=\"true\"] { background: %1; }\n"
                        "QLabel[appBarTitle=\"true\"] { font-size: 20px; font-weight: 600; color: %2; }\n"
                        "QWidget[navigation=\"true\"] { background: %3; }\n")
             .arg(css(appBarBackground), css(c.onSurface), css(c.surface));
    // Lists and tables; list rows get 16 / 4 padding like list tiles.
    s += QStringLiteral(
             "QAbstractItemView { background: %1; color: %2; border: none; outline: 0;"
             " selection-background-color: %3; selection-color: %4; alternate-background-color: %5; }\n"
             "QListView::item { padding: 4px 16px; }\n"
             "QHeaderView::section { background: %5; color: %6; border: none; border-bottom: 1px solid %7;"
             " padding: 8px 12px; font-weight: 600; }\n")
             .arg(css(c.surface), css(c.onSurface), css(c.secondaryContainer), css(c.onSecondaryContainer),
                  css(c.surfaceContainerLow), css(c.onSurfaceVariant), css(c.outlineVariant));
    // Unselected tabs carry a clear 2 px border, so selecting one colours the line without moving
    // its text.
    s += QStringLiteral(
             "QTabBar::tab { background: transparent; color: %1; border: none; border-bottom: 2px solid transparent;"
             " padding: 10px 16px; font-weight: 600; }\n"
             "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }\n")
             .arg(css(c.onSurfaceVariant), css(c.primary));

    s += QStringLiteral("QToolTip { background: %1; color: %2; border: none; padding: 4px 8px;"
                        " border-radius: 4px; }\n")
             .arg(css(c.onSurface), css(c.surface));
    s += QStringLiteral("QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                        " padding: 4px; }\n"
                        "QMenu::item { padding: 8px 16px; border-radius: 6px; }\n"
                        "QMenu::item:selected { background: %4; }\n")
             .arg(css(c.surface), css(c.onSurface), css(c.outlineVariant), css(hoverOnSurface));
    // A 10 px bar with a 2 px margin on either side leaves a handle 6 px thick. The arrow buttons
    // and page areas are given no size or fill, so only the handle shows.
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }\n"
                        "QScrollBar::handle:vertical { background: %1; border-radius: 4px; min-height: 32px;"
                        " margin: 2px; }\n"
                        "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }\n"
                        "QScrollBar::handle:horizontal { background: %1; border-radius: 4px; min-width: 32px;"
                        " margin: 2px; }\n"
                        "QScrollBar::add-line, QScrollBar::sub-line, QScrollBar::add-page,"
                        " QScrollBar::sub-page { background: none; border: none; width: 0; height: 0; }\n")
             .arg(css(c.outline));
    return s;
}

void AppTheme::apply(const ThemeData& theme) {
    // Stored first, because the style reads the current theme whenever a repaint follows from the
    // steps below. Without a QApplication the theme is still stored and the signal still sent.
    currentTheme() = theme;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QFont font(fontFamily());
        // The same 14 px as bodyMedium and as the sheet's default for labels.
        font.setPixelSize(14);
        QApplication::setFont(font);
        // Once per application: the application owns and deletes it.
        static QPointer<QStyle> indicators;
        // The pointer turns null when an application deletes its style, so another application in
        // the same process gets a new one. Later theme switches reuse the existing style.
        if (!indicators) {
            indicators = new IndicatorStyle;
            QApplication::setStyle(indicators);
        }
        QApplication::setPalette(theme.palette());
        app->setStyleSheet(theme.styleSheet());
    }
    // Sent last, so receivers that ask for the current theme, palette or sheet find the new ones
    // in place.
    Q_EMIT notifier()->themeChanged();
}

// Refers to the shared theme, which apply overwrites in place; copy it to compare the old colours
// with the new.
const ThemeData& AppTheme::current() { return currentTheme(); }

AppearanceNotifier* AppTheme::notifier() {
    static AppearanceNotifier* instance = new AppearanceNotifier;  // lives for the process
    return instance;
}

// Registers the font files that are not listed in `registered`, and returns false if any of them
// fails. When both are listed already, nothing is loaded and the result is true.
bool AppTheme::loadFonts(const QString& fontsDir, const QStringList& registered) {
    bool ok = true;
    for (const char* file : {"Inter-400.ttf", "Inter-700.ttf"}) {
        const QString path = QDir(fontsDir).absoluteFilePath(QLatin1String(file));
        // The list is expected to hold clean absolute paths: a path spelled differently does not
        // match, and its file is loaded again.
        if (registered.contains(QDir::cleanPath(path))) {
            continue;
        }
        // The load stands before the && so that it runs even after an earlier failure; the other
        // way round, a missing first file would keep the second from loading.
        ok = QFontDatabase::addApplicationFont(path) >= 0 && ok;
    }
    return ok;
}

}  // namespace borvik

#include "moc_app_theme.cpp"
