/*
 * Checks the rules, sheets and screens for plans, special days, books and borrowings, first as
 * plain functions and then as widgets over a database. The rule tests pass in a fixed clock and
 * language, so their expected texts are exact. The widget tests seed rows through the DAO or by
 * SQL, open a sheet or screen on the fixture's container, act on it, and then read both the widget
 * and the tables. Writes and provider updates arrive asynchronously, so a result is waited for
 * with spinUntil or awaitUi before it is checked. Amounts are whole hundredths throughout: 45 000
 * is stored as 4500000.
 */
#include "features/ledger/ledger_extensions.h"
#include "../cash/cash_ui_support.h"
#include "features/cash/presentation/cash_orders_screen.h"
#include "features/cash/presentation/scheduled_payments.h"
#include "features/ledger/presentation/debts_screen.h"
#include "features/personal/personal_providers.h"
#include "features/personal/personal_rules.h"
#include "features/personal/presentation/borrowings.h"
#include "features/personal/presentation/personal_item_form_sheet.h"
#include "features/personal/presentation/personal_items_screen.h"
#include "features/photos/photos_providers.h"
#include "features/photos/presentation/item_photo_widgets.h"
#include "features/reminders/reminder_sources.h"
#include "features/root/root_providers.h"
#include "core/errors/error_presentation.h"
#include "data/local/settings_store.h"
#include "l10n/texts/photos_texts.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/shared_texts.h"
#include "l10n/texts/validation_texts.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/screen_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QListView>
#include <QPointer>
#include <QScrollBar>

namespace borvik::testing {
namespace {

namespace pt = texts::personal;

TEST(PersonalRules, priceAndRepaymentChecks) {
    const L10nKind en = L10nKind::en;
    // A price is optional, so blank and zero both pass here, whereas a repayment or a borrowing
    // refuses them.
    EXPECT_FALSE(personalPriceError(QStringLiteral("   "), en));
    EXPECT_FALSE(personalPriceError(QStringLiteral("0"), en));
    // Text that cannot be read gets the hint on how to write an amount; a negative number gets the
    // plain request for one.
    EXPECT_EQ(personalPriceError(QStringLiteral("45 ming"), en), "Write 350 000 or 350000,50");
    EXPECT_EQ(personalPriceError(QStringLiteral("-5"), en), "Enter an amount");
    // Blank text is no price at all, which is kept apart from a price of zero.
    EXPECT_EQ(personalPriceOf(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(personalPriceOf(QStringLiteral("45 000")), 4500000);

    // What is left is 35000, that is 350,00. So 350,01 reads as 35001 and is one hundredth too
    // much, while 350 matches it exactly and passes. 150,000 is refused as unreadable, not taken
    // for 150 thousand: the comma starts the decimals, and three of them do not fit.
    const struct {
        const char* text;
        // No value means the text must be accepted.
        std::optional<const char*> error;
    } cases[] = {{"350,01", "Can't be more than what's left"},
                 {"0", "Amount must be greater than zero"},
                 {"", "Enter an amount"},
                 {"abc", "Write 350 000 or 350000,50"},
                 {"150,000", "Write 350 000 or 350000,50"},
                 {"350", std::nullopt},
                 {"0,01", std::nullopt}};
    for (const auto& c : cases) {
        const std::optional<QString> error = repaymentError(QString::fromUtf8(c.text), 35000, en);
        // Comparing the optional with a string also fails when no error came back, so a missing
        // refusal is caught as well as a wrong one.
        if (c.error) EXPECT_EQ(error, QString::fromUtf8(*c.error)) << c.text;
        else EXPECT_FALSE(error) << c.text;
    }
}

// The id doubles as the title, so a row can be recognised by either.
PersonalItem planOn(const QString& id, std::optional<QDate> date) {
    PersonalItem item;
    item.id = id;
    item.kind = QStringLiteral("plan");
    item.title = id;
    item.status = QStringLiteral("todo");
    item.date = date;
    return item;
}

TEST(PersonalRules, tabOrderAndLines) {
    // With the clock at 1 March 2025, the plan of 1 February is overdue and the one of 1 May is
    // not.
    const QDateTime now(QDate(2025, 3, 1), QTime(10, 0));
    // Given in an order that differs from the expected one, so the result shows sorting: the
    // earliest date first and the undated plan last.
    const QList<PersonalItem> plans = {planOn("undated", std::nullopt), planOn("late", QDate(2025, 5, 1)),
                                       planOn("early", QDate(2025, 2, 1))};
    const QList<PersonalItem> rows = personalTabItems(PersonalKind::plan, QStringLiteral("todo"), plans, now);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].id, "early");
    EXPECT_TRUE(personalItemLine(rows[0], now, L10nKind::en, QStringLiteral("en")).endsWith(QStringLiteral("overdue")));
    EXPECT_EQ(rows[2].id, "undated");

    // The same past date as the overdue plan: only the status differs, so it is the status that
    // takes the word away.
    PersonalItem done = planOn("done", QDate(2025, 2, 1));
    done.status = QStringLiteral("done");
    EXPECT_FALSE(personalItemLine(done, now, L10nKind::en, QStringLiteral("en")).contains(QStringLiteral("overdue")));

    // In 2025 the day fell on 28 February, the day before the clock's date, so the next one is 28
    // February 2026. That is 364 days from 1 March 2025, and 2026 - 2024 gives the age of 2.
    PersonalItem birthday = planOn("b", QDate(2024, 2, 29));
    birthday.kind = QStringLiteral("event");
    birthday.status = QStringLiteral("birthday");
    birthday.repeatYearly = true;
    // A copy of the birthday that does not repeat. Its only day, 1 January 2025, is behind the
    // clock, so it has no next day to count towards.
    PersonalItem passed = birthday;
    passed.id = QStringLiteral("passed");
    passed.repeatYearly = false;
    passed.date = QDate(2025, 1, 1);
    // 29 February on 28 February in 2026; the passed one-time day has no line.
    const QList<PersonalItem> events =
        personalTabItems(PersonalKind::event, QStringLiteral("birthday"), {passed, birthday}, now);
    // The passed day is still listed, but after the one to come, although it was handed in first.
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].id, "b");
    EXPECT_EQ(personalItemLine(events[0], now, L10nKind::en, QStringLiteral("en")),
              QStringLiteral("28.02.2026 · in 364 days · turns 2"));
    EXPECT_TRUE(personalItemLine(events[1], now, L10nKind::en, QStringLiteral("en")).isEmpty());

