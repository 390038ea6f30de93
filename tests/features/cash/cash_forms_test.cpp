/*
 * Drives the cash book's sheets for an entry, a balance count, an order and a bill, over a host
 * widget and a real database. The entry, order and bill sheets return a future from show(): it
 * stays unfinished while a save is refused, yields the stored record once one succeeds, and yields
 * nothing when the sheet is dismissed. The balance sheet is followed through the overlay count and
 * SQL instead. Figures are typed in whole units and stored in hundredths, so 45000 typed is
 * 4500000 stored, and rates are kept the same way.
 */
#include "cash_ui_support.h"
#include "core/utils/clock.h"
#include "core/utils/money.h"
#include "features/cash/presentation/adjust_balance_sheet.h"
#include "features/cash/presentation/cash_entry_form_sheet.h"
#include "features/cash/presentation/cash_order_form_sheet.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "shared/widgets/date_picker.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/errors_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/validation_texts.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/enter_presses_button.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/screen_widgets.h"

#include <QApplication>
#include <functional>
#include <QCheckBox>
#include <QTest>

namespace borvik::testing {
namespace {

namespace ct = texts::cash;

class CashFormsTest : public CashUiFixture {
protected:
    // Hands the future back through result, because the return value is the form. It uses EXPECT,
    // since a gtest ASSERT cannot return from a function with a value; callers therefore check for
    // nullptr themselves. The wait needs visible wallet chips, so it suits only a shop that has a
    // wallet to offer.
    CashEntryFormSheet* openEntryForm(QFuture<std::optional<CashEntry>>& result, CashDirection direction,
                                      const CashEntryFormOptions& options = {}) {
        result = CashEntryFormSheet::show(m_host.get(), container(), direction, options);
        QCoreApplication::processEvents();
        auto* form = topOverlay<CashEntryFormSheet>();
        // The wallets and the hints arrive from the database.
        EXPECT_TRUE(spinUntil([&] { return form && form->hintsLoaded() && !form->walletChips()->isHidden(); }));
        return form;
    }
};

TEST_F(CashFormsTest, aNewEntryTakesTheLastWalletOfItsDirectionAndSavesWhatWasTyped) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount card = wallet(QStringLiteral("Karta"), Currency::uzs, 1);
    const CashCategory food = category(CashDirection::expense, QStringLiteral("Ovqat"));
    // The card has the last expense, while the so'm wallet is first in the list and has the newest
    // entry of all. Only a choice made by direction lands on the card.
    entry(card, CashDirection::expense, 100);
    entry(som, CashDirection::income, 100);

    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->walletInUse());
    EXPECT_EQ(form->walletInUse()->id, card.id);
    // isVisibleTo asks about the field's own state within the form, so the answer does not depend
    // on whether the form itself is on screen.
    EXPECT_FALSE(form->rateField()->isVisibleTo(form));
    EXPECT_FALSE(form->chosenCategory());  // nothing until the owner chooses

    QTest::keyClicks(form->amountField()->lineEdit(), QStringLiteral("45000"));
    form->noteField()->setText(QStringLiteral("  non  "));
    form->chooseCategory(food.id);
    form->save();
    const std::optional<CashEntry> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accountId, card.id);
    EXPECT_EQ(saved->amount, 4500000);
    EXPECT_EQ(saved->note, "non");
    EXPECT_EQ(saved->categoryId, food.id);
    EXPECT_EQ(saved->direction, CashDirection::expense);
    // A counterparty left blank is stored as absent, not as an empty string.
    EXPECT_FALSE(saved->counterparty);
    EXPECT_EQ(snackbarText(), ct::saved());
}

TEST_F(CashFormsTest, theFirstWalletServesWhenNoEntryOfTheDirectionExists) {
    wallet(QStringLiteral("Naqd"));
    wallet(QStringLiteral("Karta"), Currency::uzs, 1);
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::income);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->walletInUse()->name, "Naqd");
    EXPECT_EQ(form->walletChips()->selected(), 0);
}

TEST_F(CashFormsTest, aDollarEntryAsksForAUsableRateAndOffersTheLastOne) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    // A rate is stored in hundredths as well: 1265000 is 12 650 so'm for a dollar.
    entry(dollar, CashDirection::expense, 100, 1265000);
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->rateField()->isVisibleTo(form));
    // The last rate is read from the database and may arrive after the form is up, hence the wait
    // before anything is typed over it.
    EXPECT_TRUE(spinUntil([&] { return form->rateField()->value() == 1265000; }));

    form->amountField()->setText(QStringLiteral("10"));
    // The lowest rate taken is 1 000. This one reads as 99999, one tiyin below it, and "1 000"
    // further down reads as 100000 and is accepted.
    form->rateField()->setText(QStringLiteral("999,99"));
    form->save();
    QCoreApplication::processEvents();
    // An unfinished future is the sign that the form is still open and the save was refused.
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(form->rateField()->errorText(), ct::rateTooSmall());
    form->rateField()->setText(QStringLiteral("1 000"));
    form->save();
    const std::optional<CashEntry> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->amount, 1000);
    EXPECT_EQ(saved->rateToUzs, 100000);
}

