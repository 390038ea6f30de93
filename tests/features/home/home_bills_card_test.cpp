/*
 * Builds the home screen inside the host window, writes customers, debts and bills to the test
 * database, and turns the event loop until the live providers have carried each write into the
 * summary cards. A write rebuilds the page and replaces its cards, so the tests fetch cards again
 * inside the wait conditions instead of keeping a pointer across a write. The fixture signs in as
 * the owner, and a subclass changes only the role to show what a seller gets. Two plain tests skip
 * the window and call the static card builders with a fixed time.
 */
#include "../cash/cash_ui_support.h"
#include "features/home/presentation/home_screen.h"
#include "features/personal/personal_providers.h"
#include "shared/widgets/screen_widgets.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "shared/widgets/empty_state.h"
#include "shared/widgets/overlay_route.h"
#include "shared/widgets/app_button.h"
#include "features/settings/settings_providers.h"
#include "features/sync/sync_providers.h"
#include "core/theme/app_theme.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/home_texts.h"

#include <QApplication>
#include <QScopeGuard>

namespace borvik::testing {
namespace {

namespace ht = texts::home;

class HomeBillsCardTest : public CashUiFixture {
protected:
    // Extends the base list instead of replacing it, so the completed sync status and the zero
    // pending count stay in force.
    std::vector<ProviderOverride> extraOverrides() override {
        std::vector<ProviderOverride> overrides = CashUiFixture::extraOverrides();
        // No service behind the dashboard's sync badge: an idle engine.
        overrides.push_back(overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>()));
        return overrides;
    }
    // The screen is a child of m_host and is also owned by the returned pointer. A test's local
    // goes before the fixture's members, and a deleted QWidget leaves its parent, so the host does
    // not delete it a second time. Being inside m_host also lets the tests ask the host which
    // control has the focus.
    std::unique_ptr<HomeScreen> home() {
        auto made = std::make_unique<HomeScreen>(container(), nullptr, m_host.get());
        made->resize(1200, 800);
        made->show();
        return made;
    }
    // Matches on the title in the active language. Null means that no such card is on the page
    // now, either because the dashboard has not arrived yet or because this role has none, so
    // callers poll or compare with null.
    static SummaryCard* billsCardOf(const HomeScreen& screen) {
        for (QPushButton* card : screen.cards()) {
            auto* summary = qobject_cast<SummaryCard*>(card);
            if (summary && summary->title() == ht::utilityBills()) return summary;
        }
        return nullptr;
    }
};

TEST_F(HomeBillsCardTest, theOwnerSeesTheUpcomingBillsCountAndTheFirstOne) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 300000, QDate(2024, 3, 1));
    auto screen = home();
    SummaryCard* card = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (card = billsCardOf(*screen)) != nullptr; }));
    EXPECT_EQ(card->figure(), "0");
    EXPECT_EQ(card->third(), ht::noBillsSoon());

    // With today at 15 March 2024, these fall due in 3, 10 and 46 days, so two of the three are
    // inside the 30 days and the figure goes from 0 to 2.
    bill(QStringLiteral("Svet"), QDate(2024, 3, 18));
    bill(QStringLiteral("Gaz"), QDate(2024, 3, 25));
    bill(QStringLiteral("Later"), QDate(2024, 4, 30));  // beyond 30 days
    // The card is looked up again on each turn, because the one found above may already have been
    // replaced by a rebuild.
    ASSERT_TRUE(spinUntil([&] { return (card = billsCardOf(*screen)) && card->figure() == "2"; }));
    EXPECT_TRUE(card->third().startsWith(QStringLiteral("Svet · ")));
}

// Beside the rail of a 1024 x 700 window, the Russian "no bills" line is
// shown whole: it wraps inside its card, which grows to hold it.
TEST_F(HomeBillsCardTest, theRussianCardLineIsShownWholeOnASmallWindow) {
    // Set before the screen is built, so that its texts are made in Russian. The language is
    // global: the guard puts Uzbek back even when an ASSERT leaves the test early, and being
    // declared before the screen it runs after the screen is gone.
    AppL10n::setActive(L10nKind::ru);
    const auto restore = qScopeGuard([] { AppL10n::setActive(L10nKind::uz); });
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 300000, QDate(2024, 3, 1));
    auto screen = home();
    // Leaves 935 pixels, the width the page has beside the rail.
    screen->resize(1024 - 88 - 1, 700);
    SummaryCard* card = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (card = billsCardOf(*screen)) != nullptr; }));
    ASSERT_EQ(card->third(), QStringLiteral("В ближайшие 30 дней платежей нет"));
    ASSERT_TRUE(spinUntil([&] { return card->isVisible() && card->width() > 0; }));
    QApplication::processEvents();
    // What the card leaves for its third line, below the title and figure,
    // and what the line needs there, wrapped at its width.
    const QRect inner = card->rect().adjusted(14, 12, -14, -10);
    // The measurement below speaks for the card only as long as the card draws its third line in
    // this same text style.
    const QFont small = AppTheme::current().textStyle(TextStyleRole::labelSmall).font();
    // The height of 1000 is just room to wrap in; the result is the size the wrapped text takes.
    const QRect needed =
        QFontMetrics(small).boundingRect(QRect(0, 0, inner.width(), 1000), Qt::AlignLeft | Qt::TextWordWrap, card->third());
    EXPECT_LE(needed.width(), inner.width());
    // The title and figure take 56 of the inner height. A card 120 high has 120 - 12 - 10 = 98
    // inside, which leaves 42 for the wrapped line.
    EXPECT_LE(needed.height(), inner.height() - 56) << "card " << card->width() << "x" << card->height();
    // Each word fits a line: nothing is cut inside a word either.
    for (const QString& word : card->third().split(u' ')) {
        EXPECT_LE(QFontMetrics(small).horizontalAdvance(word), inner.width()) << word.toStdString();
    }
}