    // With no date and an amount of 0 there is nothing to say: a zero price is not printed as one.
    PersonalItem book = planOn("book", std::nullopt);
    book.kind = QStringLiteral("book");
    book.status = QStringLiteral("read");
    book.amount = 0;
    EXPECT_TRUE(personalItemLine(book, now, L10nKind::en, QStringLiteral("en")).isEmpty());
    // Both dated books are copies of the first, so they differ from it only in date and amount.
    PersonalItem lastYear = book;
    lastYear.date = QDate(2024, 6, 1);
    lastYear.amount = 9900;
    PersonalItem thisYear = book;
    thisYear.date = QDate(2025, 2, 10);
    thisYear.amount = 4500;
    // An undated book counts toward this year's spending, but a book read on
    // no known day was not read this year.
    const BookSpending spending = bookSpending({book, lastYear, thisYear}, now);
    // The 9900 of June 2024 is outside the clock's year and the undated book adds 0, which leaves
    // the 4500 of February 2025.
    EXPECT_EQ(spending.spent, 4500);
    EXPECT_EQ(spending.read, 1);
}

TEST(PersonalRules, aBorrowingsAmountIsNotBelowWhatWasRepaid) {
    // The limit is what was repaid, 100000050 or 1 000 000,50, and it is inclusive: 1 000 000,49
    // is one hundredth short and refused, while 1 000 000,50 passes. With nothing repaid, zero and
    // blank are still refused, each in its own words.
    const struct {
        const char* text;
        qint64 repaid;
        std::optional<const char*> error;
    } cases[] = {{"500 000", 100000050, "Can't be less than what's been repaid"},
                 {"1 000 000,49", 100000050, "Can't be less than what's been repaid"},
                 {"1 000 000,50", 100000050, std::nullopt},
                 {"2 000 000", 100000050, std::nullopt},
                 {"0", 0, "Amount must be greater than zero"},
                 {"", 0, "Enter an amount"},
                 {"1", 0, std::nullopt}};
    for (const auto& c : cases) {
        const std::optional<QString> error = borrowingAmountError(QString::fromUtf8(c.text), c.repaid, L10nKind::en);
        if (c.error) EXPECT_EQ(error, QString::fromUtf8(*c.error)) << c.text;
        else EXPECT_FALSE(error) << c.text;
    }
    // 1 reads as 100 hundredths, below the 500 repaid. The language passed in picks the words,
    // here Uzbek.
    EXPECT_EQ(borrowingAmountError(QStringLiteral("1"), 500, L10nKind::uz), QStringLiteral("Qaytarilgandan kam bo'lmasin"));
}

// Adds to the cash fixture the means to seed items and borrowings. They go through the same DAO as
// the sheets' own writes, so the rows carry the ids and versions the DAO gives them.
class PersonalUiTest : public CashUiFixture {
protected:
    std::shared_ptr<PersonalDao> dao() { return container().read(personalDaoProvider); }
    PersonalItem item(PersonalKind kind, const QString& title, std::optional<qint64> amount = std::nullopt,
                      std::optional<QDate> date = std::nullopt) {
        tick();
        return awaitUi(dao()->createItem(
            {.amount = amount, .date = date, .kind = kind, .status = PersonalStatus::initial(kind), .title = title}));
    }
    // The amount is in hundredths. The borrowed day is fixed at 1 March 2024, so the repayments
    // the tests add from 2 March on come after it.
    Borrowing borrowing(qint64 amount, const QString& lender = QStringLiteral("Aziz")) {
        tick();
        return awaitUi(dao()->createBorrowing({.amount = amount, .borrowedDate = QDate(2024, 3, 1), .lenderName = lender}));
    }
};

// A price that does not read as an amount stops the save: the stored price
// is not quietly removed.
TEST_F(PersonalUiTest, anUnreadablePriceIsRefusedAndTheStoredPriceStays) {
    const PersonalItem book = item(PersonalKind::book, QStringLiteral("Kitob"), 4500000);
    // The last argument is the item to edit; without it the sheet makes a new one. The empty
    // argument before it is the day to start from, which an existing item does not need.
    auto* form = openOverlay<PersonalItemFormSheet>(
        [&] { PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::book, std::nullopt, book); });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->priceField()->value(), 4500000);
    form->priceField()->lineEdit()->setText(QStringLiteral("45 ming"));
    form->save();
    // Handles what save() may have queued, so that the checks below do not run ahead of it.
    QCoreApplication::processEvents();
    EXPECT_EQ(form->priceField()->errorText(), texts::shared::writeAmountLike());
    EXPECT_FALSE(form->isBusy());
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM personal_items")), 4500000);
    // An update raises the version, so a version still at 1 shows the row was not written at all,
    // not merely written with the same price.
    EXPECT_EQ(count(QStringLiteral("SELECT version FROM personal_items")), 1);

    // A blank price removes it, as the user asked.
    form->priceField()->lineEdit()->setText(QStringLiteral("  "));
    form->save();
    // The version tells that the second save has landed; the amount alone could not be waited for
    // as a number, since it becomes NULL.
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("SELECT version FROM personal_items")) == 2; }));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM personal_items WHERE amount IS NULL")), 1);
}