TEST_F(CashFormsTest, anEditedDollarEntryWithoutARateMustBeGivenOne) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    // This entry has a rate that a new form would offer. The edited one has none, and the empty
    // field below shows that an old rate is not slipped into an existing record.
    entry(dollar, CashDirection::expense, 100, 1265000);
    const CashEntry rateless = entry(dollar, CashDirection::expense, 700);
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense, {.entry = rateless});
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->rateField()->text().isEmpty());  // no prefill when editing
    form->save();
    QCoreApplication::processEvents();
    // An empty rate has its own message, apart from the one for a rate that is too small.
    EXPECT_EQ(form->rateField()->errorText(), ct::enterRate());
    form->rateField()->setText(QStringLiteral("12 700"));
    form->save();
    const std::optional<CashEntry> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    // The same id shows that the edit changed the row instead of adding another.
    EXPECT_EQ(saved->id, rateless.id);
    EXPECT_EQ(saved->rateToUzs, 1270000);
}

TEST_F(CashFormsTest, anEntryInAnArchivedWalletKeepsItsWalletWhenEdited) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount old = wallet(QStringLiteral("Eski dollar"), Currency::usd, 1);
    const CashEntry kept = entry(old, CashDirection::expense, 700, 1265000);
    // Archived by SQL, after the entry was made in it. The so'm wallet stays active, so the form
    // has another wallet it could wrongly fall back on.
    awaitUi(m_db->customStatement(QStringLiteral("UPDATE cash_accounts SET is_archived = 1 WHERE id = ?1"), {old.id}));
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense, {.entry = kept});
    ASSERT_NE(form, nullptr);
    // The archived wallet is resolved from the entry, so it has to be waited for separately from
    // the chips.
    ASSERT_TRUE(spinUntil([&] { return form->walletInUse().has_value(); }));
    EXPECT_EQ(form->walletInUse()->id, old.id);
    EXPECT_TRUE(form->rateField()->isVisibleTo(form));  // still a dollar entry
    form->amountField()->setText(QStringLiteral("9"));
    form->save();
    const std::optional<CashEntry> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accountId, old.id);
    EXPECT_EQ(saved->amount, 900);
    EXPECT_EQ(saved->rateToUzs, 1265000);
    EXPECT_NE(saved->accountId, som.id);
}

// Keys alone, as the owner types: each way in ends with one more Enter in
// whatever holds the keyboard, and that Enter saves the entry.
TEST_F(CashFormsTest, enterSavesAfterAFailedSaveAndWithTheDetailsOpen) {
    QObject enterOwner;
    pressButtonsOnEnter(&enterOwner);
    // Without an active window QApplication::focusWidget() is null, and the two key helpers below
    // would have nowhere to send their keys.
    QApplication::setActiveWindow(m_host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    wallet(QStringLiteral("Naqd"));
    order(QStringLiteral("Eshik"));  // chips after the last field of the details
    const auto key = [](Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); };
    const auto type = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    // before runs with 5000 already typed in the amount, and must leave the keyboard where the
    // final Enter is to be pressed. counterparty is what the saved entry should then hold.
    struct Case {
        const char* how;
        std::function<void(CashEntryFormSheet*)> before;
        std::optional<QString> counterparty;
    };
    const Case cases[] = {
        {"Save pressed with Enter failed, then the date was put right",
         [&](CashEntryFormSheet* form) {
             form->setOccurredAt(QDateTime(Clock::today().addDays(3), QTime(10, 0)));
             form->saveButton()->setFocus(Qt::TabFocusReason);
             key(Qt::Key_Return);
             // The form must also be idle again, or the next Enter could meet a save still under
             // way. An ASSERT here leaves only the lambda, so the loop goes on and reports the
             // outcome itself.
             ASSERT_TRUE(spinUntil([&] { return !form->isBusy() && snackbarText() == ct::futureDay(); }));
             // Midnight of today is never later than now, so the corrected date is accepted at
             // whatever hour the test runs.
             form->setOccurredAt(QDateTime(Clock::today(), QTime(0, 0)));
         },
         std::nullopt},
        {"the details opened with the mouse while typing the note",
         [&](CashEntryFormSheet* form) {
             // Enter in the amount moves on to the note instead of saving, which is why the next
             // keys land there.
             key(Qt::Key_Return);
             type(QStringLiteral("non"));
             QTest::mouseClick(form->detailsHeader(), Qt::LeftButton);
             ASSERT_TRUE(form->detailsOpen());
         },
         std::nullopt},
        {"the last field of the open details",
         [&](CashEntryFormSheet* form) {
             QTest::mouseClick(form->detailsHeader(), Qt::LeftButton);
             QLineEdit* counterparty = form->counterpartyField()->lineEdit();
             // Clicked once it is laid out where the owner sees it.
             ASSERT_TRUE(spinUntil([&] { return counterparty->isVisible() && counterparty->height() > 20; }));
             QTest::mouseClick(counterparty, Qt::LeftButton);
             type(QStringLiteral("Ali"));
         },
         QStringLiteral("Ali")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        QFuture<std::optional<CashEntry>> result;
        CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense);
        ASSERT_NE(form, nullptr);
        // The keys go to whatever has the focus, so typing has to wait until the amount holds it.
        ASSERT_TRUE(spinUntil([&] { return form->amountField()->lineEdit()->hasFocus(); }));
        type(QStringLiteral("5000"));
        c.before(form);
        key(Qt::Key_Return);
        // On a failure the sheet is dismissed by hand, so that the next case does not open its
        // form on top of this one.
        if (!spinUntil([&] { return result.isFinished(); })) {
            ADD_FAILURE() << "Enter did not save";
            OverlayRoute::of(form)->dismiss();
            continue;
        }
        ASSERT_TRUE(result.result().has_value());
        EXPECT_EQ(result.result()->amount, 500000);
        EXPECT_EQ(result.result()->counterparty, c.counterparty);
    }
}

