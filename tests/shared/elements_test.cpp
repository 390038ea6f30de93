#include "core/router/guarded_build.h"
#include "core/theme/app_theme.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/crash_screen.h"
#include "shared/widgets/customer_avatar.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/form_sheet.h"
#include "shared/widgets/loading_overlay.h"
#include "shared/widgets/progress_spinner.h"
#include "shared/widgets/screen_widgets.h"
#include "shared/widgets/status_chip.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace borvik {
namespace {

class ElementsTest : public ::testing::Test {
protected:
    void SetUp() override { AppL10n::setActive(L10nKind::en); }
    void TearDown() override { AppL10n::setActive(L10nKind::uz); }
};

TEST_F(ElementsTest, buttonWhileLoadingIgnoresClicksAndShowsTheSpinner) {
    int presses = 0;
    AppButton button(QStringLiteral("Save"));
    button.resize(200, 48);
    button.show();
    button.setAction([&] { ++presses; });
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);

    button.setLoading(true);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_TRUE(button.findChild<ProgressSpinner*>()->isVisible());
    EXPECT_TRUE(button.text().isEmpty());

    button.setLoading(false);
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.text(), QStringLiteral("Save"));
}

TEST_F(ElementsTest, buttonWithoutActionIsDisabledAndLongLabelsAreCut) {
    AppButton button(QStringLiteral("A rather long label that will not fit"));
    EXPECT_FALSE(button.isEnabled());
    button.setAction([] {});
    button.resize(120, 48);
    button.show();
    EXPECT_TRUE(button.isEnabled());
    EXPECT_TRUE(button.text().endsWith(QChar(0x2026))) << button.text().toStdString();
}

TEST_F(ElementsTest, aButtonTheScreenDisabledStaysDisabledThroughResizes) {
    int presses = 0;
    AppButton button(QStringLiteral("Continue"));
    button.setAction([&] { ++presses; });
    button.resize(200, 48);
    button.show();
    button.setEnabled(false);
    button.resize(260, 48);
    EXPECT_FALSE(button.isEnabled());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(presses, 0);
    button.setEnabled(true);
    button.setLoading(true);
    button.setLoading(false);
    EXPECT_TRUE(button.isEnabled());
}

TEST_F(ElementsTest, aButtonMakesRoomForItsIconBesideTheWholeLabel) {
    QPixmap icon(18, 18);
    icon.fill(Qt::black);
    AppButton plain(QStringLiteral("Full reload of everything"));
    AppButton withIcon(QStringLiteral("Full reload of everything"));
    withIcon.setIcon(QIcon(icon));
    withIcon.setIconSize(QSize(18, 18));
    // The style draws the icon before the text inside the same padding, so
    // without this room the label's end is cut off on screen.
    EXPECT_GE(withIcon.sizeHint().width(), plain.sizeHint().width() + 18);
    withIcon.setAction([] {});
    withIcon.resize(withIcon.sizeHint());
    withIcon.show();
    EXPECT_EQ(withIcon.text(), QStringLiteral("Full reload of everything"));
}

