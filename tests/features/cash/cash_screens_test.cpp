/*
 * Opens the cash screens on a host widget, works them through chips, buttons, clicks and keys, and
 * checks both what the widgets show and what the tables hold. Most tests write their wallets,
 * entries, bills or orders first, then spin the event loop until a model or label catches up. A
 * write goes from a sheet or the DAO to the database and comes back to the screen through the
 * providers, so the snackbar, the list and a row count can change at different moments. Amounts
 * and rates are integers in hundredths: 1270000 is a rate of 12 700.
 */
#include "cash_ui_support.h"
#include "core/router/app_navigator.h"
#include "core/utils/app_date.h"
#include "core/utils/day_clock.h"
#include "core/utils/ids.h"
#include "core/utils/money.h"
#include "features/cash/cash_labels.h"
#include "features/cash/cash_providers.h"
#include "features/cash/presentation/adjust_balance_sheet.h"
#include "features/cash/presentation/cash_day_list.h"
#include "features/cash/presentation/cash_orders_screen.h"
#include "features/cash/presentation/cash_report_screen.h"
#include "features/cash/presentation/cash_screen.h"
#include "features/cash/presentation/cash_widgets.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "features/cash/presentation/scheduled_payments_list.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/cash_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/screen_widgets.h"

#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QMenu>
#include <QToolButton>

namespace borvik::testing {
namespace {

namespace ct = texts::cash;

class CashScreensTest : public CashUiFixture {
protected:
    template <class Screen>
    std::unique_ptr<Screen> screen() {
        // The screen has the host as parent and the unique_ptr as owner. That works because the
        // test's local goes before the fixture's host, and a destroyed child leaves its parent. A
        // screen that outlived the host would be deleted twice.
        auto made = std::make_unique<Screen>(container(), m_host.get());
        // A fixed size and a shown widget give the lists a real layout, which the tests that click
        // at a row's rectangle depend on.
        made->resize(1200, 800);
        made->show();
        return made;
    }
    // The entry rows the cash screen lists, by title.
    static QStringList entryTitles(const CashDayRowsModel* model) {
        QStringList titles;
        // The rows mix day headers with entries, and a header has no entry. One day with two
        // entries is three rows but two titles. An entry without a note goes by its wallet's name.
        for (const CashDayRow& row : model->rows()) {
            if (row.entry) titles << row.entry->entry.note.value_or(row.entry->accountName);
        }
        return titles;
    }
};

TEST_F(CashScreensTest, aNewShopGetsItsWalletsAndTheFiguresFollowTheEntries) {
    auto cash = screen<CashScreen>();
    // Nothing in this test writes a wallet: the three rows come from opening the screen for a shop
    // that has none.
    ASSERT_TRUE(spinUntil([&] { return cash->overview()->findChildren<QWidget*>(QStringLiteral("walletRow")).size() == 3; }));
    // A so'm and a dollar wallet: the total is at recorded rates.
    // Each part of the page follows its own holder: wait for all of them.
    EXPECT_TRUE(spinUntil([&] { return cash->overview()->findChild<QLabel*>(QStringLiteral("ratesNote")) != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return cash->entries()->showsEmpty(); }));
    EXPECT_TRUE(spinUntil([&] { return labelWithText(cash->entries(), ct::noEntries()) != nullptr; }));
    EXPECT_TRUE(spinUntil([&] { return labelWithText(cash->overview(), ct::billsHint()) != nullptr; }));

    ASSERT_TRUE(spinUntil([&] { return container().read(cashAccountsProvider)->state().valueOr({}).size() == 3; }));
    const QList<CashAccount> wallets = container().read(cashAccountsProvider)->state().valueOr({});
    const CashAccount dollar = wallets[2];
    // 100 dollars at 12 700, then 5 dollars without a rate. The second entry is there to be left
    // out of the so'm value and to raise the warning.
    entry(dollar, CashDirection::income, 10000, 1270000, std::nullopt, QStringLiteral("sotuv"));
    entry(dollar, CashDirection::income, 500, std::nullopt, std::nullopt, QStringLiteral("kursiz"));
    ASSERT_TRUE(spinUntil([&] { return cash->entries()->showsContent() && entryTitles(cash->entriesModel()).size() == 2; }));
    // The so'm value under a foreign amount: at its rate; none without one.
    EXPECT_TRUE(spinUntil([&] {
        const QLabel* som = cash->overview()->findChild<QLabel*>(QStringLiteral("walletSom"));
        // 10000 cents at 12 700 make 127000000, that is 1 270 000 so'm. The 5 dollars without a
        // rate add nothing to it.
        return som && som->text() == QStringLiteral("≈ ") + somText(127000000);
    }));
    // Row 0 is the day header, so row 1 is the first entry listed: the later one, which has no
    // rate and so no so'm text.
    const CashDayRow& first = cash->entriesModel()->item(1);
    ASSERT_TRUE(first.entry);
    EXPECT_EQ(approximateSom(first.entry->entry), QString());
    ASSERT_TRUE(spinUntil([&] { return cash->overview()->findChild<QLabel*>(QStringLiteral("ratelessText")) != nullptr; }));
    EXPECT_EQ(cash->overview()->findChild<QLabel*>(QStringLiteral("ratelessText"))->text(), ct::ratelessWarning(1));
}

// A dollar count saved without a rate leaves the wallet warning "open the
// entry and fix the rate", and the count's row opens the count. There, a
// rate typed with nothing new counted is that count's: its so'm figure
// follows, and the sheet opened again shows it, to be put right the same way.
TEST_F(CashScreensTest, aDollarCountsRowTakesTheRateTheCountLacked) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    // Counts 50 dollars in a wallet that has no entries yet. The call may return no entry, so the
    // result is asserted before its id is used.
    const std::optional<CashEntry> counted = awaitUi(dao()->adjustBalance(dollar, 5000, std::nullopt, 0));
    ASSERT_TRUE(counted);
    auto cash = screen<CashScreen>();
    ASSERT_TRUE(spinUntil([&] { return cash->overview()->findChild<QLabel*>(QStringLiteral("ratelessText")) != nullptr; }));
    // The turns depend on their order: the second sheet opens with the rate the first one saved.
    // Moving or dropping a row means changing the "shown" of the next.
    const struct {
        const char* typed;
        const char* shown;  // the rate the sheet opens with
        qint64 rate;
        // The count times the rate: 5000 cents at 12 850 make 64250000, and at 12 900 they make
        // 64500000.
        qint64 somFigure;
    } corrections[] = {{"12 850", "", 1285000, 64250000}, {"12 900", "12 850", 1290000, 64500000}};
    for (const auto& k : corrections) {
        SCOPED_TRACE(k.typed);
        // Two rows are the day header and the count itself. The index is taken again on each turn,
        // because an index kept from before a save may no longer be valid.
        ASSERT_TRUE(spinUntil([&] { return cash->entriesModel()->rowCount() == 2; }));
        const QModelIndex row = cash->entriesModel()->index(1, 0);
        ASSERT_TRUE(cash->entriesModel()->item(1).entry);
        ASSERT_EQ(cash->entriesModel()->item(1).entry->entry.id, counted->id);
        // The click goes to the viewport and not to the list, since visualRect() gives viewport
        // coordinates.
        QTest::mouseClick(cash->entriesList()->viewport(), Qt::LeftButton, {},
                          cash->entriesList()->visualRect(row).center());
        ASSERT_TRUE(spinUntil([&] { return topOverlay<AdjustBalanceSheet>() != nullptr; }));
        AdjustBalanceSheet* sheet = topOverlay<AdjustBalanceSheet>();
        ASSERT_NE(sheet->rateField(), nullptr);
        // The counted 50 is filled in and left alone, so the rate is the only thing this save
        // changes.
        EXPECT_EQ(sheet->actualField()->text(), QStringLiteral("50"));
        EXPECT_EQ(sheet->rateField()->text(), QString::fromUtf8(k.shown));
        sheet->rateField()->setText(QString::fromUtf8(k.typed));
        sheet->save();
        // The sheet closes once the save is through, so the tables are read only after the overlay
        // has gone.
        ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
        // Still one row: the rate is written into the count's own entry, and no second entry is
        // added to correct it.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries")), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT rate_to_uzs FROM cash_entries")), k.rate);
        EXPECT_EQ(count(QStringLiteral("SELECT counted_uzs FROM cash_entries")), k.somFigure);
        EXPECT_EQ(count(QStringLiteral("SELECT counted FROM cash_entries")), 5000);
        EXPECT_TRUE(spinUntil([&] {
            return cash->overview()->findChild<QLabel*>(QStringLiteral("ratelessText")) == nullptr;
        }));
    }
}

TEST_F(CashScreensTest, aNegativeWalletAsksForTheRealBalanceAndOneWalletShowsNoWalletFilter) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    // The smallest expense there is, from a wallet with nothing in it, leaves a balance of -1.
    entry(som, CashDirection::expense, 1);
    auto cash = screen<CashScreen>();
    ASSERT_TRUE(spinUntil([&] { return cash->overview()->findChild<QLabel*>(QStringLiteral("negativeHint")) != nullptr; }));
    // With a single so'm wallet nothing is converted, so there is no note about rates, and there
    // is no other wallet to filter by.
    EXPECT_EQ(cash->overview()->findChild<QLabel*>(QStringLiteral("ratesNote")), nullptr);
    // isHidden() asks whether the chips themselves were hidden, whatever the state of the widgets
    // around them.
    EXPECT_TRUE(cash->walletChips()->isHidden());
    // This brings the balance to exactly 0, which no longer counts as negative.
    entry(som, CashDirection::income, 1);
    EXPECT_TRUE(spinUntil([&] { return cash->overview()->findChild<QLabel*>(QStringLiteral("negativeHint")) == nullptr; }));
}