TEST_F(CashFormsTest, theOtherCategoryWantsANoteAndTheWarningFollowsTheTyping) {
    wallet(QStringLiteral("Naqd"));
    const CashCategory other = category(CashDirection::expense, QStringLiteral("Boshqa"), QStringLiteral("more_horiz"));
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense);
    ASSERT_NE(form, nullptr);
    form->amountField()->setText(QStringLiteral("5 000"));
    form->chooseCategory(other.id);
    // The warning appears as soon as the category is chosen, before any save; the error on the
    // note comes only with the save.
    EXPECT_TRUE(form->otherWarning()->isVisibleTo(form));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(form->noteField()->errorText(), ct::otherNeedsNote());
    // Typed key by key, because the warning has to go away while the owner types and not at the
    // next save.
    QTest::keyClicks(form->noteField()->lineEdit(), QStringLiteral("gaz"));
    EXPECT_FALSE(form->otherWarning()->isVisibleTo(form));
    form->save();
    EXPECT_EQ(awaitUi(result)->note, "gaz");
}

TEST_F(CashFormsTest, withoutWalletsTheFormSaysSoAndCannotSave) {
    // The shop's only wallet was deleted: it had wallets, so none is seeded.
    const CashAccount gone = wallet(QStringLiteral("Eski"));
    awaitUi(m_db->customStatement(QStringLiteral("UPDATE cash_accounts SET deleted_at = 1 WHERE id = ?1"), {gone.id}));
    // Opened directly: openEntryForm waits for the wallet chips to show, and here there are none.
    QFuture<std::optional<CashEntry>> result = CashEntryFormSheet::show(m_host.get(), container(), CashDirection::income);
    QCoreApplication::processEvents();
    auto* form = topOverlay<CashEntryFormSheet>();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(spinUntil([&] { return form->hintsLoaded(); }));
    EXPECT_TRUE(form->noWalletsLabel()->isVisibleTo(form));
    EXPECT_FALSE(form->saveButton()->isEnabled());
    form->amountField()->setText(QStringLiteral("5"));
    // save() is called past the disabled button, so the refusal must come from the form itself and
    // not only from the button's state.
    form->save();
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries")), 0);
}

TEST_F(CashFormsTest, anEntryFromAnOrderBelongsToItAndAClosedOrderStaysLinkedWithoutAChip) {
    wallet(QStringLiteral("Naqd"));
    const CashOrder job = order(QStringLiteral("Eshik"));
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::income, {.orderId = job.id});
    ASSERT_NE(form, nullptr);
    // A new entry starts with its details closed even though the order is already chosen. An edit
    // of a linked entry opens them, as checked further down.
    EXPECT_FALSE(form->detailsOpen());
    EXPECT_EQ(form->chosenOrder(), job.id);
    // With a single order in the list its chip is at index 1, so index 0 is not an order.
    ASSERT_TRUE(spinUntil([&] { return form->orderChips()->selected() == 1; }));
    form->amountField()->setText(QStringLiteral("100"));
    form->save();
    const CashEntry linked = *awaitUi(result);
    EXPECT_EQ(linked.orderId, job.id);

    // Done now: the picker no longer lists it, yet an edit keeps the link.
    tick();
    awaitUi(dao()->setOrderStatus(job.id, OrderStatus::done));
    // The first future has finished, so the variable can be reused; openEntryForm puts the new
    // form's future in it.
    CashEntryFormSheet* edit = openEntryForm(result, CashDirection::income, {.entry = linked});
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->detailsOpen());
    // With its only order done the picker has nothing to list and hides. The link then has to
    // survive from the entry itself, not from a selected chip.
    ASSERT_TRUE(spinUntil([&] { return edit->orderPicker()->isHidden(); }));
    edit->amountField()->setText(QStringLiteral("200"));
    edit->save();
    const CashEntry kept = *awaitUi(result);
    EXPECT_EQ(kept.orderId, job.id);
    EXPECT_EQ(kept.amount, 20000);
}

TEST_F(CashFormsTest, anEntryFromASomOrderStartsInASomWalletAndAForeignOneShowsItsSom) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd, 1);
    // The last income went to the dollar wallet, at 12 650.
    entry(dollar, CashDirection::income, 100, 1265000);
    const CashOrder job = order(QStringLiteral("Eshik"));
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::income, {.orderId = job.id});
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(spinUntil([&] { return form->walletInUse() && form->walletInUse()->id == som.id; }));
    EXPECT_FALSE(form->rateField()->isVisibleTo(form));

    // The owner picks the dollar wallet: the so'm it counts as shows before Save.
    form->chooseWallet(dollar.id);
    form->amountField()->setText(QStringLiteral("100"));
    // Changing the wallet brings its last rate in without a new form. 100 dollars at 12 650 make 1
    // 265 000 so'm, which is the 126500000 tiyin in the label.
    ASSERT_TRUE(spinUntil([&] { return form->rateField()->value() == 1265000; }));
    EXPECT_TRUE(form->convertedLabel()->isVisibleTo(form));
    EXPECT_EQ(form->convertedLabel()->text(), ct::convertedFigure().arg(Money::format(126500000)));
    // Going back to so'm, the amount is taken as so'm again, and the rate filled in for the dollar
    // wallet plays no part in the saved sum.
    form->chooseWallet(som.id);
    form->amountField()->setText(QStringLiteral("1 500 000"));
    form->save();
    const std::optional<CashEntry> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->accountId, som.id);
    EXPECT_EQ(saved->amount, 150000000);
}