TEST_F(PersonalUiTest, aNewSpecialDayNeedsADateAndStartsAsAYearlyBirthday) {
    QFuture<std::optional<PersonalItem>> result;
    // The sheet's future is kept: it finishes with the saved item, which is how the end of the
    // save is seen below.
    auto* form = openOverlay<PersonalItemFormSheet>(
        [&] { result = PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::event); });
    ASSERT_NE(form, nullptr);
    // The first chip is the birthday, and with it comes the yearly switch already on.
    EXPECT_EQ(form->statusChips()->selected(), 0);
    ASSERT_NE(form->yearlySwitch(), nullptr);
    EXPECT_TRUE(form->yearlySwitch()->isChecked());
    form->titleField()->setText(QStringLiteral("Onam"));
    form->save();
    QCoreApplication::processEvents();
    // The missing date is told in a snackbar, while a bad title or price is marked at its own
    // field. The sheet stays open, so the same form goes on being used.
    EXPECT_EQ(snackbarText(), pt::pickDate());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM personal_items")), 0);

    // Chip 0 is already the chosen one here. Choosing it again must still turn the switch on, so
    // the rule hangs on the choice and not on a change of status.
    form->yearlySwitch()->setChecked(false);
    form->chooseStatus(0);  // "birthday" turns the switch back on
    EXPECT_TRUE(form->yearlySwitch()->isChecked());
    form->setDate(QDate(1960, 5, 10));
    form->save();
    const std::optional<PersonalItem> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, "birthday");
    EXPECT_TRUE(saved->repeatYearly);
    EXPECT_EQ(saved->date, QDate(1960, 5, 10));
}

// A new special day's sheet is titled by the kind of day chosen.
TEST_F(PersonalUiTest, aNewSpecialDaysSheetIsTitledByTheKindOfDayChosen) {
    auto* form = openOverlay<PersonalItemFormSheet>(
        [&] { PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::event); });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->sheetTitle(), pt::statusBirthday());
    // Goes to the second kind and back, so the title is seen to follow the chips both ways and not
    // just to be set once.
    form->chooseStatus(1);
    EXPECT_EQ(form->sheetTitle(), pt::statusImportant());
    form->chooseStatus(0);
    EXPECT_EQ(form->sheetTitle(), pt::statusBirthday());
}

// A title or an author longer than the table takes is refused at its field,
// with the field's limit, before anything is written.
TEST_F(PersonalUiTest, anOverlongTitleOrAuthorIsRefusedAtItsFieldWithItsLimit) {
    auto* form = openOverlay<PersonalItemFormSheet>(
        [&] { PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::book); });
    ASSERT_NE(form, nullptr);
    // The message has a place for the number, filled here with the 200 characters that both fields
    // allow.
    const QString limit = texts::validation::tooLong().arg(200);
    form->titleField()->setText(QString(201, QLatin1Char('k')));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->titleField()->errorText(), limit);
    // The refusal belongs to the field alone; a snackbar would say it twice.
    EXPECT_TRUE(snackbarText().isEmpty());
    // 202 characters as typed but 200 once the blanks at the end are cut, so the title must pass.
    // The length is measured on the trimmed text, and the stored length checked at the end is 200.
    form->titleField()->setText(QString(200, QLatin1Char('k')) + QStringLiteral("  "));
    form->authorField()->setText(QString(300, QLatin1Char('a')));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->titleField()->errorText().isEmpty());
    // The title's earlier error is gone and the author now carries one: each save judges the
    // fields afresh.
    EXPECT_EQ(form->authorField()->errorText(), limit);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM personal_items")), 0);
    // Exactly 200 is still allowed, so this save is the first to write a row.
    form->authorField()->setText(QString(200, QLatin1Char('a')));
    form->save();
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("SELECT COUNT(*) FROM personal_items")) == 1; }));
    EXPECT_EQ(count(QStringLiteral("SELECT LENGTH(title) FROM personal_items")), 200);
}

// Adds picture files and the picking of them. A photo is not a column of the item: it is kept in
// the settings store under a key made from the item's id, so the tests look for it there.
class PersonalPhotoTest : public PersonalUiTest {
protected:
    // Made anew for each test and removed with its files when the fixture goes.
    QTemporaryDir dir;
    // No value means that no photo is stored for the item. A stored one comes back as the base64
    // text of a PNG.
    std::optional<QString> storedPhoto(const QString& itemId) {
        return awaitUi(container().read(settingsStoreProvider)->read(QStringLiteral("pref_photo_") + itemId));
    }
    // The size is part of the name, so pictures of different sizes do not overwrite each other
    // within a test.
    QString pictureFile(int width, int height) {
        const QString path = dir.filePath(QStringLiteral("p%1x%2.png").arg(width).arg(height));
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        image.save(path);
        return path;
    }
    // Taps the block's circle and answers the picture dialog with `path`, or
    // cancels it when there is none.
    void pickInto(ItemPhotoBlock* block, const std::optional<QString>& path) {
        // pick() may not have the dialog up by the time it returns, so the dialog is looked for by
        // its object name until it is there.
        QFileDialog* dialog = nullptr;
        block->pick();
        spinUntil([&] { return (dialog = m_host->findChild<QFileDialog*>(QStringLiteral("photoDialog"))) != nullptr; });
        // A fatal check only leaves the function it stands in and needs it to return nothing,
        // which is why this helper is void and its callers check the outcome themselves.
        ASSERT_NE(dialog, nullptr);
        if (path) {
            // Sends the dialog's own signal for a chosen file, so no real file list has to be
            // worked through.
            Q_EMIT dialog->fileSelected(*path);
            dialog->close();
        } else {
            dialog->reject();
        }
        QCoreApplication::processEvents();
        // The dialog must be gone before returning. Otherwise the next pick in the same test could
        // find this one by its name and answer it instead.
        spinUntil([&] { return !m_host->findChild<QFileDialog*>(QStringLiteral("photoDialog")); });
    }
};