// "Always with tiyin" reaches every figure of Home the moment it is switched,
// with no write in between.
TEST_F(HomeBillsCardTest, alwaysWithTiyinShowsOnHomeAtOnce) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    // Amounts are kept in tiyin, a hundredth of the unit shown: 30000000 reads as "300 000", or
    // "300 000,00" with tiyin.
    addDebt(ali.id, 30000000, QDate(2024, 3, 1));
    auto screen = home();
    // Searches the labels afresh on each call, since a rebuild replaces them. It matches part of a
    // text, so "300 000" is also found in "300 000,00"; that is why the form without tiyin needs
    // its own check after the first wait.
    const auto shows = [&](const QString& text) {
        for (QLabel* label : screen->findChildren<QLabel*>()) {
            if (label->isVisibleTo(screen.get()) && label->text().contains(text)) return true;
        }
        return false;
    };
    ASSERT_TRUE(spinUntil([&] { return shows(QStringLiteral("300 000")); }));
    EXPECT_FALSE(shows(QStringLiteral("300 000,00")));
    container().read(moneyTiyinProvider)->set(true);
    EXPECT_TRUE(spinUntil([&] { return shows(QStringLiteral("300 000,00")); }));
    container().read(moneyTiyinProvider)->set(false);
    EXPECT_TRUE(spinUntil([&] { return !shows(QStringLiteral("300 000,00")); }));
}

// Each write rebuilds the page from the dashboard's value; the control that
// had the keyboard has it again afterwards.
TEST_F(HomeBillsCardTest, anUpdateKeepsTheKeyboardOnTheSameControl) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 100000, QDate(2024, 3, 10));
    auto screen = home();
    ASSERT_TRUE(spinUntil([&] { return screen->cards().size() >= 4; }));
    // After the next write this pointer serves only for comparing addresses, as the button behind
    // it may be deleted.
    QPushButton* before = screen->cards()[1];
    before->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(m_host->focusWidget(), before);

    addDebt(addCustomer(QStringLiteral("Vali")).id, 50000, QDate(2024, 3, 11));
    // A different button in the same place proves that the page was rebuilt. Without this wait the
    // focus check could pass on the old page. The size is tested first so that the index is valid
    // while the cards are being replaced.
    ASSERT_TRUE(spinUntil([&] { return screen->cards().size() >= 4 && screen->cards()[1] != before; }));
    EXPECT_TRUE(spinUntil([&] { return m_host->focusWidget() == screen->cards()[1]; }))
        << (m_host->focusWidget() ? m_host->focusWidget()->metaObject()->className() : "nothing") << " has the keyboard";
}

// With no customer yet the owner still sees what is coming: a special day
// today and the bills, beside the first steps.
TEST_F(HomeBillsCardTest, withNoCustomersYetTheOwnerStillSeesTheComingDaysAndBills) {
    tick();
    // The item repeats yearly, so only its day and month count: 15 March 1960 falls on today, 15
    // March 2024.
    awaitUi(container().read(personalDaoProvider)->createItem({.date = QDate(1960, 3, 15),
                                                               .kind = PersonalKind::event,
                                                               .repeatYearly = true,
                                                               .status = QStringLiteral("birthday"),
                                                               .title = QStringLiteral("Onam")}));
    bill(QStringLiteral("Svet"), QDate(2024, 3, 18));
    auto screen = home();
    ASSERT_TRUE(spinUntil([&] { return screen->cards().size() == 2 && billsCardOf(*screen)->figure() == "1"; }));
    EXPECT_TRUE(screen->body()->showsContent());
    QStringList titles;
    for (QPushButton* card : screen->cards()) titles << qobject_cast<SummaryCard*>(card)->title();
    EXPECT_EQ(titles, (QStringList{ht::utilityBills(), ht::comingUp()}));
    // Waited for separately from the bills, as this card's figure may arrive on a later turn.
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<SummaryCard*>(screen->cards()[1])->figure() == "1"; }));
    EXPECT_TRUE(qobject_cast<SummaryCard*>(screen->cards()[1])->third().startsWith(QStringLiteral("Onam")));
    EXPECT_NE(labelWithText(screen->dashboard(), ht::noCustomersYet()), nullptr);

    // The first customer, with a debt, brings the ledger's cards back.
    addDebt(addCustomer(QStringLiteral("Ali")).id, 300000, QDate(2024, 3, 1));
    // The four base cards, which are all a seller gets, plus the bills and the coming days.
    ASSERT_TRUE(spinUntil([&] { return screen->cards().size() == 6; }));
    EXPECT_EQ(labelWithText(screen->dashboard(), ht::noCustomersYet()), nullptr);
}