TEST_F(CashFormsTest, theLastRateOfferedIsTheNewestEvenInTheSameSession) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    entry(dollar, CashDirection::expense, 100, 1265000);
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(spinUntil([&] { return form->rateField()->value() == 1265000; }));
    form->amountField()->setText(QStringLiteral("10"));
    form->rateField()->setText(QStringLiteral("12 800"));
    form->save();
    ASSERT_TRUE(awaitUi(result));
    // The form is opened a second time in the same container, so a rate remembered from the first
    // opening would show 12 650 instead of the 12 800 just saved.
    form = openEntryForm(result, CashDirection::expense);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(spinUntil([&] { return form->rateField()->value() == 1280000; })) << form->rateField()->text().toStdString();
}

TEST_F(CashFormsTest, aRecentNoteChipFillsTheNoteAndItsCategory) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashCategory food = category(CashDirection::expense, QStringLiteral("Ovqat"));
    entry(som, CashDirection::expense, 100, std::nullopt, food.id, QStringLiteral("non"));
    QFuture<std::optional<CashEntry>> result;
    CashEntryFormSheet* form = openEntryForm(result, CashDirection::expense);
    ASSERT_NE(form, nullptr);
    // Needs no wait of its own: openEntryForm returns only after the hints are loaded.
    ASSERT_EQ(form->hintChips().size(), 1);
    form->hintChips()[0]->click();
    EXPECT_EQ(form->noteField()->text(), "non");
    EXPECT_EQ(form->chosenCategory(), food.id);
}

TEST_F(CashFormsTest, adjustingASomWalletWritesTheDifferenceItShowedAndSaysSo) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    // The wallet starts at 1 500 000. The cases share it and must run in this order: the first
    // takes it down to 1 450 000 with an outgoing 50 000, the second finds it equal, and the third
    // brings it up to 1 470 000 with an incoming 20 000.
    entry(som, CashDirection::income, 150000000);
    // `shown` is what the sheet was given to show; `refusals` how many Saves
    // meet a balance that is not that one before one goes through.
    const struct {
        qint64 shown;
        QString typed;
        int refusals;
        qint64 entries;  // after the save
        QString prefill;
    } cases[] = {
        {150000000, QStringLiteral("1 450 000"), 0, 2, Money::format(150000000)},
        {145000000, QStringLiteral("1 450 000"), 0, 2, Money::format(145000000)},  // equal: nothing written
        // A stale zero against a balance that is 1 450 000: the new
        // difference is told, the sheet shows the balance of now, and the
        // second Save books what it told.
        {0, QStringLiteral("1 470 000"), 1, 3, QString()},
    };
    for (const auto& c : cases) {
        // For a so'm wallet the balance and its value in so'm are the same figure, so c.shown is
        // given for both.
        const AccountBalance balance{som, c.shown, c.shown};
        auto* sheet = openOverlay<AdjustBalanceSheet>([&] { AdjustBalanceSheet::show(m_host.get(), container(), balance); });
        ASSERT_NE(sheet, nullptr);
        // A shown balance of zero leaves the field empty, so the owner does not have to delete a 0
        // before typing.
        EXPECT_EQ(sheet->actualField()->text(), c.prefill) << c.shown;
        // A so'm wallet's sheet has no rate field at all, so code that handles both kinds of
        // wallet must check for null.
        EXPECT_EQ(sheet->rateField(), nullptr);
        sheet->actualField()->setText(c.typed);
        for (int refusal = 0; refusal < c.refusals; ++refusal) {
            sheet->save();
            // The difference told is counted from the balance of now: 1 470 000 - 1 450 000 = 20
            // 000, not the 1 470 000 that the stale zero would give.
            ASSERT_TRUE(spinUntil([&] { return snackbarText().contains(Money::format(2000000)); })) << c.shown;
            EXPECT_EQ(overlayCount(), 1);
            EXPECT_TRUE(sheet->currentLabel()->text().contains(Money::format(145000000)));
        }
        sheet->save();
        ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; })) << c.shown;
        // The same message is shown when the count matched and nothing was written, so the number
        // of rows below is what tells the cases apart.
        EXPECT_EQ(snackbarText(), ct::balanceAdjusted());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries")), c.entries) << c.shown;
    }
    // count() returns the one number a query yields, so it can read an amount too, as long as a
    // single row matches. The note in the second query keeps the opening income out.
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM cash_entries WHERE direction = 'out'")), 5000000);
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM cash_entries WHERE note = 'Qoldiq tuzatish' AND direction = 'in'")),
              2000000);

    // A balance below zero is said before Save.
    auto* sheet = openOverlay<AdjustBalanceSheet>(
        [&] { AdjustBalanceSheet::show(m_host.get(), container(), AccountBalance{som, 147000000, 147000000}); });
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->negativeWarning()->isHidden());
    sheet->actualField()->setText(QStringLiteral("-10 000"));
    EXPECT_FALSE(sheet->negativeWarning()->isHidden());
    EXPECT_EQ(sheet->negativeWarning()->text(), ct::negativeActual());
}