// The keys typed after a photo is picked go to the form, not nowhere.
TEST_F(PersonalPhotoTest, afterAPhotoIsPickedTheKeyboardIsBackInTheForm) {
    auto* form = openOverlay<PersonalItemFormSheet>(
        [&] { PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::event); });
    ASSERT_NE(form, nullptr);
    // Qt gives the keyboard only to a widget in the active window, so without this the wait for
    // the title's focus could run out.
    m_host->activateWindow();
    QWidget* title = form->titleField()->lineEdit();
    title->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == title; }));
    // The picture dialog takes the keyboard from the title. The two waits after it are separate
    // because the photo's arrival and the return of the focus need not come together.
    pickInto(form->photoBlock(), pictureFile(100, 50));
    ASSERT_TRUE(spinUntil([&] { return form->photoBlock()->pending().has_value(); }));
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == title; }));
    // Typed into whatever has the focus, not into the title directly, so the text proves where the
    // keys really go.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Onam"));
    EXPECT_EQ(form->titleField()->text(), QStringLiteral("Onam"));
}

// A new special day's photo waits for Save and is stored under the new id,
// 240 pixels wide; an existing day's photo is replaced and removed at once;
// a cancelled pick and a file that is no picture change nothing and say so.
TEST_F(PersonalPhotoTest, aSpecialDaysPhotoIsStoredWithItAndChangedAtOnce) {
    QFuture<std::optional<PersonalItem>> result;
    auto* form = openOverlay<PersonalItemFormSheet>(
        [&] { result = PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::event); });
    ASSERT_NE(form, nullptr);
    ASSERT_NE(form->photoBlock(), nullptr);
    // isHidden() asks about the button itself; isVisible() would also depend on the sheet around
    // it being shown.
    EXPECT_TRUE(form->photoBlock()->removeButton()->isHidden());
    pickInto(form->photoBlock(), pictureFile(100, 50));
    // The picture is read after the dialog closes. For a new item it is then held as pending,
    // since there is no id yet to store it under.
    ASSERT_TRUE(spinUntil([&] { return form->photoBlock()->pending().has_value(); }));
    EXPECT_TRUE(form->photoBlock()->circle()->showsPhoto());
    EXPECT_FALSE(form->photoBlock()->removeButton()->isHidden());
    form->titleField()->setText(QStringLiteral("Onam"));
    form->setDate(QDate(1960, 5, 10));
    form->save();
    const std::optional<PersonalItem> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    // The sheet's future may finish before the photo is written, so the store is waited for on its
    // own.
    ASSERT_TRUE(spinUntil([&] { return storedPhoto(saved->id).has_value(); }));
    const QImage stored = QImage::fromData(QByteArray::fromBase64(storedPhoto(saved->id)->toLatin1()), "PNG");
    // The 100 by 50 picture is scaled up by 2.4 to a width of 240, and its height keeps the
    // proportion: 50 becomes 120.
    EXPECT_EQ(stored.size(), QSize(240, 120));

    // Opened again on the saved item. With an id to store under, the block now writes each change
    // at once and the form is never saved in the steps below.
    form = openOverlay<PersonalItemFormSheet>([&] {
        PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::event, std::nullopt, *saved);
    });
    ASSERT_NE(form, nullptr);
    ItemPhotoBlock* block = form->photoBlock();
    ASSERT_TRUE(spinUntil([&] { return block->circle()->showsPhoto(); }));

    // Named as a PNG but holding plain text, so it is the content that must be judged and not the
    // ending.
    QFile notAPicture(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(notAPicture.open(QIODevice::WriteOnly));
    notAPicture.write("these are notes, not a picture");
    notAPicture.close();
    // Kept as the measure for the next steps: a refused file must leave it as it is, and a good
    // one must replace it.
    const std::optional<QString> before = storedPhoto(saved->id);
    pickInto(block, notAPicture.fileName());
    EXPECT_TRUE(spinUntil([&] { return snackbarText() == texts::photos::notAPicture(); })) << snackbarText().toStdString();
    EXPECT_EQ(storedPhoto(saved->id), before);

    // A larger picture is brought down to the same width: 480 by 480 becomes 240 by 240.
    pickInto(block, pictureFile(480, 480));
    ASSERT_TRUE(spinUntil([&] { return storedPhoto(saved->id) != before; }));
    EXPECT_EQ(QImage::fromData(QByteArray::fromBase64(storedPhoto(saved->id)->toLatin1()), "PNG").size(),
              QSize(240, 240));

    block->removePhoto();
    // The stored photo and the circle are updated apart, so both are waited for before the button
    // is checked.
    ASSERT_TRUE(spinUntil([&] { return !storedPhoto(saved->id) && !block->circle()->showsPhoto(); }));
    EXPECT_TRUE(block->removeButton()->isHidden());

    // Cancelled while no photo is stored: the snackbar tells of it and the store stays empty.
    pickInto(block, std::nullopt);
    EXPECT_TRUE(spinUntil([&] { return snackbarText() == texts::photos::couldNotOpen(); })) << snackbarText().toStdString();
    EXPECT_FALSE(storedPhoto(saved->id));
}