TEST_F(CashScreensTest, filtersCombineAndAFilterThatMatchesNothingShowsTheEmptyState) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount card = wallet(QStringLiteral("Karta"), Currency::uzs, 1);
    entry(som, CashDirection::income, 100, std::nullopt, std::nullopt, QStringLiteral("a"));
    entry(card, CashDirection::expense, 100, std::nullopt, std::nullopt, QStringLiteral("b"));
    auto cash = screen<CashScreen>();
    ASSERT_TRUE(spinUntil([&] { return entryTitles(cash->entriesModel()).size() == 2; }));
    ASSERT_FALSE(cash->walletChips()->isHidden());
    // Chip 0 lifts a filter. Among the directions chip 2 is expense, and among the wallets chip 1
    // is the first wallet.
    cash->directionChips()->chip(2)->click();  // expense
    ASSERT_TRUE(spinUntil([&] { return entryTitles(cash->entriesModel()) == QStringList{"b"}; }));
    cash->walletChips()->chip(1)->click();  // Naqd
    // Naqd holds just the income and Karta the expense, so each filter alone matches one entry and
    // the two together match none.
    ASSERT_TRUE(spinUntil([&] { return cash->entries()->showsEmpty(); }));
    // The empty state still offers a button to record an income.
    EXPECT_NE(buttonWithText(cash->entries(), ct::income()), nullptr);
    // Choosing the chosen chip again keeps it chosen.
    cash->walletChips()->chip(1)->click();
    // The chips are not toggles: a second click does not fall back to "all wallets".
    EXPECT_EQ(container().read(cashQueryProvider)->state().accountId, som.id);
    cash->walletChips()->chip(0)->click();
    cash->directionChips()->chip(0)->click();
    EXPECT_TRUE(spinUntil([&] { return entryTitles(cash->entriesModel()).size() == 2; }));
}