TEST_F(CashFormsTest, adjustingADollarWalletKeepsTheRateGivenOrNone) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    for (const QString& rate : {QString(), QStringLiteral("12 650")}) {
        // The second round starts from the 100 dollars that the first one booked. A shown balance
        // that did not match the database would be refused on the first save.
        const qint64 shown = rate.isEmpty() ? 0 : 10000;
        auto* sheet = openOverlay<AdjustBalanceSheet>(
            [&] { AdjustBalanceSheet::show(m_host.get(), container(), AccountBalance{dollar, shown, 0}); });
        ASSERT_NE(sheet, nullptr);
        ASSERT_NE(sheet->rateField(), nullptr);
        // 100 dollars, then 200: each time a difference of 100.
        sheet->actualField()->setText(rate.isEmpty() ? QStringLiteral("100") : QStringLiteral("200"));
        sheet->rateField()->setText(rate);
        sheet->save();
        ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
    }
    // An empty rate is allowed for a count, unlike for a dollar entry, and is kept as NULL rather
    // than as zero or a guessed rate.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE rate_to_uzs IS NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE rate_to_uzs = 1265000")), 1);
}

// "Actually have" 350,000 was booked as 350 so'm and a count's rate 12,850
// kept as 12,85: both are told the form expected as they are typed, and
// nothing is booked until the figure is written as an amount.
TEST_F(CashFormsTest, aCountTypedWithACommaBeforeThousandsIsRefusedNotReadSmaller) {
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    auto* sheet = openOverlay<AdjustBalanceSheet>(
        [&] { AdjustBalanceSheet::show(m_host.get(), container(), AccountBalance{dollar, 0, 0}); });
    ASSERT_NE(sheet, nullptr);
    sheet->actualField()->lineEdit()->clear();
    // Real key strokes, since the message has to appear while typing. Both errors are checked
    // before save() is called for the first time.
    QTest::keyClicks(sheet->actualField()->lineEdit(), QStringLiteral("350,000"));
    QTest::keyClicks(sheet->rateField()->lineEdit(), QStringLiteral("12,850"));
    EXPECT_EQ(sheet->actualField()->errorText(), texts::shared::writeAmountLike());
    EXPECT_EQ(sheet->rateField()->errorText(), texts::shared::writeAmountLike());
    sheet->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(overlayCount(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries")), 0);

    sheet->actualField()->setText(QStringLiteral("350 000"));
    // 12,85 is a well-formed amount, twelve so'm and 85 tiyin, so it passes the reading and fails
    // on the lowest rate instead, with another message.
    sheet->rateField()->setText(QStringLiteral("12,85"));
    sheet->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->rateField()->errorText(), ct::rateTooSmall());
    sheet->rateField()->setText(QStringLiteral("12 850"));
    sheet->save();
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
    // counted keeps the figure the owner typed, 350 000 as 35000000, beside the entry itself.
    EXPECT_EQ(count(QStringLiteral("SELECT counted FROM cash_entries")), 35000000);
    EXPECT_EQ(count(QStringLiteral("SELECT rate_to_uzs FROM cash_entries")), 1285000);
}

// Every money field on the cash book's sheets as they open (a count's
// "Actually have" and rate, an entry's amount and rate, a bill's amount, an
// order's agreed amount) reads a figure the one way: a comma before three
// digits, two marks or a pasted exponent is refused with the form expected,
// never read as a smaller amount; blanks group thousands and a comma marks
// the tiyin.
TEST_F(CashFormsTest, everyMoneyFieldOfTheCashSheetsReadsAFigureTheOneWay) {
    // In dollars on purpose: a count of a so'm wallet has no rate field, and the walk below would
    // find one field fewer.
    const CashAccount dollar = wallet(QStringLiteral("Dollar"), Currency::usd);
    entry(dollar, CashDirection::expense, 100, 1285000);
    QFuture<std::optional<CashEntry>> entryResult;
    // Each function opens one sheet and returns it as a plain widget. The sheets are not closed in
    // between, so they pile up and the next one is found on top. The entry's future lives outside
    // the list because its lambda only refers to it.
    const std::function<QWidget*()> sheets[] = {
        [&]() -> QWidget* {
            return openOverlay<AdjustBalanceSheet>(
                [&] { AdjustBalanceSheet::show(m_host.get(), container(), AccountBalance{dollar, -100, -128500}); });
        },
        [&]() -> QWidget* { return openEntryForm(entryResult, CashDirection::expense); },
        [&]() -> QWidget* {
            return openOverlay<ScheduledPaymentFormSheet>([&] { ScheduledPaymentFormSheet::show(m_host.get(), container()); });
        },
        [&]() -> QWidget* {
            return openOverlay<CashOrderFormSheet>([&] { CashOrderFormSheet::show(m_host.get(), container()); });
        },
    };
    const QString refused = texts::shared::writeAmountLike();
    int walked = 0;
    for (const auto& open : sheets) {
        QWidget* sheet = open();
        ASSERT_NE(sheet, nullptr);
        // Searches the whole sheet, nested widgets included, so a money field added to one of
        // these sheets is tested too and then has to be counted in the total at the end.
        for (MoneyField* field : sheet->findChildren<MoneyField*>()) {
            SCOPED_TRACE(sheet->objectName().toStdString() + "." + field->objectName().toStdString());
            ++walked;
            for (const char* typed : {"350,000", "1,234,567.89", "150,000", "12,850"}) {
                field->setText(QString::fromLatin1(typed));
                EXPECT_FALSE(field->validate()) << typed;
                EXPECT_EQ(field->errorText(), refused) << typed;
                // No value at all, so that a caller which skips the error text still cannot get a
                // smaller amount out of the field.
                EXPECT_EQ(field->value(), std::nullopt) << typed;
            }
            field->setText(QStringLiteral("1 234 567,89"));
            // The result is ignored, because a field may still object to the size of the figure.
            // What matters is that it is read in full and not refused for its form.
            field->validate();
            EXPECT_EQ(field->value(), std::optional<qint64>(123'456'789));
            EXPECT_NE(field->errorText(), refused);
            field->setText(QString());
            // insert() goes in as a paste does, through the line edit's own input check, whereas
            // setText would replace the text outright. The pasted text is dropped whole, so the 12
            // before the letter does not stay behind.
            field->lineEdit()->insert(QStringLiteral("12e5"));
            EXPECT_EQ(field->text(), QString());
            EXPECT_EQ(field->errorText(), refused);
        }
    }
    // "Actually have" and the rate; the amount and the rate; a bill's amount;
    // an order's agreed amount.
    EXPECT_EQ(walked, 6);
}

TEST_F(CashFormsTest, anOrderNeedsAName) {
    QFuture<std::optional<CashOrder>> result = CashOrderFormSheet::show(m_host.get(), container());
    QCoreApplication::processEvents();
    auto* form = topOverlay<CashOrderFormSheet>();
    ASSERT_NE(form, nullptr);
    // Blanks alone count as no name, since the title is trimmed before it is checked as well as
    // before it is stored.
    form->titleField()->setText(QStringLiteral("   "));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->titleField()->errorText(), texts::validation::required());
    form->titleField()->setText(QStringLiteral("  Eshik "));
    form->agreedField()->setText(QStringLiteral("250"));
    // The second chip is the dollar, so 250 is stored as 25000 cents.
    form->currencyChips()->chip(1)->click();
    form->save();
    const CashOrder saved = *awaitUi(result);
    EXPECT_EQ(saved.title, "Eshik");
    EXPECT_EQ(saved.agreedAmount, 25000);
    EXPECT_EQ(saved.currency, Currency::usd);
    // The start date was not touched in the form: it defaults to today, which the test clock holds
    // at 15 March 2024.
    EXPECT_EQ(saved.startedAt, QDate(2024, 3, 15));
    EXPECT_FALSE(saved.dueDate);
    EXPECT_EQ(saved.status, OrderStatus::open);
}