// The item commits before its photo is stored. When the photo cannot be
// stored the save is still the success that closes the sheet, the photo's
// failure is told apart, and pressing Save again makes no second item.
TEST_F(PersonalPhotoTest, aRefusedPhotoLeavesTheSavedItemAloneAndSaysSoApart) {
    // The settings table refuses every item photo, as a full disk would; the
    // item's own write is untouched. One connection, so TEMP reaches it.
    awaitUi(m_db->read([](Connection& c) {
        // A photo is stored as a row of sync_meta whose key starts with pref_photo_. The trigger
        // stops just those inserts, so other settings and the personal_items table go on working.
        c.exec(QStringLiteral("CREATE TEMP TRIGGER refuse_item_photos BEFORE INSERT ON sync_meta "
                              "WHEN NEW.key LIKE 'pref_photo_%' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    }));
    QFuture<std::optional<PersonalItem>> result;
    // Guarded pointers, for the sheet and its button: a successful save closes the sheet, and both
    // may be deleted while the test still holds them.
    QPointer<PersonalItemFormSheet> form = openOverlay<PersonalItemFormSheet>(
        [&] { result = PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::event); });
    ASSERT_NE(form, nullptr);
    pickInto(form->photoBlock(), pictureFile(100, 50));
    ASSERT_TRUE(spinUntil([&] { return form->photoBlock()->pending().has_value(); }));
    form->titleField()->setText(QStringLiteral("Onam"));
    form->setDate(QDate(1960, 5, 10));
    QPointer<AppButton> saveButton = form->findChild<AppButton*>(QStringLiteral("saveButton"));
    ASSERT_NE(saveButton, nullptr);

    saveButton->click();
    // Said as what it is: the item saved, its photo not.
    const QString refused = texts::personal::savedWithoutPhoto().arg(
        ErrorPresentation::describeError(std::runtime_error("refused"), AppL10n::of().kind()));
    ASSERT_TRUE(spinUntil([&] { return snackbarText() == refused; })) << snackbarText().toStdString();
    // Whoever reads the error presses Save again, while the sheet is there.
    if (saveButton) saveButton->click();
    // Either the sheet is gone or it has stopped working; in both cases no second write is still
    // on its way when the rows are counted.
    EXPECT_TRUE(spinUntil([&] { return !form || !form->isBusy(); }));

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM personal_items WHERE title = 'Onam'")), 1);
    // The future finishing with an item is what counts as success for whoever opened the sheet,
    // even though the photo was refused.
    ASSERT_TRUE(spinUntil([&] { return result.isFinished(); })) << "the save was reported as failed";
    const std::optional<PersonalItem> saved = result.result();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(storedPhoto(saved->id));
}

TEST_F(PersonalUiTest, aCalendarDayFillsTheDateAndAPlanIsNeverYearly) {
    QFuture<std::optional<PersonalItem>> result;
    // Opened as from a calendar, with a day and no item: the day is only a first value for a new
    // plan.
    auto* form = openOverlay<PersonalItemFormSheet>([&] {
        result = PersonalItemFormSheet::show(m_host.get(), container(), PersonalKind::plan, QDate(2024, 4, 2));
    });
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->date(), QDate(2024, 4, 2));
    // For a plan the switch is not made at all, so code that handles this form has to allow for a
    // null one.
    EXPECT_EQ(form->yearlySwitch(), nullptr);
    form->titleField()->setText(QStringLiteral(" Reja "));
    form->save();
    const std::optional<PersonalItem> saved = awaitUi(result);
    ASSERT_TRUE(saved);
    // The blanks around the typed title are cut before it is stored.
    EXPECT_EQ(saved->title, "Reja");
    EXPECT_EQ(saved->status, "todo");
    EXPECT_FALSE(saved->repeatYearly);
}

TEST_F(PersonalUiTest, thePlanCheckBoxWritesTheStatusAlone) {
    const PersonalItem plan = item(PersonalKind::plan, QStringLiteral("Reja"));
    PersonalItemsScreen screen(container(), PersonalKind::plan);
    screen.resize(600, 600);
    screen.show();
    // The list is filled from the database after the screen is shown, so row 0 exists only once
    // this wait is over.
    ASSERT_TRUE(spinUntil([&] { return screen.model()->rowCount() == 1; }));
    EXPECT_EQ(screen.tabs()->chip(0)->text(), pt::statusTodo() + QStringLiteral(" (1)"));
    // A title synced from another device meanwhile survives the flip.
    awaitUi(m_db->transaction([id = plan.id](Connection& c) {
        c.execute(QStringLiteral("UPDATE personal_items SET title = 'Yangi nom' WHERE id = ?1"), {id});
    }));
    screen.activateRow(0, true);
    // The count on the second chip shows that the plan has reached the done tab, so the title is
    // read after the write and not before it.
    ASSERT_TRUE(spinUntil([&] { return screen.tabs()->chip(1)->text() == pt::statusDone() + QStringLiteral(" (1)"); }));
    EXPECT_EQ(awaitUi(m_db->read([](Connection& c) {
                  return c.scalar(QStringLiteral("SELECT title FROM personal_items"))->toText();
              })),
              QStringLiteral("Yangi nom"));
}

// Two parts, the second of them exactly what is left; what is left is
// checked again at the write.
TEST_F(PersonalUiTest, aBorrowingRepaidInTwoPartsCloses) {
    // 100000 hundredths, shown as 1 000.
    const Borrowing b = borrowing(100000);
    auto* sheet = openOverlay<BorrowingDetailSheet>([&] { BorrowingDetailSheet::show(m_host.get(), container(), b.id); });
    ASSERT_NE(sheet, nullptr);
    // The sheet opens before its borrowing is loaded; until then there is nothing to repay.
    ASSERT_TRUE(spinUntil([&] { return sheet->canRepay(); }));
    EXPECT_EQ(sheet->leftText(), QStringLiteral("1 000"));

    auto* dialog = openOverlay<RepayDialog>([&] { sheet->repay(); });
    ASSERT_NE(dialog, nullptr);
    // The dialog starts with all that is left, so repaying in full needs no typing.
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("1 000"));
    // One hundredth more than what is left. The dialog refuses it and stays open, and the same
    // dialog then takes the 400.
    dialog->amountField()->lineEdit()->setText(QStringLiteral("1 000,01"));
    dialog->accept();
    EXPECT_EQ(dialog->amountField()->errorText(), pt::notAboveLeft());
    dialog->amountField()->lineEdit()->setText(QStringLiteral("400"));
    dialog->accept();
    // What is left and the list of repayments are read apart: wait for both.
    ASSERT_TRUE(spinUntil([&] { return sheet->leftText() == QStringLiteral("600") && sheet->repaymentCount() == 1; }));

    dialog = openOverlay<RepayDialog>([&] { sheet->repay(); });
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->amountField()->text(), QStringLiteral("600"));
    // Accepted as offered: 600 is exactly what is left, and the limit includes it.
    dialog->accept();
    ASSERT_TRUE(spinUntil([&] { return sheet->leftText() == QStringLiteral("0") && sheet->repaymentCount() == 2; }));
    EXPECT_FALSE(sheet->canRepay());
    // 40000 and 60000 make up the 100000 borrowed.
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(amount) FROM borrowing_repayments")), 100000);
}

// 1 000 000,50 repaid: the borrowing may not be edited down to 500 000,
// neither at the form nor at the write (another device's repayment may come
// in after the form opened).
TEST_F(PersonalUiTest, aBorrowingIsNotEditedBelowWhatWasRepaid) {
    const Borrowing b = borrowing(200000000);
    tick();
    awaitUi(dao()->addRepayment(100000050, b.id, QDate(2024, 3, 2)));
    // Read again because b was made before the repayment, and the form needs the repaid sum to
    // check against.
    const std::optional<Borrowing> stored = awaitUi(dao()->findBorrowing(b.id));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->repaid, 100000050);

    QPointer<BorrowingFormSheet> form =
        openOverlay<BorrowingFormSheet>([&] { BorrowingFormSheet::show(m_host.get(), container(), *stored); });
    ASSERT_NE(form, nullptr);
    form->amountField()->lineEdit()->setText(QStringLiteral("500 000"));
    // 500 000 is 50000000, below the 100000050 repaid, so the form itself must stop here without
    // becoming busy.
    form->save();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->amountField()->errorText(), pt::notBelowRepaid());
    EXPECT_FALSE(form->isBusy());
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM borrowings")), 200000000);

    // The same amount sent straight to the DAO, past the form's check. This stands for a form
    // whose repaid sum has gone stale.
    Borrowing lower = *stored;
    lower.amount = 50000000;
    try {
        // awaitUi passes on the exception the write ended with. Coming back without one means the
        // write went through, hence the failure on the next line.
        awaitUi(dao()->updateBorrowing(lower, *stored));
        ADD_FAILURE() << "an amount below what was repaid was written";
    } catch (const ValidationException& e) {
        // The write's refusal is told in the same words as the form's, so the user reads one
        // message whichever check catches it.
        EXPECT_EQ(ErrorPresentation::describeError(e, AppL10n::of().kind()), pt::notBelowRepaid());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT amount FROM borrowings")), 200000000);

    // Exactly what was repaid closes it.
    form->amountField()->lineEdit()->setText(QStringLiteral("1 000 000,50"));
    // The form is still open from its refusal. 1 000 000,50 equals the repaid sum, and the limit
    // includes it.
    form->save();
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("SELECT amount FROM borrowings")) == 100000050; }));
}