TEST_F(CashScreensTest, deletingAnEntryAsksFirstAndKeepsItInTheHistory) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashEntry gone = entry(som, CashDirection::expense, 100, std::nullopt, std::nullopt, QStringLiteral("x"));
    auto cash = screen<CashScreen>();
    ASSERT_TRUE(spinUntil([&] { return entryTitles(cash->entriesModel()).size() == 1; }));
    // The list follows the ledger and the snackbar the write's answer, in
    // either order: both are looked for at once.
    bool saidDeleted = false;
    // The first turn cancels and the second confirms, so one entry serves both answers.
    for (const bool confirm : {false, true}) {
        cash->removeEntry(gone);
        ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
        (confirm ? topOverlay<ConfirmDialog>()->confirmButton() : topOverlay<ConfirmDialog>()->cancelButton())->click();
        if (!confirm) {
            // A delete that must not happen gives nothing to wait for, so the event loop runs for
            // 30 ms before the count shows that the entry is still there.
            QTest::qWait(30);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE deleted_at IS NULL")), 1);
        }
    }
    ASSERT_TRUE(spinUntil([&] {
        // Once true, the flag stays true, so the snackbar may be gone by the time the list turns
        // empty.
        saidDeleted = saidDeleted || snackbarText() == ct::entryDeleted();
        return saidDeleted && cash->entries()->showsEmpty();
    })) << snackbarText().toStdString();
    // Counted without the deleted_at condition: the row stays in the table and is only marked as
    // deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries")), 1);
}

TEST_F(CashScreensTest, theBillsBlockShowsAtMostThreeAndTheTilePaysFromTheWalletChosen) {
    wallet(QStringLiteral("Naqd"));
    // Four bills due from 16 to 19 March, one more than the block shows.
    for (int i = 0; i < 4; ++i) bill(QStringLiteral("bill %1").arg(i), QDate(2024, 3, 16 + i));
    auto cash = screen<CashScreen>();
    QWidget* block = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // Looked up again on each turn, so block ends as the widget that really held three tiles,
        // even if the overview was rebuilt while waiting.
        block = cash->overview()->findChild<QWidget*>(QStringLiteral("upcomingPayments"));
        return block && block->findChildren<ScheduledPaymentTile*>().size() == 3;
    }));
    EXPECT_EQ(labelWithText(block, ct::billsHint()), nullptr);
    ScheduledPaymentTile* tile = block->findChildren<ScheduledPaymentTile*>().first();
    // The first tile is the bill due soonest, 16 March. Today is 15 March in these tests, so one
    // day is left.
    EXPECT_TRUE(tile->statusText().contains(ct::billDueIn(1)));
    // The tile offers the wallets it has; a press before they are loaded does nothing.
    ASSERT_TRUE(spinUntil([&] { return !container().read(cashAccountsProvider)->state().valueOr({}).isEmpty(); }));
    tile->pay();
    QWidget* choice = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The last open route is the one on top. While none is open choice stays null, and the
        // loop goes on.
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_host.get());
        choice = routes.isEmpty() ? nullptr : routes.last()->content();
        return choice != nullptr;
    }));
    QList<QPushButton*> rows = choice->findChildren<QPushButton*>(QStringLiteral("walletRow"));
    // Even a single wallet is offered as a choice: pay() books nothing until its row is pressed.
    ASSERT_EQ(rows.size(), 1);
    rows[0]->click();
    // The snackbar is looked for while the entry is awaited: on a loaded
    // machine the wait for the file can outlast the snackbar's few seconds.
    bool saidSaved = false;
    ASSERT_TRUE(spinUntil([&] {
        saidSaved = saidSaved || snackbarText() == ct::saved();
        return saidSaved && count(QStringLiteral("SELECT COUNT(*) FROM cash_entries")) == 1;
    }));
    // Paying does two things that must both hold: an expense is added, and the bill's row points
    // to it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_scheduled WHERE paid_entry_id IS NOT NULL")), 1);
}

TEST_F(CashScreensTest, aSomBillPaidFromTheDollarWalletAsksTheRateAndPaysItsWorth) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    // Puts 10 dollars into the wallet and, through its rate, makes 12 800 the latest rate known.
    entry(dollar, CashDirection::income, 1000, 1280000);
    const ScheduledPayment due = bill(QStringLiteral("Svet"), QDate(2024, 3, 20), 500000);  // 5 000 so'm
    // Both the wallets and the rate are waited for here, so the sheet can offer the rate as soon
    // as it opens and the check below need not wait.
    ASSERT_TRUE(spinUntil([&] {
        return !container().read(cashAccountsProvider)->state().valueOr({}).isEmpty() &&
               container().read(lastRateProvider(Currency::usd))->state().valueOr(std::nullopt).has_value();
    }));
    ScheduledPaymentTile tile(container(), ScheduledPaymentView{due, std::nullopt}, false, m_host.get());
    tile.pay();
    QWidget* choice = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_host.get());
        choice = routes.isEmpty() ? nullptr : routes.last()->content();
        return choice != nullptr;
    }));
    choice->findChildren<QPushButton*>(QStringLiteral("walletRow"))[0]->click();
    BillRateSheet* rate = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (rate = topOverlay<BillRateSheet>()) != nullptr; }));
    EXPECT_EQ(Money::parse(rate->rateField()->text()), 1280000);  // the latest rate, offered
    // 5 000 so'm at 12 800 is 0,390625 dollars, shown as 0,39.
    EXPECT_TRUE(rate->paysLine()->text().endsWith(QStringLiteral("0,39 USD"))) << rate->paysLine()->text().toStdString();
    // Choosing the wallet has written nothing yet; the expense waits for the rate to be saved. The
    // condition on direction leaves out the income that filled the wallet.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE direction = 'out'")), 0);

    rate->rateField()->setText(QStringLiteral("12 500"));
    rate->save();
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE direction = 'out'")) == 1; }));
    // Worked out again from the rate typed: 5 000 so'm at 12 500 is 0,40 dollars, or 40 cents.
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM cash_entries WHERE direction = 'out'")), 40);
    EXPECT_EQ(count(QStringLiteral("SELECT rate_to_uzs FROM cash_entries WHERE direction = 'out'")), 1250000);
    EXPECT_TRUE(spinUntil([&] { return snackbarText() == ct::saved(); }));
}