TEST_F(CashFormsTest, anAgreedAmountThatIsNoAmountIsRefusedAndTheStoredPriceStays) {
    tick();
    const CashOrder job = awaitUi(dao()->createOrder(
        {.title = QStringLiteral("Eshik"), .agreedAmount = 100000000, .startedAt = QDate(2024, 3, 1)}));
    QFuture<std::optional<CashOrder>> result = CashOrderFormSheet::show(m_host.get(), container(), job);
    QCoreApplication::processEvents();
    auto* form = topOverlay<CashOrderFormSheet>();
    ASSERT_NE(form, nullptr);
    // Dots between the thousands are refused, not stripped and not read as a decimal mark. The
    // stored price is then read back from the database to show that the refused save wrote
    // nothing.
    form->agreedField()->setText(QStringLiteral("1.000.000"));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->agreedField()->errorText(), texts::shared::writeAmountLike());
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(awaitUi(dao()->findOrder(job.id))->agreedAmount, 100000000);
    form->agreedField()->setText(QStringLiteral("1 500 000"));
    form->save();
    EXPECT_EQ(awaitUi(result)->agreedAmount, 150000000);
}

TEST_F(CashFormsTest, editingAnOrderClearsItsDueDateAndWhomButKeepsItsStatus) {
    tick();
    CashOrder job = awaitUi(dao()->createOrder({.title = QStringLiteral("Eshik"),
                                                .counterparty = QStringLiteral("Ali"),
                                                .agreedAmount = 100000,
                                                .startedAt = QDate(2024, 3, 1),
                                                .dueDate = QDate(2024, 4, 1)}));
    // The form is not given a status to choose, so the one the order already has must pass through
    // the save. A form that built a new order would reopen it.
    job = awaitUi(dao()->setOrderStatus(job.id, OrderStatus::done));
    QFuture<std::optional<CashOrder>> result = CashOrderFormSheet::show(m_host.get(), container(), job);
    QCoreApplication::processEvents();
    auto* form = topOverlay<CashOrderFormSheet>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->agreedField()->text(), Money::format(100000));
    EXPECT_FALSE(form->dueTile()->clearButton()->isHidden());
    // Clearing has to reach the database as a missing date. An update that took an absent field to
    // mean "leave as it was" would bring 1 April back.
    form->dueTile()->clearButton()->click();
    EXPECT_EQ(form->dueTile()->value(), ct::noDueDate());
    form->counterpartyField()->setText(QString());
    form->save();
    const CashOrder saved = *awaitUi(result);
    EXPECT_FALSE(saved.dueDate);
    EXPECT_FALSE(saved.counterparty);
    EXPECT_EQ(saved.status, OrderStatus::done);
}