TEST_F(ElementsTest, emptyStateShowsAButtonOnlyWithBothLabelAndAction) {
    EmptyState noAction(AppIcon::infoOutline, QStringLiteral("Nothing"), QStringLiteral("msg"), QStringLiteral("Add"));
    EXPECT_EQ(noAction.button(), nullptr);

    EmptyState noLabel(AppIcon::infoOutline, QStringLiteral("Nothing"), {}, {}, [] {});
    noLabel.show();
    EXPECT_FALSE(noLabel.button() && noLabel.button()->isVisible());

    int pressed = 0;
    EmptyState both(AppIcon::infoOutline, QStringLiteral("Nothing"), {}, QStringLiteral("Add"), [&] { ++pressed; });
    both.show();
    ASSERT_NE(both.button(), nullptr);
    EXPECT_TRUE(both.button()->isVisible());
    QTest::mouseClick(both.button(), Qt::LeftButton);
    EXPECT_EQ(pressed, 1);

    auto* error = EmptyState::error(QStringLiteral("boom"));
    QStringList texts;
    for (auto* label : error->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Error")));
    EXPECT_TRUE(texts.contains(QStringLiteral("boom")));
    delete error;
}

// A message of several lines is given the height its lines need at the width
// it is shown at, in a wide window and in a narrow one: none is clipped.
TEST_F(ElementsTest, emptyStateMessageIsNeverClipped) {
    const QString message = QStringLiteral(
        "Add a seller and they'll log in with their own phone and password. Sellers can't delete anything and "
        "can't see the cash book. Sellers add customers, record credit and accept payments.");
    for (int width : {1000, 300}) {
        EmptyState panel(AppIcon::people, QStringLiteral("You're working solo for now"), message);
        panel.resize(width, 700);
        panel.show();
        QCoreApplication::processEvents();
        QLabel* shown = nullptr;
        for (auto* label : panel.findChildren<QLabel*>()) {
            if (label->text() == message) shown = label;
        }
        ASSERT_NE(shown, nullptr);
        EXPECT_GE(shown->height(), shown->heightForWidth(shown->width())) << width;
        EXPECT_GE(shown->heightForWidth(shown->width()), shown->fontMetrics().lineSpacing() * 3) << width;
        EXPECT_LE(shown->mapTo(&panel, shown->rect().bottomRight()).x(), width) << width;
    }
}

TEST_F(ElementsTest, overdueChipTextsAndColours) {
    struct Case {
        int days;
        const char* text;
        QColor color;
    };
    const Case cases[] = {
        {0, "Due today", QColor(0xEA580C)},
        {-3, "In 3 days", AppTheme::current().colors.outline},
        {-1, "In 1 day", AppTheme::current().colors.outline},
        {1, "1 day overdue", QColor(0xB91C1C)},
        {45, "45 days overdue", QColor(0xB91C1C)},
        {std::numeric_limits<int>::min(), "In 2 147 483 648 days", AppTheme::current().colors.outline},
    };
    for (const auto& c : cases) {
        const ChipLook look = OverdueChip::lookFor(c.days);
        EXPECT_EQ(look.text, QString::fromUtf8(c.text)) << c.days;
        EXPECT_EQ(look.color, c.color) << c.days;
    }
    OverdueChip chip(2);
    AppL10n::setActive(L10nKind::ru);
    EXPECT_EQ(chip.look().text, QStringLiteral("Просрочен на 2 дн."));
}

TEST_F(ElementsTest, debtStatusChipTextsAndColours) {
    EXPECT_EQ(DebtStatusChip::lookFor(DebtStatus::partial).text, QStringLiteral("Partially paid"));
    EXPECT_EQ(DebtStatusChip::lookFor(DebtStatus::partial).color, QColor(0xEA580C));
    EXPECT_EQ(DebtStatusChip::lookFor(DebtStatus::closed).color, QColor(0x16A34A));
    EXPECT_EQ(DebtStatusChip::lookFor(DebtStatus::open).color, AppTheme::current().colors.primary);
    AppL10n::setActive(L10nKind::uz);
    EXPECT_EQ(DebtStatusChip::lookFor(DebtStatus::cancelled).text, QStringLiteral("Bekor qilingan"));
}

TEST_F(ElementsTest, avatarInitialIsTheFirstWholeCharacter) {
    const struct {
        const char* what;
        const char* name;
        const char* initial;
    } cases[] = {
        {"leading blanks", "  alisher", "A"},
        {"leading tab", "\tanvar", "A"},
        {"blanks only", "   ", "?"},
        {"cyrillic", "ёлка", "Ё"},
        {"emoji outside the basic plane", "\U0001F600 Olim", "\U0001F600"},
        {"letter with a combining accent", "e\u0301lbek", "E\u0301"},
        {"flag of two regional indicators", "\U0001F1FA\U0001F1FF shop", "\U0001F1FA\U0001F1FF"},
        {"family emoji joined by zero-width joiners", "\U0001F468\u200D\U0001F469\u200D\U0001F467 Aka",
         "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CustomerAvatar::initialOf(QString::fromUtf8(c.name)), QString::fromUtf8(c.initial)) << c.what;
    }
    EXPECT_EQ(CustomerAvatar::initialOf(QString()), QStringLiteral("?"));
}

TEST_F(ElementsTest, avatarColour) {
    EXPECT_EQ(CustomerAvatar::colorOf(QString()), QColor(0x5C6BC0));
    EXPECT_EQ(CustomerAvatar::colorOf(QStringLiteral("Ali")), CustomerAvatar::colorOf(QStringLiteral("ilA")));
    // "A" is 65: 65 % 8 = 1, the second palette colour.
    EXPECT_EQ(CustomerAvatar::colorOf(QStringLiteral("A")), QColor(0x26A69A));
    // The name is not trimmed for the colour: a tab (9) moves "A" from 1 to 2.
    EXPECT_EQ(CustomerAvatar::colorOf(QStringLiteral("\tA")), QColor(0xEF6C00));
}

// WCAG's contrast ratio of two colours.
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ElementsTest, avatarInitialsStandOutOnTheDarkTheme) {
    // Large bold text needs 3:1 against what is behind it; the names pick
    // each of the eight colours.
    const ThemeData dark = AppTheme::build(Brightness::dark);
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G", "H"}) {
        EXPECT_GE(contrast(CustomerAvatar::inkOf(QString::fromLatin1(name), dark), dark.colors.surface), 4.5) << name;
    }
    const ThemeData light = AppTheme::build(Brightness::light);
    EXPECT_EQ(CustomerAvatar::inkOf(QStringLiteral("A"), light), CustomerAvatar::colorOf(QStringLiteral("A")));
}