// The first payment after a start, before anything read the rate: the sheet
// still offers the latest one. Paid at 12 800, 150 000 so'm is 11,72 USD,
// and every so'm figure of the payment stays the bill's 150 000.
TEST_F(CashScreensTest, theFirstRateSheetAfterAStartOffersTheLatestRateAndKeepsTheBillsSomFigure) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    entry(dollar, CashDirection::income, 100000, 1280000);
    const ScheduledPayment due = bill(QStringLiteral("Internet"), QDate(2024, 3, 20), 15000000);
    // Only the wallets are waited for. Reading lastRateProvider here, as the test before does,
    // would load the rate early and defeat the point of this one.
    ASSERT_TRUE(spinUntil([&] { return !container().read(cashAccountsProvider)->state().valueOr({}).isEmpty(); }));
    ScheduledPaymentTile tile(container(), ScheduledPaymentView{due, std::nullopt}, false, m_host.get());
    tile.pay();
    QWidget* choice = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_host.get());
        choice = routes.isEmpty() ? nullptr : routes.last()->content();
        return choice != nullptr;
    }));
    choice->findChildren<QPushButton*>(QStringLiteral("walletRow"))[0]->click();
    BillRateSheet* rate = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (rate = topOverlay<BillRateSheet>()) != nullptr; }));
    // The rate may arrive after the sheet has opened, so the field is polled. Saving before it is
    // filled would save without the offered rate.
    EXPECT_TRUE(spinUntil([&] { return Money::parse(rate->rateField()->text()) == 1280000; }))
        << rate->rateField()->text().toStdString();
    rate->save();
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE direction = 'out'")) == 1; }));
    // 150 000 / 12 800 = 11,71875, rounded to 11,72 dollars, so 1172 cents leave the wallet.
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM cash_entries WHERE direction = 'out'")), 1172);
    const auto& summary = container().read(cashSummaryProvider)->state();
    // The summary may have loaded before the payment, with nothing spent, so having a value is not
    // enough: the wait is for the expense to show in it.
    ASSERT_TRUE(spinUntil([&] { return summary.hasValue() && summary.value()->monthOut != 0; }));
    // Converting the rounded dollars back would give 1172 x 12 800 = 15001600, which is 16 so'm
    // too much. The exact 15000000 shows that the bill's own figure is kept.
    EXPECT_EQ(summary.value()->monthOut, 15000000);
    // The report is asked from the DAO directly, for the whole of March, to see that it agrees
    // with the summary.
    const auto reportOut = awaitUi(container().read(cashDaoProvider)->report(
        QDate(2024, 3, 1).startOfDay(), QDate(2024, 4, 1).startOfDay()));
    EXPECT_EQ(reportOut.totalOut, 15000000);
}

TEST_F(CashScreensTest, aBillRowsPaidButtonAsksForTheWalletAndTheRestOfTheRowOpensTheForm) {
    wallet(QStringLiteral("Naqd"));
    bill(QStringLiteral("Svet"), QDate(2024, 3, 20));
    ASSERT_TRUE(spinUntil([&] { return !container().read(cashAccountsProvider)->state().valueOr({}).isEmpty(); }));
    auto page = screen<ScheduledPaymentsScreen>();
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 1; }));
    // The delegate works out where the button is from the row's rectangle, so a test needs no more
    // than the row to aim at it.
    const QRect row = page->list()->visualRect(page->model()->index(0, 0));
    // The paid button is painted by the delegate and is no widget of its own, so it is pressed by
    // clicking inside its rectangle.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      ScheduledPaymentDelegate::paidButtonRect(row).center());
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 1; }));
    EXPECT_EQ(OverlayRoute::openOn(m_host.get()).last()->content()->objectName(), "walletChoiceSheet");
    // The wallet sheet has to be gone before the second click, so that the overlay found next is
    // the one this click opened.
    OverlayRoute::openOn(m_host.get()).last()->dismiss();
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
    // The middle of the row lies outside the button's rectangle, so this click counts as one on
    // the bill itself.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, row.center());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ScheduledPaymentFormSheet>() != nullptr; }));
}

TEST_F(CashScreensTest, thePaidButtonDoesNothingWithoutWalletsAndAPaidBillOnlyShows) {
    const ScheduledPayment due = bill(QStringLiteral("Svet"), QDate(2024, 3, 15));
    ScheduledPaymentTile unpaid(container(), ScheduledPaymentView{due, std::nullopt}, false, m_host.get());
    EXPECT_TRUE(unpaid.statusText().contains(ct::today()));
    unpaid.pay();
    // Nothing should open, so there is no state to wait for: the pending events are run once and
    // the overlays counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(overlayCount(), 0);
    ScheduledPayment paid = due;
    // Marked as paid in memory only; no entry "e1" is written. The tile goes by the view it is
    // given and does not look the payment up.
    paid.paidEntryId = QStringLiteral("e1");
    ScheduledPaymentTile done(container(), ScheduledPaymentView{paid, QStringLiteral("Kommunal")}, false, m_host.get());
    EXPECT_EQ(done.paidButton(), nullptr);
    EXPECT_TRUE(done.statusText().contains(ct::paid()));
    EXPECT_TRUE(done.statusText().endsWith(QStringLiteral(" · Kommunal")));
}