// Enter in the name goes on to the amount, past the presets between them: a
// second Enter there would have pressed a preset and replaced the typed name.
TEST_F(CashFormsTest, enterInABillsNameGoesOnToItsAmountAndKeepsTheName) {
    QFuture<std::optional<ScheduledPayment>> result = ScheduledPaymentFormSheet::show(m_host.get(), container());
    QCoreApplication::processEvents();
    auto* form = topOverlay<ScheduledPaymentFormSheet>();
    ASSERT_NE(form, nullptr);
    m_host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    QLineEdit* name = form->nameField()->lineEdit();
    // The focus is set by hand, so the test does not depend on which field the sheet focuses when
    // it opens.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Ijara"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The focus sits on the line edit inside the money field, hence the check for an ancestor and
    // not for the field itself.
    EXPECT_TRUE(form->amountField()->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->metaObject()->className();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form->nameField()->text(), QStringLiteral("Ijara"));
}

TEST_F(CashFormsTest, aNewBillRemindsTwoAndOneDayBeforeAndKeepsTheOrderOfChoosing) {
    QFuture<std::optional<ScheduledPayment>> result = ScheduledPaymentFormSheet::show(m_host.get(), container());
    QCoreApplication::processEvents();
    auto* form = topOverlay<ScheduledPaymentFormSheet>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->remindDays(), (QList<int>{2, 1}));
    // The due date starts a week ahead: 15 March plus seven days. The dash below stands for no
    // time chosen.
    EXPECT_EQ(form->dueTile()->value(), QStringLiteral("22.03.2024"));
    EXPECT_EQ(form->timeTile()->value(), QStringLiteral("—"));
    EXPECT_FALSE(form->repeatSwitch()->isChecked());

    // The "Gas" preset names the bill in the language shown and repeats it monthly.
    form->presetChips()[1]->click();
    EXPECT_EQ(form->nameField()->text(), ct::presetGas());
    EXPECT_TRUE(form->repeatSwitch()->isChecked());

    form->dayChips()[3]->click();  // today (0)
    form->dayChips()[0]->click();  // 3 days
    // A day chosen later goes to the end of the list. Sorting it would give 3, 2, 1, 0, and the
    // same order is expected again in the saved bill.
    EXPECT_EQ(form->remindDays(), (QList<int>{2, 1, 0, 3}));
    // The second hour chip is three hours before, as the saved list shows. Hours cannot be counted
    // back from a bill without a time, so the note stays until one is set.
    form->hourChips()[1]->click();
    EXPECT_EQ(form->reminderNote()->text(), ct::noTimeNote());
    form->setDueTime(QTime(18, 30));
    EXPECT_TRUE(form->reminderNote()->isHidden());

    // Zero reads well as an amount but is no amount for a bill, so it is refused like an
    // unreadable one.
    form->amountField()->setText(QStringLiteral("0"));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.isFinished());
    form->amountField()->setText(QStringLiteral("120 000"));
    form->save();
    const ScheduledPayment saved = *awaitUi(result);
    EXPECT_EQ(saved.title, ct::presetGas());
    EXPECT_EQ(saved.remindDaysBefore, (QList<int>{2, 1, 0, 3}));
    EXPECT_EQ(saved.remindHoursBefore, QList<int>{3});
    // The time is kept as text in hours and minutes, the form in which the next test also writes
    // it.
    EXPECT_EQ(saved.dueTime, "18:30");
    EXPECT_EQ(saved.repeatRule, RepeatRule::monthly);
    EXPECT_EQ(saved.amount, 12000000);
}

TEST_F(CashFormsTest, editingABillAndClearingItsTimeStoresNoTimeAndKeepsTheRest) {
    ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 20));
    tick();
    // The bill is given its time by an update, since the fixture's helper takes only a title and a
    // date here. copyWith changes the fields named and keeps the rest.
    rent = awaitUi(dao()->updateScheduled(rent.copyWith({.dueTime = QStringLiteral("08:15")})));
    QFuture<std::optional<ScheduledPayment>> result = ScheduledPaymentFormSheet::show(m_host.get(), container(), rent);
    QCoreApplication::processEvents();
    auto* form = topOverlay<ScheduledPaymentFormSheet>();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->timeTile()->value(), "08:15");
    form->timeTile()->clearButton()->click();
    for (QPushButton* chip : form->dayChips()) {
        // A click toggles a chip, so only the checked ones are clicked; clicking all of them would
        // switch the others on.
        if (chip->isChecked()) chip->click();
    }
    EXPECT_EQ(form->reminderNote()->text(), ct::dontRemind());
    form->save();
    const ScheduledPayment saved = *awaitUi(result);
    EXPECT_FALSE(saved.dueTime);
    EXPECT_TRUE(saved.remindDaysBefore.isEmpty());
    EXPECT_EQ(saved.title, "Ijara");
    // Asks the database for NULL, because an empty string in the column would be a time that
    // cannot be read, not a missing one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_scheduled WHERE due_time IS NULL")), 1);
}