// A repay-by day before the borrowed day, a phone that is no phone and a name
// longer than the table takes are each refused with their own words, and
// nothing is written.
TEST_F(PersonalUiTest, theBorrowingFormRefusesAnEarlyRepayByABadPhoneAndAnOverlongName) {
    QPointer<BorrowingFormSheet> form =
        openOverlay<BorrowingFormSheet>([&] { BorrowingFormSheet::show(m_host.get(), container()); });
    ASSERT_NE(form, nullptr);
    form->nameField()->setText(QStringLiteral("Aziz"));
    form->amountField()->lineEdit()->setText(QStringLiteral("1 000"));
    form->setBorrowedDate(QDate(2024, 3, 10));
    form->setDueDate(QDate(2024, 3, 5));
    form->save();
    QCoreApplication::processEvents();
    // The day is no text field of its own, so its refusal is told in a snackbar, unlike the
    // phone's and the name's below.
    EXPECT_EQ(snackbarText(), pt::dueBeforeBorrowed());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM borrowings")), 0);
    ASSERT_TRUE(form);  // still open with what was typed

    form->setDueDate(QDate(2024, 3, 10));  // the same day is allowed
    form->phoneField()->setText(QStringLiteral("abc"));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->phoneField()->errorText(), texts::validation::phoneInvalid());
    ASSERT_TRUE(form);  // still open with what was typed
    // 28 characters, over the 20 a phone may have. Being made of digits and blanks, it gets the
    // words for the length and not those for a bad phone.
    form->phoneField()->setText(QStringLiteral("+998 90 123 45 67 ") + QString(10, QLatin1Char('1')));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->phoneField()->errorText(), texts::validation::tooLong().arg(20));
    ASSERT_TRUE(form);  // still open with what was typed
    form->phoneField()->setText(QStringLiteral("+998 90 123 45 67"));
    form->nameField()->setText(QString(300, QLatin1Char('n')));
    form->save();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->nameField()->errorText(), texts::validation::tooLong().arg(200));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM borrowings")), 0);

    // The write refuses the early day too.
    EXPECT_THROW(awaitUi(dao()->createBorrowing({.amount = 100,
                                                 .borrowedDate = QDate(2024, 3, 10),
                                                 .dueDate = QDate(2024, 3, 9),
                                                 .lenderName = QStringLiteral("Aziz")})),
                 ValidationException);

    // Exactly at the limit of 200. The days, the amount and the phone are still those typed
    // before, so this save goes through.
    form->nameField()->setText(QString(200, QLatin1Char('n')));
    form->save();
    ASSERT_TRUE(spinUntil([&] { return count(QStringLiteral("SELECT COUNT(*) FROM borrowings")) == 1; }));
    // The phone is stored with its blanks as typed, and a repay-by day equal to the borrowed day
    // is kept.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM borrowings WHERE lender_phone = '+998 90 123 45 67' "
                                   "AND due_date = '2024-03-10'")), 1);
}