TEST_F(CashScreensTest, aLongBillsListAt800PixelsKeepsEveryAmountAndPaidButtonInView) {
    // Twenty rows are more than a 600 pixel high page can show, so the vertical scroll bar appears
    // and takes its width from the rows.
    for (int i = 0; i < 20; ++i) bill(QStringLiteral("Kommunal to'lov %1").arg(i), QDate(2024, 3, 20).addDays(i));
    auto page = screen<ScheduledPaymentsScreen>();
    page->resize(800, 600);
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 20; }));
    // The geometry read below is settled only after the pending layout events have run.
    QCoreApplication::processEvents();
    QListView* list = page->list();
    ASSERT_TRUE(list->verticalScrollBar()->isVisible());
    // A maximum of 0 means there is nothing to scroll sideways to, so no part of a row lies beyond
    // the edge.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    const QRect button = ScheduledPaymentDelegate::paidButtonRect(list->visualRect(page->model()->index(0, 0)));
    // Compared with the viewport and not the list, because the viewport's width already leaves out
    // the scroll bar.
    EXPECT_LE(button.right(), list->viewport()->width());
    // A title the row cuts short is read whole in the tooltip.
    EXPECT_TRUE(page->model()->index(0, 0).data(Qt::ToolTipRole).toString().startsWith(QStringLiteral("Kommunal to'lov 0")));
}

TEST_F(CashScreensTest, aPaidBillOffersToUndoItsPaymentAndAnEarlyPaymentSaysWhatItDoes) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    // The wallet gets 3 000 so'm for a bill of 5 000, so paying leaves 300000 - 500000 = -200000,
    // the figure expected in the wallet's row below.
    entry(som, CashDirection::income, 300000);
    const ScheduledPayment gas = bill(QStringLiteral("Gaz"), QDate(2024, 3, 25));  // ten days ahead, 5 000 so'm
    ASSERT_TRUE(spinUntil([&] { return !container().read(cashAccountsProvider)->state().valueOr({}).isEmpty(); }));
    auto page = screen<ScheduledPaymentsScreen>();
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 1; }));

    // Paying before the due day: the sheet says it is booked today, and what
    // the wallet is left with, below zero.
    payBill(page.get(), container(), gas);
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 1; }));
    QWidget* sheet = OverlayRoute::openOn(m_host.get()).last()->content();
    ASSERT_EQ(sheet->objectName(), "walletChoiceSheet");
    auto* early = sheet->findChild<QLabel*>(QStringLiteral("payEarlyNote"));
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->text(), ct::payEarlyNote().arg(AppDate::day(QDate(2024, 3, 25), activeLocaleTag())));
    auto* row = sheet->findChild<QPushButton*>(QStringLiteral("walletRow"));
    ASSERT_NE(row, nullptr);
    // One clause a line: the row's text does not wrap by itself.
    EXPECT_TRUE(row->text().contains(QString(ct::walletAfter().arg(Money::format(500000), Money::format(-200000)))
                                         .replace(QStringLiteral(", "), QStringLiteral(",\n"))))
        << row->text().toStdString();
    // Falling below zero is a warning and not a bar: the row can still be pressed, and the bill is
    // paid.
    EXPECT_TRUE(row->text().contains(ct::walletBelowZero()));
    row->click();
    ASSERT_TRUE(spinUntil([&] { return page->model()->item(0).payment.isPaid(); }));

    // A click on the paid bill offers to undo the payment; confirmed, the
    // expense goes and the bill is unpaid again.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->list()->visualRect(page->model()->index(0, 0)).center());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
    topOverlay<ConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !page->model()->item(0).payment.isPaid(); }));
    // The one entry left is the income that filled the wallet; the payment's expense is marked as
    // deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE deleted_at IS NULL")), 1);
}