TEST_F(CashFormsTest, anAmountThatDoesNotReadIsRefusedAndTheStoredOneStays) {
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 20));
    QFuture<std::optional<ScheduledPayment>> result = ScheduledPaymentFormSheet::show(m_host.get(), container(), rent);
    QCoreApplication::processEvents();
    auto* form = topOverlay<ScheduledPaymentFormSheet>();
    ASSERT_NE(form, nullptr);
    // Each slip is paired with the message expected: an empty field asks for an amount, while text
    // that cannot be read gets the form it should have. The same sheet serves all three, so each
    // refusal must leave it usable.
    const std::pair<QString, QString> slips[] = {{QStringLiteral("12,3,4"), texts::shared::writeAmountLike()},
                                                 {QString(), texts::shared::enterAmount()},
                                                 {QStringLiteral("abc"), texts::shared::writeAmountLike()}};
    for (const auto& [typed, told] : slips) {
        form->amountField()->setText(typed);
        form->save();
        QCoreApplication::processEvents();
        EXPECT_FALSE(result.isFinished()) << typed.toStdString();
        EXPECT_EQ(form->amountField()->errorText(), told) << typed.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM cash_scheduled")), 500000);
    // The version would rise with an update even if the amount stayed the same, so 1 shows that no
    // write took place at all.
    EXPECT_EQ(count(QStringLiteral("SELECT version FROM cash_scheduled")), 1);
}

// A pull from another device deleted the row while its form was open: the
// save says so, in the user's language, and the form stays with its input.
TEST_F(CashFormsTest, anEditOfARowAPullDeletedSaysNotFoundAndKeepsTheForm) {
    const CashAccount som = wallet(QStringLiteral("Naqd"));
    const CashEntry lunch = entry(som, CashDirection::expense, 500000);
    const CashOrder job = order(QStringLiteral("Eshik"), 100000);
    const ScheduledPayment rent = bill(QStringLiteral("Ijara"), QDate(2024, 3, 20));
    // Imitates a row arriving from another device: deleted, with a higher version and already
    // marked as synced. The table name is put into the text because SQL parameters can stand for
    // values but not for names.
    const auto deleteByPull = [this](const char* table) {
        awaitUi(m_db->customStatement(
            QStringLiteral("UPDATE %1 SET deleted_at = 1, version = version + 1, is_synced = 1")
                .arg(QLatin1String(table)),
            {}, {QString::fromLatin1(table)}));
    };
    // One check for three unrelated sheet types, hence the auto parameter. A QFuture of void made
    // from the typed one shares its state, so isFinished() still speaks for the real result.
    const auto saveAndExpectNotFound = [this](auto* form, const QFuture<void>& result, const char* what) {
        // The message is the same for all three sheets. One left over from the sheet before would
        // satisfy the wait below before this save had answered.
        if (AppSnackbar* earlier = AppSnackbar::visibleOn(m_host.get())) earlier->dismiss();
        form->save();
        EXPECT_TRUE(spinUntil([&] { return snackbarText() == texts::errors::recordNotFound(); }))
            << what << ": " << snackbarText().toStdString();
        EXPECT_FALSE(result.isFinished()) << what;
        EXPECT_TRUE(form->isVisible()) << what;
    };

    QFuture<std::optional<CashEntry>> edited;
    CashEntryFormSheet* entryForm = openEntryForm(edited, CashDirection::expense, {.entry = lunch});
    ASSERT_NE(entryForm, nullptr);
    // Deleted only after the form is open, so the form still holds a record that the database no
    // longer offers.
    deleteByPull("cash_entries");
    entryForm->amountField()->setText(QStringLiteral("7 000"));
    saveAndExpectNotFound(entryForm, QFuture<void>(edited), "entry");
    EXPECT_EQ(entryForm->amountField()->text(), "7 000");
    // A form left busy after the refusal could not be saved again.
    EXPECT_FALSE(entryForm->isBusy());
    // Escape closes the sheet without a record, so the future that stayed open through the refusal
    // now finishes with nothing.
    QTest::keyClick(entryForm, Qt::Key_Escape);
    EXPECT_FALSE(awaitUi(edited));

    QFuture<std::optional<CashOrder>> editedOrder = CashOrderFormSheet::show(m_host.get(), container(), job);
    QCoreApplication::processEvents();
    auto* orderForm = topOverlay<CashOrderFormSheet>();
    ASSERT_NE(orderForm, nullptr);
    deleteByPull("cash_orders");
    saveAndExpectNotFound(orderForm, QFuture<void>(editedOrder), "order");
    QTest::keyClick(orderForm, Qt::Key_Escape);
    EXPECT_FALSE(awaitUi(editedOrder));

    QFuture<std::optional<ScheduledPayment>> editedBill =
        ScheduledPaymentFormSheet::show(m_host.get(), container(), rent);
    QCoreApplication::processEvents();
    auto* billForm = topOverlay<ScheduledPaymentFormSheet>();
    ASSERT_NE(billForm, nullptr);
    deleteByPull("cash_scheduled");
    saveAndExpectNotFound(billForm, QFuture<void>(editedBill), "bill");
    // The refused 7 000 would be 700000 in the table. Deleted rows are counted as well, so this
    // also rules out an update of the deleted entry.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM cash_entries WHERE amount = 700000")), 0);
}

}  // namespace
}  // namespace borvik::testing