// The bin of the deleted repayment goes with the rebuilt sheet: the sheet
// keeps the keyboard, so Esc still closes it.
TEST_F(PersonalUiTest, afterARepaymentIsDeletedEscStillClosesTheSheet) {
    const Borrowing b = borrowing(100000);
    tick();
    awaitUi(dao()->addRepayment(40000, b.id, QDate(2024, 3, 2)));
    QFuture<std::optional<bool>> closed;
    auto* sheet = openOverlay<BorrowingDetailSheet>(
        [&] { closed = BorrowingDetailSheet::show(m_host.get(), container(), b.id); });
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->repaymentCount() == 1; }));
    m_host->activateWindow();
    auto* bin = sheet->findChild<QWidget*>(QStringLiteral("removeRepayment"));
    ASSERT_NE(bin, nullptr);
    // Puts the keyboard on the very widget that the deletion will destroy. With the focus
    // elsewhere the loss would not show.
    bin->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == bin; }));
    // The lambda takes its own copy of the DAO and the id, so it does not lean on the test's
    // locals while it runs on the database.
    const QString repaymentId =
        awaitUi(m_db->read([d = *dao(), id = b.id](Connection& c) { return d.repayments(c, id).first().id; }));
    // Asks first: nothing is deleted until the dialog's button is pressed.
    sheet->removeRepayment(repaymentId);
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
    topOverlay<ConfirmDialog>()->confirmButton()->click();
    // Waits for the dialog to go as well, because while it is up it may hold the keyboard itself.
    ASSERT_TRUE(spinUntil([&] { return sheet->repaymentCount() == 0 && topOverlay<ConfirmDialog>() == nullptr; }));
    ASSERT_TRUE(spinUntil([&] {
        const QWidget* focused = QApplication::focusWidget();
        // The sheet itself or anything inside it will do, since a key the child does not use
        // travels up to the sheet.
        return focused && (focused == sheet || sheet->isAncestorOf(focused));
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing")
        << " has the keyboard";
    // Sent to the widget that has the focus, as a real key would be; the sheet's future finishes
    // once it has closed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return closed.isFinished(); }));
}

TEST_F(PersonalUiTest, theRemindersReadTheRealBorrowingsAndDatedItems) {
    borrowing(100000);
    item(PersonalKind::event, QStringLiteral("Onam"), std::nullopt, QDate(1960, 5, 10));
    // Has no date, so it must stay out of the dated items, which are expected to hold the special
    // day alone.
    item(PersonalKind::book, QStringLiteral("Sanasiz"));
    const auto borrowings = container().read(borrowingsProvider);
    const auto dated = container().read(datedItemsProvider);
    ASSERT_TRUE(spinUntil([&] {
        // While a provider is still loading it has no value; the empty list stands in, so the wait
        // simply goes on.
        return borrowings->state().valueOr({}).size() == 1 && dated->state().valueOr({}).size() == 1;
    }));
    EXPECT_EQ(borrowings->state().value()->first().lenderName, "Aziz");
    EXPECT_EQ(dated->state().value()->first().title, "Onam");
}

TEST_F(PersonalUiTest, theDebtsScreensTakenSideListsTheBorrowings) {
    borrowing(100000, QStringLiteral("Aziz"));
    borrowing(50000, QStringLiteral("Bobur"));
    DebtsScreen screen(container());
    screen.resize(800, 700);
    screen.show();
    ASSERT_NE(screen.sidePicker(), nullptr);
    EXPECT_EQ(screen.sidePicker()->selected(), 0);
    // The side is shared state, not the screen's own: setting the provider is enough to move an
    // open screen to the borrowings.
    container().read(debtSideProvider)->setState(DebtSide::taken);
    BorrowingsBody* body = screen.findChild<BorrowingsBody*>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(spinUntil([&] { return body->isVisible() && body->tiles().size() == 2; }));
    // 100000 and 50000 hundredths are 1 500 together.
    EXPECT_EQ(body->totalText(), QStringLiteral("1 500 so'm"));
    // The filter chips belong to the other side's list and go away with it.
    EXPECT_FALSE(screen.filterChips()->isVisible());
}

// Scrolled to its end, a long list shows its last row, its amount and its
// action at the right, above the page's floating add button.
TEST_F(PersonalUiTest, aLongListScrolledToItsEndEndsAboveTheAddButton) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    constexpr int kRows = 30;
    // One row of each kind per turn, so the four lists hold 30 rows each and the same count can be
    // waited for in all of them. That is more than a page 600 high can show.
    for (int i = 0; i < kRows; ++i) {
        order(QStringLiteral("Order %1").arg(i));
        bill(QStringLiteral("Bill %1").arg(i), QDate(2024, 4, 1).addDays(i));
        item(PersonalKind::event, QStringLiteral("Day %1").arg(i), std::nullopt, QDate(1990, 1, 1).addDays(i));
        addDebt(ali.id, 10000 + i, QDate(2024, 3, 1));
    }
    const struct {
        const char* name;
        // The page is made only when its turn comes, so just one of them is alive at a time.
        std::function<QWidget*()> make;
        const char* list;
        const char* fab;
    } cases[] = {
        {"orders", [&] { return new CashOrdersScreen(container()); }, "ordersList", "newOrderFab"},
        {"bills", [&] { return new ScheduledPaymentsScreen(container()); }, "scheduledPaymentsList", "newPaymentFab"},
        {"special days", [&] { return new PersonalItemsScreen(container(), PersonalKind::event); },
         "personalItemsList", "newItemFab"},
        {"debts", [&] { return new DebtsScreen(container()); }, "debtsList", "debtsFab"},
    };
    for (const auto& c : cases) {
        // Owns the page, which is destroyed together with its list and button at the end of the
        // turn.
        std::unique_ptr<QWidget> page(c.make());
        page->resize(800, 600);
        page->show();
        auto* list = page->findChild<QListView*>(QLatin1String(c.list));
        auto* fab = page->findChild<QWidget*>(QLatin1String(c.fab));
        ASSERT_TRUE(list && fab) << c.name;
        ASSERT_TRUE(spinUntil([&] { return list->isVisible() && list->model()->rowCount() == kRows; })) << c.name;
        list->scrollToBottom();
        // A maximum above 0 means that the list really is longer than its view. Without that the
        // last row could clear the button merely because the list is short.
        ASSERT_TRUE(spinUntil([&] {
            const QScrollBar* bar = list->verticalScrollBar();
            return bar->maximum() > 0 && bar->value() == bar->maximum();
        })) << c.name << ": the list scrolls";
        // The rectangle is in the viewport's coordinates, so a top of 0 or more and a bottom
        // inside the height mean that the row is shown whole.
        const QRect last = list->visualRect(list->model()->index(kRows - 1, 0));
        ASSERT_TRUE(last.top() >= 0 && last.bottom() < list->viewport()->height()) << c.name << ": shown whole";
        // Moved into the page's coordinates, because the button's geometry is not measured from
        // the list's viewport.
        const QRect onPage(list->viewport()->mapTo(page.get(), last.topLeft()), last.size());
        EXPECT_FALSE(onPage.intersects(fab->geometry())) << c.name;
    }
}

// 1 000 000 borrowed; 600 000 repaid here, then 300 000 and 400 000 each on
// a device of its own before they met: 300 000 was paid too much. The row,
// the sheet and the total say so rather than "Fully repaid".
TEST_F(PersonalUiTest, aBorrowingRepaidPastItsAmountSaysByHowMuch) {
    const Borrowing b = borrowing(100000000, QStringLiteral("Bobur"));
    // 600 000 and then 300 000, which leaves 100 000 of the million.
    awaitUi(dao()->addRepayment(60000000, b.id, QDate(2024, 3, 2)));
    awaitUi(dao()->addRepayment(30000000, b.id, QDate(2024, 3, 3)));
    // The other device's repayment, as a pull writes it.
    awaitUi(m_db->transaction([id = b.id, shop = dao()->shopId()](Connection& c) {
        // Goes in by SQL because 400 000 is more than the 100 000 left. It is marked as synced,
        // and the repayments now come to 1 300 000.
        c.execute(QStringLiteral("INSERT INTO borrowing_repayments (id, shop_id, created_at, updated_at, borrowing_id, "
                                 "amount, paid_date, version, is_synced) VALUES ('pulled', ?1, 0, 0, ?2, 40000000, "
                                 "'2024-03-03', 1, 1)"),
                  {shop, id});
    }));
    borrowing(5000000, QStringLiteral("Aziz"));

    DebtsScreen screen(container());
    screen.resize(800, 700);
    screen.show();
    container().read(debtSideProvider)->setState(DebtSide::taken);
    BorrowingsBody* body = screen.findChild<BorrowingsBody*>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(spinUntil([&] { return body->isVisible() && body->tiles().size() == 2; }));
    // Only the second borrowing is still owed. The overpaid one counts as 0, not as -300 000,
    // which would hide the 50 000 altogether.
    EXPECT_EQ(body->totalText(), QStringLiteral("50 000 so'm"));
    EXPECT_EQ(body->overpaidText(), pt::repaidMore().arg(QStringLiteral("300 000 so'm")));
    QStringList states;
    // The order of the tiles is not what is tested here, so their texts are gathered and searched.
    for (BorrowingTile* tile : body->tiles()) states << tile->stateText();
    EXPECT_TRUE(states.contains(pt::repaidMore().arg(QStringLiteral("300 000")))) << states.join(u'|').toStdString();

    auto* sheet = openOverlay<BorrowingDetailSheet>([&] { BorrowingDetailSheet::show(m_host.get(), container(), b.id); });
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->repaymentCount() == 3; }));
    // What is left stops at 0 and does not go below it; the excess is told by its own label.
    EXPECT_EQ(sheet->leftText(), QStringLiteral("0"));
    EXPECT_FALSE(sheet->canRepay());
    EXPECT_NE(labelWithText(sheet, pt::repaidMore().arg(QStringLiteral("300 000 so'm"))), nullptr);
}