// Another device paid the rent at the amount it had before this one raised
// it: its expense arrives beside this device's own, and the bill says it
// may have been paid twice until one of them goes.
TEST_F(CashScreensTest, aBillPaidFromTwoVersionsSaysSoUntilTheSecondExpenseGoes) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 10));
    tick();
    // The payment is made from the bill that the update returns, not from rent, so this device's
    // expense carries the raised 550000.
    const ScheduledPayment raised = awaitUi(dao()->updateScheduled(rent.copyWith({.amount = 550000})));
    awaitUi(dao()->markScheduledPaid(raised, som.id, std::nullopt));
    auto page = screen<ScheduledPaymentsScreen>();
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 1 && page->model()->item(0).payment.isPaid(); }));
    // With one payment the bill reads simply as paid. Checked first, so that the change seen later
    // comes from the second expense.
    EXPECT_EQ(billStatus(page->model()->item(0), Clock::nowUtc()).text, ct::paid());

    tick();
    // The entry's fields do not hold the bill's id. What ties the expense to the bill is its own
    // id, derived from the bill's.
    const QString otherPayment = derivedId(rent.id, QStringLiteral("payment/1"));
    // Inserted directly and not through markScheduledPaid(), as an entry from elsewhere would
    // arrive: the bill's row is left as this device's payment made it.
    awaitUi(m_db->transaction([&](Connection& c) {
        NewCashEntry arrived;
        arrived.accountId = som.id;
        arrived.amount = rent.amount;
        arrived.note = rent.title;
        arrived.occurredAt = Clock::nowUtc();
        dao()->insertEntry(c, arrived, otherPayment);
    }));
    // The row count is checked before item(0), so a list that is empty for a moment while it
    // reloads is not read.
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 1 && page->model()->item(0).paidMoreThanOnce; }));
    const BillStatus twice = billStatus(page->model()->item(0), Clock::nowUtc());
    EXPECT_EQ(twice.text, ct::paidMoreThanOnce());
    EXPECT_EQ(twice.tone, CashTone::warning);
    ScheduledPaymentTile tile(container(), page->model()->item(0), false, m_host.get());
    EXPECT_TRUE(tile.statusText().contains(ct::paidMoreThanOnce()));

    // A click on the marked bill lists the expenses that paid it, each with
    // the bill's due day; the one chosen is deleted, after asking.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->list()->visualRect(page->model()->index(0, 0)).center());
    QWidget* sheet = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        const QList<OverlayRoute*> routes = OverlayRoute::openOn(m_host.get());
        sheet = routes.isEmpty() ? nullptr : routes.last()->content();
        return sheet && sheet->objectName() == QStringLiteral("billPaymentsSheet");
    }));
    const QList<QPushButton*> rows = sheet->findChildren<QPushButton*>(QStringLiteral("billPaymentRow"));
    // This device's expense of 5 500 so'm and the other one of 5 000.
    ASSERT_EQ(rows.size(), 2);
    const QString due = ct::billDueShort().arg(AppDate::day(rent.dueDate, activeLocaleTag()));
    for (QPushButton* row : rows) EXPECT_TRUE(row->text().contains(due)) << row->text().toStdString();
    // The one of the amount before the raise, the other device's.
    const auto arrived = std::find_if(rows.begin(), rows.end(), [&](QPushButton* row) {
        // The minus sign in front pins the match to the start of the number. Without it, "5 000"
        // would also be found inside "15 000".
        return row->text().contains(QStringLiteral("\u2212") + Money::format(rent.amount));
    });
    ASSERT_NE(arrived, rows.end());
    (*arrived)->click();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
    topOverlay<ConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return !page->model()->item(0).paidMoreThanOnce; }));
    // Only the surplus goes: the bill is still paid, by the expense this device booked.
    EXPECT_TRUE(page->model()->item(0).payment.isPaid());
    // count() hands back the first figure of the query, so a yes or no expression can be read as 1
    // or 0.
    EXPECT_EQ(count(QStringLiteral("SELECT deleted_at IS NOT NULL FROM cash_entries WHERE id = '%1'").arg(otherPayment)), 1);
}

TEST_F(CashScreensTest, theBillsPageListsUnpaidFirstAndAsksBeforeDeleting) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const ScheduledPayment early = bill(QStringLiteral("early"), QDate(2024, 3, 10));
    bill(QStringLiteral("late"), QDate(2024, 4, 10));
    // The earlier bill is the one paid, so that sorting by due day alone would put it first and
    // fail the check on the order.
    awaitUi(dao()->markScheduledPaid(early, som.id, std::nullopt));
    auto page = screen<ScheduledPaymentsScreen>();
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 2; }));
    EXPECT_EQ(page->model()->item(0).payment.title, "late");
    EXPECT_TRUE(page->model()->item(1).payment.isPaid());
    // Delete on the paid bill does nothing; on the unpaid one it asks first.
    page->list()->setCurrentIndex(page->model()->index(1, 0));
    // The key acts on the list's current row, so the index has to be set before each press.
    QTest::keyClick(page->list(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    EXPECT_EQ(topOverlay<ConfirmDialog>(), nullptr);
    page->list()->setCurrentIndex(page->model()->index(0, 0));
    QTest::keyClick(page->list(), Qt::Key_Delete);
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
    topOverlay<ConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return page->model()->rowCount() == 1; }));
    // The bill leaves the list, but its row stays in the table, marked as deleted.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_scheduled WHERE deleted_at IS NOT NULL")), 1);
}

TEST_F(CashScreensTest, theReportStepsThroughMonthsButNotPastThisOne) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd, 1);
    const CashCategory salary = category(CashDirection::income, QStringLiteral("Oylik"));
    const CashCategory rent = category(CashDirection::expense, QStringLiteral("Ijara"));
    entry(som, CashDirection::income, 100000, std::nullopt, salary.id);
    entry(som, CashDirection::expense, 400000, std::nullopt, rent.id);
    // One dollar at 12 700 is 1270000 in so'm, which makes it the largest figure of the report,
    // above the rent's 400000.
    entry(dollar, CashDirection::expense, 100, 1270000);
    auto report = screen<CashReportScreen>();
    ASSERT_TRUE(spinUntil([&] { return report->results()->showsContent(); }));
    EXPECT_FALSE(report->nextButton()->isEnabled());
    // Both sections on one scale: the income bar is a quarter of the rent's.
    QList<QWidget*> bars = report->content()->findChildren<QWidget*>(QStringLiteral("categoryBar"));
    // Three bars: the salary, the rent, and the dollar expense that has no category.
    ASSERT_EQ(bars.size(), 3);
    // Each amount is divided by the largest one of both sections. The salary gives 100000 /
    // 1270000, about 0,08; measured within the income alone it would fill the bar.
    EXPECT_DOUBLE_EQ(bars[0]->property("fraction").toDouble(), 100000.0 / 1270000.0);
    EXPECT_EQ(report->content()->findChildren<QWidget*>(QStringLiteral("currencyRow")).size(), 2);
    // No dollar came in: "0", unsigned.
    for (QWidget* row : report->content()->findChildren<QWidget*>(QStringLiteral("currencyRow"))) {
        QStringList figures;
        for (QLabel* label : row->findChildren<QLabel*>()) figures << label->text();
        // Passes over the so'm row. In the dollar row the two figures after the currency code are
        // what came in and what went out.
        if (!figures.contains(QStringLiteral("USD"))) continue;
        EXPECT_EQ(figures.mid(1, 2), (QStringList{QStringLiteral("0"), QStringLiteral("\u2212") + Money::format(100)}));
    }
    EXPECT_NE(report->content()->findChild<QLabel*>(QStringLiteral("reportRatesNote")), nullptr);
    EXPECT_EQ(report->content()->findChild<QLabel*>(QStringLiteral("reportEntryCount"))->text(), ct::entryCount(3));
    // The dollar expense has no category: named, not a dash.
    EXPECT_NE(labelWithText(report->content(), ct::uncategorised()), nullptr);

    report->previousButton()->click();
    // February has no entries, so the page shows its empty state, and the way forward opens again.
    ASSERT_TRUE(spinUntil([&] { return report->results()->showsEmpty(); }));
    EXPECT_TRUE(report->nextButton()->isEnabled());
    EXPECT_EQ(container().read(reportMonthProvider)->state(), QDate(2024, 2, 1));
    report->nextButton()->click();
    report->nextButton()->click();  // disabled at the current month: stays
    EXPECT_EQ(container().read(reportMonthProvider)->state(), QDate(2024, 3, 1));
    // The edges of the bar: with a largest amount of 0 there is no division, and a negative amount
    // gives an empty bar, not a negative width.
    EXPECT_DOUBLE_EQ(categoryBarFraction(5, 0), 0.0);
    EXPECT_DOUBLE_EQ(categoryBarFraction(-5, 10), 0.0);
}