// A shown window holding a line edit, then `middle`, then another line
// edit: what Tab walks through.
struct BetweenFields {
    explicit BetweenFields(QWidget* middle) {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(middle);
        column->addWidget(after);
        window.show();
        window.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }
    QWidget window;
    QLineEdit* before = new QLineEdit;
    QLineEdit* after = new QLineEdit;
};

// Tab onto a button or a chip draws a ring that stands out from the control
// as it looked without the keyboard (3:1, what a control's edge needs), in
// both brightnesses: the loan/credit chips, the payment form's customer
// tile (an outlined button) and the method chips among them.
TEST_F(ElementsTest, aButtonOrChipReachedByTabShowsAFocusRingThatStandsOut) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        AppTheme::apply(AppTheme::build(brightness));
        const char* look = brightness == Brightness::dark ? "dark" : "light";
        const struct {
            const char* name;
            const char* variant;
            bool chosen;
        } cases[] = {
            {"filled button", "", false},
            {"outlined button", "outlined", false},
            {"text button", "text", false},
            {"chip", "chip", false},
            {"chosen chip", "chip", true},
        };
        for (const auto& c : cases) {
            auto* button = new QPushButton(QStringLiteral("Qarz berish"));
            button->setProperty("variant", QString::fromLatin1(c.variant));
            button->setCheckable(c.chosen);
            button->setChecked(c.chosen);
            BetweenFields page(button);
            ASSERT_TRUE(page.active());
            page.before->setFocus();
            const QImage plain = button->grab().toImage();
            QTest::keyClick(page.before, Qt::Key_Tab);
            ASSERT_TRUE(button->hasFocus()) << c.name;
            const QImage focused = button->grab().toImage();
            // Down the middle of the top edge, where the ring crosses.
            double strongest = 1;
            for (int y = 0; y < 6; ++y) {
                const int x = focused.width() / 2;
                strongest = std::max(strongest, contrast(focused.pixelColor(x, y), plain.pixelColor(x, y)));
            }
            EXPECT_GE(strongest, 3.0) << c.name << ", " << look;
        }
    }
    AppTheme::apply(AppTheme::light());
}

// Paints a row as the app's row delegates do: its own look, no focus frame.
class PlainRowDelegate : public QStyledItemDelegate {
public:
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->drawText(option.rect, Qt::AlignVCenter, index.data().toString());
    }
};

// A list of rows (a customer's history, the debts, the payments) reached by
// Tab, either way, stands on its first row and frames it, without choosing
// it; Enter opens that row.
TEST_F(ElementsTest, aRowListReachedByTabShowsTheRowItStandsOnAndEnterOpensIt) {
    AppTheme::apply(AppTheme::light());
    for (const Qt::KeyboardModifiers way : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        SCOPED_TRACE(way == Qt::NoModifier ? "Tab" : "Shift+Tab");
        QStringListModel rows({QStringLiteral("Qarz"), QStringLiteral("To'lov"), QStringLiteral("Nasiya")});
        QList<int> opened;
        QListView* list = makeRowList(&rows, new PlainRowDelegate, [&](int row) { opened << row; }, nullptr);
        BetweenFields page(list);
        ASSERT_TRUE(page.active());
        QLineEdit* from = way == Qt::NoModifier ? page.before : page.after;
        from->setFocus();
        const QImage plain = list->viewport()->grab().toImage();
        QTest::keyClick(from, Qt::Key_Tab, way);
        ASSERT_TRUE(list->hasFocus());
        EXPECT_EQ(list->currentIndex().row(), 0);
        EXPECT_TRUE(list->selectionModel()->selectedIndexes().isEmpty()) << "standing on a row is not choosing it";
        EXPECT_NE(list->viewport()->grab().toImage(), plain) << "nothing shows where the keyboard is";
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(opened, QList<int>{0});
    }
}