// A borrowing deleted here that came back for another device's repayment
// says so on its row and its sheet until the owner has seen it.
TEST_F(PersonalUiTest, aBorrowingThatCameBackSaysWhyUntilSeen) {
    const Borrowing b = borrowing(20000000, QStringLiteral("Bobur"));
    awaitUi(m_db->transaction([id = b.id, shop = dao()->shopId()](Connection& c) {
        // The note that a sync leaves behind, written by hand. Its 5000000 is the 50 000 named in
        // the message, while the borrowing itself is of 200 000.
        c.execute(QStringLiteral("INSERT INTO sync_revived_borrowings (id, shop_id, borrowing_id, amount, currency, "
                                 "noted_at) VALUES ('n1', ?1, ?2, 5000000, 'UZS', 0)"),
                  {shop, id});
    }));
    const QString told = pt::cameBack().arg(QStringLiteral("50 000 so'm"));
    auto* sheet = openOverlay<BorrowingDetailSheet>([&] { BorrowingDetailSheet::show(m_host.get(), container(), b.id); });
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return labelWithText(sheet, told) != nullptr; }));
    auto* seen = sheet->findChild<AppButton*>(QStringLiteral("cameBackSeen"));
    ASSERT_NE(seen, nullptr);
    seen->click();
    // The button goes once the sheet has been rebuilt without the note.
    ASSERT_TRUE(spinUntil([&] { return sheet->findChild<AppButton*>(QStringLiteral("cameBackSeen")) == nullptr; }));
    // Having been seen is kept by deleting the note, so the message has nothing left to come back
    // from.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM sync_revived_borrowings")), 0);
}

}  // namespace
}  // namespace borvik::testing