TEST_F(CashScreensTest, theSpendingPageStartsOnTheMonthAndSaysWhenThereIsNothingToCompare) {
    auto spending = screen<SpendingScreen>();
    EXPECT_EQ(spending->period(), SpendingPeriod::month);
    ASSERT_TRUE(spinUntil([&] { return labelWithText(spending->content(), ct::nothingToCompare()) != nullptr; }));
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashCategory food = category(CashDirection::expense, QStringLiteral("Ovqat"));
    entry(som, CashDirection::expense, 30000, std::nullopt, food.id);
    // One expense this month is enough for the summary to take the place of the "nothing to
    // compare" text.
    ASSERT_TRUE(spinUntil([&] { return spending->content()->findChild<SpendingSummary*>() != nullptr; }));
    EXPECT_FALSE(spending->content()->findChild<SpendingSummary*>()->isTappable());
    EXPECT_NE(labelWithText(spending->content(), ct::expensesByCategory()), nullptr);
    // The page is about spending, so the income section of the report is left out.
    EXPECT_EQ(labelWithText(spending->content(), ct::incomeByCategory()), nullptr);
    // Chip 0 is the week. The period changes with the click, while the text that explains it is
    // waited for.
    spending->periodChips()->chip(0)->click();
    EXPECT_EQ(spending->period(), SpendingPeriod::week);
    ASSERT_TRUE(spinUntil([&] { return labelWithText(spending->content(), ct::explainWeek()) != nullptr; }));
}

TEST_F(CashScreensTest, anOrdersPageShowsItsFiguresAndTheStatusMenuFollowsTheStatus) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashOrder job = order(QStringLiteral("Eshik"), 100000);
    entry(som, CashDirection::income, 40000, std::nullopt, std::nullopt, std::nullopt, job.id);
    entry(som, CashDirection::expense, 15000, std::nullopt, std::nullopt, std::nullopt, job.id);
    // Declared before the page, which is given its address: locals go in reverse order, so the bar
    // outlives the page.
    AppBar bar;
    CashOrderDetailScreen page(container(), job.id, &bar, m_host.get());
    // The header is null until the order has loaded, so it is tested first. The three rows are a
    // day header and the two entries.
    ASSERT_TRUE(spinUntil([&] { return page.header() && page.entriesModel()->rowCount() == 3; }));
    // Profit is what came in less what went out, 40000 - 15000 = 25000. What is still owed is the
    // agreed sum less the income, 100000 - 40000 = 60000; the expense does not touch it.
    EXPECT_EQ(page.header()->findChild<QLabel*>(QStringLiteral("orderProfit"))->text(), somText(25000));
    EXPECT_EQ(page.header()->findChild<QLabel*>(QStringLiteral("orderOutstanding"))->text(), Money::format(60000));
    EXPECT_EQ(page.header()->findChild<QLabel*>(QStringLiteral("orderAgreed"))->text(), Money::format(100000));
    EXPECT_EQ(page.header()->findChild<QLabel*>(QStringLiteral("dollarNote")), nullptr);
    EXPECT_TRUE(page.noEntriesLabel()->isHidden());

    EXPECT_EQ(CashOrderDetailScreen::menuStatuses(OrderStatus::open),
              (QList<OrderStatus>{OrderStatus::done, OrderStatus::cancelled}));
    // A cancelled order can be opened again but not marked as done straight away.
    EXPECT_EQ(CashOrderDetailScreen::menuStatuses(OrderStatus::cancelled),
              (QList<OrderStatus>{OrderStatus::open, OrderStatus::cancelled}));
    page.setStatus(OrderStatus::done);
    ASSERT_TRUE(spinUntil([&] {
        const auto* chip = page.header()->findChild<StatusChip*>(QStringLiteral("orderStatusChip"));
        return chip && chip->look().text == ct::statusDone();
    }));
    // Choosing the status it has writes the row again.
    page.setStatus(OrderStatus::done);
    // The version rises with each write: 1 when created, 2 when first done, 3 when done is chosen
    // again. The wait is needed because the chip looks the same before and after.
    EXPECT_TRUE(spinUntil([&] {
        return count(QStringLiteral("SELECT version FROM cash_orders WHERE id = '") + job.id + QStringLiteral("'")) == 3;
    }));
    // Changing the status leaves the order's entries as they were.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE deleted_at IS NULL")), 2);
}