// "No customers yet" is for a shop without customers: one added without a
// debt already makes the dashboard. The empty page's "New customer" opens
// the form, as the dashboard's own button does.
TEST_F(HomeBillsCardTest, theEmptyPageIsForNoCustomersAndItsNewCustomerOpensTheForm) {
    auto screen = home();
    EmptyState* empty = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        empty = screen->findChild<EmptyState*>();
        return empty && empty->isVisible() && empty->button();
    }));
    empty->button()->click();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() != nullptr; }))
        << "the empty page's New customer did not open the form";
    // Closes the topmost overlay with an empty result, as when the form is left without saving.
    OverlayRoute::openOn(m_host.get()).last()->finish(std::any());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<CustomerFormSheet>() == nullptr; }));

    addCustomer(QStringLiteral("Ali"));
    EXPECT_TRUE(spinUntil([&] { return screen->cards().size() >= 4; })) << "a customer without a debt shows no dashboard";
}

// The second bill is a copy of the first with another due date, so the date alone decides: against
// 15 March, 14 March is overdue and 16 March is not. One late bill is enough to mark the whole
// card.
TEST(HomeBillsCard, turnsRedWhenAnUpcomingBillIsOverdue) {
    ScheduledPayment late;
    late.title = QStringLiteral("Ijara");
    late.dueDate = QDate(2024, 3, 14);
    ScheduledPayment soon = late;
    soon.dueDate = QDate(2024, 3, 16);
    const QDateTime now(QDate(2024, 3, 15), QTime(12, 0));
    EXPECT_TRUE(HomeScreen::billsCard({{late, std::nullopt}, {soon, std::nullopt}}, now).anyOverdue);
    EXPECT_FALSE(HomeScreen::billsCard({{soon, std::nullopt}}, now).anyOverdue);
    EXPECT_EQ(HomeScreen::billsCard({}, now).count, 0);
}

// Inherits the overrides and helpers, but googletest does not run the owner's tests again under
// this fixture.
class SellerHomeTest : public HomeBillsCardTest {
protected:
    UserRole sessionRole() const override { return UserRole::seller; }
};

// The owner in the same state gets two cards; a seller gets the empty page and none.
TEST_F(SellerHomeTest, aSellerWithNoCustomersYetSeesTheFirstSteps) {
    auto screen = home();
    ASSERT_TRUE(spinUntil([&] { return screen->body()->showsEmpty(); }));
    EXPECT_TRUE(screen->cards().isEmpty());
}

// Waits for exactly four cards, then checks that the bills card is not among them.
TEST_F(SellerHomeTest, aSellerSeesTheFourBaseCardsAlone) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 300000, QDate(2024, 3, 1));
    auto screen = home();
    ASSERT_TRUE(spinUntil([&] { return screen->cards().size() == 4; }));
    EXPECT_EQ(billsCardOf(*screen), nullptr);
}

}  // namespace
}  // namespace borvik::testing

namespace borvik::testing {
namespace {

// From 15 March the window runs through 22 March, both ends included. The 1960 birthday is moved
// to this year's 22 March and counts, as does 17 March, which makes two. "Yubiley" stands second
// in the list but comes first in the subtitle, so the order follows the next date and not the
// input. The event of 14 March does not repeat and is left out.
TEST(HomeComingCard, countsTheEventsOfTheComingWeekEarliestFirst) {
    const QDateTime now(QDate(2024, 3, 15), QTime(12, 0));
    const QList<PersonalItem> items{
        {"a", "event", "Onam", "birthday", QDate(1960, 3, 22), true},    // today + 7 counts
        {"b", "event", "Yubiley", "important", QDate(2024, 3, 17)},
        {"c", "event", "Later", "important", QDate(2024, 3, 23)},         // today + 8 does not
        {"d", "plan", "Plan", "todo", QDate(2024, 3, 16)},                // not an event
        {"e", "event", "Past", "important", QDate(2024, 3, 14)},
    };
    const HomeScreen::ComingCard card = HomeScreen::comingCard(items, now);
    EXPECT_EQ(card.count, 2);
    EXPECT_TRUE(card.subtitle.startsWith(QStringLiteral("Yubiley · ")));
    EXPECT_EQ(HomeScreen::comingCard({}, now).subtitle, texts::home::noSpecialDates());
}

}  // namespace
}  // namespace borvik::testing