// Chips labelled after the fields around them were made (as a form names
// them once it is built) still stand in the row's place in the tab order:
// Tab comes to the chosen chip (the arrows move along the row) and leaves
// for what follows the row. The row's scrolling holder is no stop of its
// own, where the focus would show nowhere.
TEST_F(ElementsTest, tabComesToTheChosenChipWhereTheRowStands) {
    auto* chips = new ChoiceChips;
    BetweenFields page(chips);
    // Named once the fields around them stand, as a form names them.
    chips->setLabels({QStringLiteral("Qarz"), QStringLiteral("Qemdo")});
    chips->setSelected(0);
    ASSERT_TRUE(page.active());
    QLineEdit* after = page.after;
    auto walk = [&](int steps) {
        page.before->setFocus();
        QList<QWidget*> walked;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget();
        }
        return walked;
    };
    EXPECT_EQ(walk(2), (QList<QWidget*>{chips->chip(0), after}));
    // A label added later joins the row, not the end of the order.
    chips->setLabels({QStringLiteral("Qarz"), QStringLiteral("Qemdo"), QStringLiteral("Boshqa")});
    chips->setSelected(2);
    QCoreApplication::processEvents();  // a chip added to a shown row shows on the next turn
    EXPECT_EQ(walk(2), (QList<QWidget*>{chips->chip(2), after}));
    // So does one the user clicks.
    QTest::mouseClick(chips->chip(1), Qt::LeftButton);
    EXPECT_EQ(walk(2), (QList<QWidget*>{chips->chip(1), after}));
}

// A form's first Tab stop is its first field, not the sheet that scrolls
// it, which shows no focus at all.
TEST_F(ElementsTest, tabGoesFromBeforeAFormStraightToItsFirstField) {
    auto* form = new FormSheet;
    auto* first = new QLineEdit;
    form->body()->addWidget(first);
    BetweenFields page(form);
    ASSERT_TRUE(page.active());
    page.before->setFocus();
    QTest::keyClick(page.before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST_F(ElementsTest, loadingOverlayCoversTheChildAndTakesItsClicks) {
    int presses = 0;
    auto* button = new AppButton(QStringLiteral("Go"));
    button->setAction([&] { ++presses; });
    LoadingOverlay overlay(button);
    overlay.resize(300, 200);
    overlay.show();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    overlay.setLoading(true);
    const QPoint centre = button->mapTo(&overlay, button->rect().center());
    QWidget* hit = overlay.childAt(centre);
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit, button);
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    overlay.setLoading(false);
    EXPECT_EQ(overlay.childAt(centre), button);
}

TEST_F(ElementsTest, crashScreenStandsInForAFailedBuild) {
    CrashScreen::installCrashScreen();
    QWidget* built = buildGuarded(QStringLiteral("test page"), []() -> QWidget* {
        throw std::runtime_error("layout exploded");
    });
    ASSERT_NE(qobject_cast<CrashScreen*>(built), nullptr);
    QStringList texts;
    for (auto* label : built->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Something went wrong"))) << "the active language";
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](const QString& t) { return t.contains(QStringLiteral("layout exploded")); }));
    delete built;
    installCrashViewFactory({});

    CrashScreen withoutCatalogue(QStringLiteral("x"));
    texts.clear();
    for (auto* label : withoutCatalogue.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Xatolik yuz berdi"))) << "no catalogue: Uzbek";
    EXPECT_TRUE(texts.contains(
        QStringLiteral("Ma'lumotlaringiz qurilmada saqlanib turibdi. Dasturni yopib, qaytadan oching.")));
}

}  // namespace
}  // namespace borvik