// The page is built once; a language chosen while it is open reaches its
// buttons and its status menu, not only the figures drawn afresh.
TEST_F(CashScreensTest, anOrdersPageSpeaksTheLanguageChosenWhileItIsOpen) {
    const CashOrder job = order(QStringLiteral("Eshik"), 100000);
    AppBar bar;
    CashOrderDetailScreen page(container(), job.id, &bar, m_host.get());
    ASSERT_TRUE(spinUntil([&] { return page.header() != nullptr; }));
    // Two languages in turn, so at least one of them differs from the one the page was built with.
    // The expected texts come from the same functions and follow the language too.
    for (const L10nKind kind : {L10nKind::ru, L10nKind::uz}) {
        AppL10n::setActive(kind);
        EXPECT_EQ(page.incomeButton()->label(), ct::income());
        EXPECT_EQ(page.expenseButton()->label(), ct::expense());
        EXPECT_EQ(page.noEntriesLabel()->text(), ct::noOrderEntries());
        // The menu renews its entries when it is about to show. Sending the signal by hand does
        // that without opening a popup, which the test would then have to close.
        Q_EMIT page.statusMenu()->aboutToShow();
        QStringList entries;
        for (QAction* action : page.statusMenu()->actions()) entries << action->text();
        EXPECT_EQ(entries, (QStringList{ct::markDone(), ct::statusCancelled()}));
    }
}

TEST_F(CashScreensTest, aDollarOrderWithoutAnyRateShowsZeroAndItsDollars) {
    const CashOrder job = order(QStringLiteral("Mebel"), 50000, Currency::usd);
    AppBar bar;
    CashOrderDetailScreen page(container(), job.id, &bar, m_host.get());
    ASSERT_TRUE(spinUntil([&] { return page.header() != nullptr; }));
    // 500 dollars, and no entry that carries a rate: the so'm figure is an approximate 0, and the
    // dollar amount beside it tells what was agreed.
    EXPECT_EQ(page.header()->findChild<QLabel*>(QStringLiteral("orderAgreed"))->text(), QStringLiteral("≈ ") + Money::format(0));
    EXPECT_NE(labelWithText(page.header(), amountInCurrency(50000, Currency::usd)), nullptr);
    EXPECT_NE(page.header()->findChild<QLabel*>(QStringLiteral("dollarNote")), nullptr);
    EXPECT_FALSE(page.noEntriesLabel()->isHidden());
}

TEST_F(CashScreensTest, theOrdersListFiltersByStatusAndCancelledOnesShowUnderAllOnly) {
    order(QStringLiteral("open one"));
    const CashOrder cancelled = order(QStringLiteral("cancelled one"));
    awaitUi(dao()->setOrderStatus(cancelled.id, OrderStatus::cancelled));
    auto list = screen<CashOrdersScreen>();
    ASSERT_TRUE(spinUntil([&] { return list->model()->rowCount() == 2; }));
    EXPECT_EQ(list->model()->item(0).order.title, "open one");
    // A cancelled order does not count as done, so this list is empty.
    list->filterChips()->chip(2)->click();  // done
    ASSERT_TRUE(spinUntil([&] { return list->results()->showsEmpty(); }));
    list->filterChips()->chip(1)->click();  // open
    ASSERT_TRUE(spinUntil([&] { return list->model()->rowCount() == 1; }));
    // Back to all, where the cancelled order appears again beside the open one.
    list->filterChips()->chip(0)->click();
    EXPECT_TRUE(spinUntil([&] { return list->model()->rowCount() == 2; }));
}

}  // namespace
namespace {

// Counts the paints of a widget.
class HeaderPaintCounter : public QObject {
public:
    int paints = 0;
    // Returning false lets the event go on to the viewport, so counting the paints does not stop
    // the painting.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

// The list open over midnight: its "Today" is painted again as "Yesterday"
// when the day moves on, as the bills' tiles are, without opening the page
// again.
TEST_F(CashScreensTest, theListsDayHeadersFollowTheDayClockAtMidnight) {
    // Set in local time and then turned into UTC, because the day ends at local midnight; given in
    // UTC, the test would depend on the machine's time zone.
    m_clock.set(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 30)).toUTC());
    // check() makes the day clock take up the new time at once. It comes before the page is built,
    // so the list starts on 15 March.
    DayClock::instance().check();
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    entry(som, CashDirection::expense, 100, std::nullopt, std::nullopt, QStringLiteral("non"));
    auto cash = screen<CashScreen>();
    ASSERT_TRUE(spinUntil([&] { return entryTitles(cash->entriesModel()).size() == 1; }));
    QListView* list = cash->entries()->findChild<QListView*>();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(spinUntil([&] { return list->isVisible(); }));
    // Runs the paints still pending from opening the page before the counter is attached, or one
    // of them would pass for the repaint at midnight.
    QCoreApplication::processEvents();
    HeaderPaintCounter counter;
    // The paint events of a list's rows go to its viewport, so the filter sits there and not on
    // the list.
    list->viewport()->installEventFilter(&counter);

    m_clock.set(QDateTime(QDate(2024, 3, 16), QTime(0, 0, 30)).toUTC());
    DayClock::instance().check();
    EXPECT_TRUE(spinUntil([&] { return counter.paints > 0; }));
    list->viewport()->removeEventFilter(&counter);
    // The row still holds 15 March; the header's words are worked out from the current day, so a
    // repaint is all the list needs. The language is fixed to English, whatever the active one is.
    EXPECT_EQ(AppDate::dayHeader(cash->entriesModel()->item(0).day, L10nKind::en, QStringLiteral("en")),
              QStringLiteral("Yesterday"));
}

}  // namespace borvik::testing
