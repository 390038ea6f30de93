/*
 * Fills in the customer, debt and payment forms and the date picker as a user would, and checks
 * what is refused, what is shown and what reaches the database. A form is opened through
 * openSheet, given its values, saved, and followed through the future it returned: unfinished
 * after a refusal, holding the saved record after a success. Forms opened for a customer id load
 * that customer later, so tests wait for it before saving. Amounts are typed in so'm and stored in
 * tiyin, a hundred to one, so 300 typed is 30000 stored. Tests of keyboard focus first make the
 * host the active window.
 */
#include "core/theme/app_theme.h"
#include "core/utils/app_date.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/ledger/presentation/customer_picker.h"
#include "shared/widgets/date_picker.h"
#include "features/ledger/presentation/debt_form_sheet.h"
#include "features/ledger/presentation/payment_form_sheet.h"
#include "features/ledger/presentation/schedule_editor.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/validation_texts.h"
#include "ledger_ui_support.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/app_text_field.h"
#include "shared/widgets/confirm_dialog.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/money_text.h"
#include "shared/widgets/screen_widgets.h"

#include <QCalendarWidget>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace borvik {
namespace {

using testing::LedgerUiFixture;
using testing::awaitUi;
using testing::spinUntil;

class LedgerFormsTest : public LedgerUiFixture {
protected:
    // Callers name both types: Sheet picks the overlay to return, and Result fixes the future's
    // type, which a lambda passed as std::function could not give. The future is stored in the
    // caller's variable, where it can be watched while the sheet is open. The event loop turns
    // once before the lookup, and the result is null when the topmost overlay is not a Sheet.
    template <class Sheet, class Result>
    Sheet* openSheet(QFuture<std::optional<Result>>& future, std::function<QFuture<std::optional<Result>>()> show) {
        future = show();
        QCoreApplication::processEvents();
        return topOverlay<Sheet>();
    }
    QString snackbarText() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }
    // Counts the whole table, so rows a test has prepared count as well. The name is joined into
    // the SQL text as it stands and must be that of an existing table.
    int rowsIn(const char* table) {
        return int(awaitUi(m_db->read([table](Connection& c) {
            return c.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table))->toInteger();
        })));
    }
};

// Half of the cases are refused and half saved, all in one database, so the row count at the end
// also shows that no refused form left a row behind. For example, nine typed digits, 901234567,
// are stored with the country code as +998901234567.
TEST_F(LedgerFormsTest, customerFormRefusesBadFieldsAndStoresTrimmedNormalisedValues) {
    const struct {
        const char* name;
        QString fullName;
        QString phone;
        bool saves;
        // The phone expected in the saved customer. An empty field is stored as no value and not
        // as an empty string.
        std::optional<QString> storedPhone;
        bool pasted = false;
    } cases[] = {
        {"oneLetter", QStringLiteral("A"), {}, false, std::nullopt},
        {"spacesOnly", QStringLiteral("   "), {}, false, std::nullopt},
        {"shortPhone", QStringLiteral("Ali"), QStringLiteral("90 12"), false, std::nullopt},
        {"noPhone", QStringLiteral("  Ali Valiyev  "), {}, true, std::nullopt},
        {"typedNineDigits", QStringLiteral("Bek"), QStringLiteral("901234567"), true, QStringLiteral("+998901234567")},
        {"pastedWithBrackets", QStringLiteral("Gul"), QStringLiteral("+998 (91) 765-43-21"), true,
         QStringLiteral("+998917654321"), true},
    };
    for (const auto& c : cases) {
        QFuture<std::optional<Customer>> result;
        auto* form = openSheet<CustomerFormSheet, Customer>(result, [&] { return CustomerFormSheet::show(m_host.get(), container()); });
        ASSERT_NE(form, nullptr) << c.name;
        form->nameField()->setText(c.fullName);
        // Typing and pasting go through the formatter, as a person's keys do.
        if (c.pasted) {
            QApplication::clipboard()->setText(c.phone);
            form->phoneField()->lineEdit()->setFocus();
            QTest::keyClick(form->phoneField()->lineEdit(), Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(form->phoneField()->lineEdit(), c.phone);
        }
        form->save();
        if (!c.saves) {
            // A save that wrongly went through would finish on the event loop, so the loop turns
            // before the future is checked. An overlay count of 1 means that the form is still
            // there and no question was put on top of it.
            QCoreApplication::processEvents();
            EXPECT_FALSE(result.isFinished()) << c.name;
            EXPECT_EQ(overlayCount(), 1) << c.name;
            // A refused form stays open. It is closed here so that the next case again starts with
            // a single overlay.
            OverlayRoute::openOn(m_host.get()).last()->dismiss();
            continue;
        }
        const std::optional<Customer> saved = awaitUi(result);
        ASSERT_TRUE(saved.has_value()) << c.name;
        EXPECT_EQ(saved->fullName, c.fullName.trimmed()) << c.name;
        EXPECT_EQ(saved->phone, c.storedPhone) << c.name;
    }
    // The three saved ones are noPhone, typedNineDigits and pastedWithBrackets.
    EXPECT_EQ(rowsIn("customers"), 3);
}

// 260 letters are typed and the field keeps the first 200. The save that follows must succeed with
// those 200, so the limit is met while typing and not by an error from the database.
TEST_F(LedgerFormsTest, aLongNameStopsAtTheColumnLengthInsteadOfFailingTheSave) {
    QFuture<std::optional<Customer>> result;
    auto* form = openSheet<CustomerFormSheet, Customer>(result, [&] { return CustomerFormSheet::show(m_host.get(), container()); });
    form->nameField()->lineEdit()->setFocus();
    QTest::keyClicks(form->nameField()->lineEdit(), QString(260, QLatin1Char('x')));
    EXPECT_EQ(form->nameField()->text().size(), 200);
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->fullName.size(), 200);
}

// A note past the bound the shop's service takes is refused with its
// message, not cut short: one stored before the bound is shown whole.
TEST_F(LedgerFormsTest, aNoteOverItsBoundIsRefusedWithTheFieldsMessage) {
    QFuture<std::optional<Customer>> result;
    auto* form = openSheet<CustomerFormSheet, Customer>(result, [&] { return CustomerFormSheet::show(m_host.get(), container()); });
    form->nameField()->setText(QStringLiteral("Ali"));
    form->noteField()->setText(QString(2001, QLatin1Char('n')));
    EXPECT_EQ(form->noteField()->text().size(), 2001);
    form->save();
    QCoreApplication::processEvents();
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(form->noteField()->errorText(), texts::validation::tooLong.in(AppL10n::of().kind()).arg(2000));
    EXPECT_EQ(rowsIn("customers"), 0);

    // The same form and the same future go on after the refusal, so a refused save must leave the
    // form able to save again.
    form->noteField()->setText(QString(2000, QLatin1Char('n')));
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->note, QString(2000, QLatin1Char('n')));
}

// The refusal comes first, while the table holds just the prepared customer. The agreed round then
// adds the second, so the counts go from 1 to 2. The number is typed without its country code and
// still matches the stored one, so the comparison is made on the normalised phone.
TEST_F(LedgerFormsTest, aSharedPhoneIsSavedOnlyAfterTheUserAgrees) {
    addCustomer(QStringLiteral("First"), QStringLiteral("+998901234567"));
    for (const bool agree : {false, true}) {
        QFuture<std::optional<Customer>> result;
        auto* form = openSheet<CustomerFormSheet, Customer>(result, [&] { return CustomerFormSheet::show(m_host.get(), container()); });
        form->nameField()->setText(QStringLiteral("Second"));
        QTest::keyClicks(form->phoneField()->lineEdit(), QStringLiteral("901234567"));
        form->save();
        form->save();  // a second press while the question is open does nothing
        ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
        // The form and one question. A third overlay would mean that the second press had asked
        // again.
        EXPECT_EQ(overlayCount(), 2);
        auto* dialog = topOverlay<ConfirmDialog>();
        (agree ? dialog->confirmButton() : dialog->cancelButton())->click();
        if (!agree) {
            // "Cancel" reaches the form two event-loop hops later (the
            // dialog's answer, then the form's step): on a loaded machine a
            // fixed pause can end before the second.
            EXPECT_TRUE(spinUntil([&] { return !form->saveButton()->isLoading(); }));
            EXPECT_FALSE(result.isFinished());
            EXPECT_EQ(rowsIn("customers"), 1);
            OverlayRoute::openOn(m_host.get()).last()->dismiss();
            continue;
        }
        const auto saved = awaitUi(result);
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->phone, QStringLiteral("+998901234567"));
    }
    EXPECT_EQ(rowsIn("customers"), 2);
}

// An address emptied in the form must be stored as no value. The phone is left as it was, and the
// customer holding it is the one being edited, so the shared-phone question must stay away: nobody
// answers it here, and the save would not finish.
TEST_F(LedgerFormsTest, editingACustomerClearsEmptiedFieldsAndDoesNotAskForItsOwnPhone) {
    Customer ali = addCustomer(QStringLiteral("Ali"), QStringLiteral("+998901112233"));
    ali.address = QStringLiteral("Chilonzor");
    // The customer returned by update() replaces the local copy, so the form is opened on the
    // record as it is stored, address included.
    ali = awaitUi(container().read(customerRepositoryProvider)->update(ali));
    QFuture<std::optional<Customer>> result;
    auto* form = openSheet<CustomerFormSheet, Customer>(
        result, [&] { return CustomerFormSheet::show(m_host.get(), container(), {.customer = ali}); });
    EXPECT_EQ(form->phoneField()->text(), QStringLiteral("+998901112233"));
    form->addressField()->setText({});
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->address, std::nullopt);
    EXPECT_EQ(saved->phone, QStringLiteral("+998901112233"));
}

// Walks a sheet with the Tab key from `first` until Save, and checks that
// each stop lies after the one before as the form is read (below it, or
// beside it to the right) and that Tab from Save goes round to `first`.
// Gives the stops walked.
QList<QWidget*> walkTabsToSave(QWidget* sheet, QWidget* first) {
    QList<QWidget*> walked;
    first->setFocus(Qt::TabFocusReason);
    // Places are measured in the sheet's own coordinates, because the stops have different parents
    // and their own positions could not be compared.
    const auto place = [sheet](QWidget* w) { return QRect(w->mapTo(sheet, QPoint(0, 0)), w->size()); };
    // The bound ends the walk if Tab keeps circling through the sheet without meeting Save.
    for (int step = 0; step < 80; ++step) {
        QWidget* now = QApplication::focusWidget();
        if (!now || !sheet->isAncestorOf(now)) {
            ADD_FAILURE() << "Tab left the sheet after " << walked.size() << " stops";
            return walked;
        }
        if (!walked.isEmpty()) {
            const QRect before = place(walked.last());
            const QRect here = place(now);
            // Two stops share a row when their vertical spans overlap. With the earlier one at 100
            // to 139, a stop at 110 to 149 overlaps and must lie further right. A stop whose top
            // is 140 does not overlap and must start at or below 139, which it does.
            const bool sameRow = here.top() < before.bottom() && before.top() < here.bottom();
            EXPECT_TRUE(sameRow ? here.left() > before.left() : here.top() >= before.bottom())
                << "stop " << walked.size() << " (" << now->metaObject()->className() << " "
                << now->objectName().toStdString() << ") comes before "
                << walked.last()->metaObject()->className() << " " << walked.last()->objectName().toStdString();
        }
        walked << now;
        if (now->objectName() == QLatin1String("saveButton")) {
            QTest::keyClick(now, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), first) << "Save is the last stop";
            return walked;
        }
        QTest::keyClick(now, Qt::Key_Tab);
    }
    ADD_FAILURE() << "Tab never reached Save";
    return walked;
}

class DebtFormTest : public LedgerFormsTest {
protected:
    // Default options open a new, empty entry. A customerId opens a new one for that customer, and
    // a debt opens it for editing.
    DebtFormSheet* openDebtForm(QFuture<std::optional<Debt>>& result, const DebtFormSheet::Options& options = {}) {
        return openSheet<DebtFormSheet, Debt>(result,
                                              [&] { return DebtFormSheet::show(m_host.get(), container(), options); });
    }
};

// Also fixes that the date tile can be used on a new entry, in contrast to editing, where it is
// disabled. The expected day is a fixed date, so it follows the fixture's today and not the
// machine's clock.
TEST_F(DebtFormTest, aNewEntryStartsAsALoanTodayWithoutCustomerOrDueDate) {
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->kind(), DebtKind::qarz);
    EXPECT_EQ(form->debtDate(), QDate(2024, 3, 15));
    EXPECT_FALSE(form->dueDate().has_value());
    EXPECT_FALSE(form->customer().has_value());
    EXPECT_TRUE(form->debtDateTile()->isEnabled());
}

// A new entry takes its amount from the first key, typed before the event
// loop has turned once (the customer list loads later): no digit is lost.
TEST_F(DebtFormTest, aNewEntryTakesTheAmountTypedTheMomentItOpens) {
    QApplication::setActiveWindow(m_host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    // show() is called directly because openSheet would turn the event loop, and the point here is
    // that the keys arrive before that.
    QFuture<std::optional<Debt>> result = DebtFormSheet::show(m_host.get(), container());
    auto* form = topOverlay<DebtFormSheet>();
    ASSERT_NE(form, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // The keys go to whatever has the focus and not to the amount field by name, so the value
    // below also proves that the field was focused on opening. 250000 so'm is 25000000 tiyin.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("250000"));
    EXPECT_EQ(form->amountField()->value(), std::optional<qint64>(25000000));
    OverlayRoute::openOn(m_host.get()).last()->finish(std::any());
}

// Each case breaks one rule. Errors in the amount appear under its field, while a schedule that
// does not add up and a missing customer are told in the snackbar. In scheduleDiffers the parts
// come to 100 + 100 = 200 against an amount of 300.
TEST_F(DebtFormTest, saveRefusesBadAmountsAMismatchedScheduleAndAMissingCustomer) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const struct {
        const char* name;
        bool withCustomer;
        QString amount;
        QList<QString> rows;
        QString fieldError;
        QString snackbar;
    } cases[] = {
        {"emptyAmount", true, {}, {}, QStringLiteral("Summa kiriting"), {}},
        {"zeroAmount", true, QStringLiteral("0"), {}, QStringLiteral("Summa noldan katta bo'lsin"), {}},
        {"scheduleDiffers", true, QStringLiteral("300"), {QStringLiteral("100"), QStringLiteral("100")}, {},
         QStringLiteral("Jadval jami qarz summasiga teng emas")},
        {"noCustomer", false, QStringLiteral("300"), {}, {}, QStringLiteral("Mijozni tanlang")},
    };
    for (const auto& c : cases) {
        QFuture<std::optional<Debt>> result;
        auto* form = openDebtForm(result, {.customerId = c.withCustomer ? std::optional<QString>(ali.id) : std::nullopt});
        // The customer is looked up by id after the form opens. Saving sooner would be refused for
        // the missing customer and hide the rule under test.
        if (c.withCustomer) ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); })) << c.name;
        form->amountField()->setText(c.amount);
        for (const QString& part : c.rows) {
            form->schedule()->addRow();
            // A new row is added at the end, so its index is the size less one.
            form->schedule()->amountFieldOf(form->schedule()->rows().size() - 1)->setText(part);
        }
        form->save();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->amountField()->errorText(), c.fieldError) << c.name;
        EXPECT_EQ(snackbarText(), c.snackbar) << c.name;
        EXPECT_FALSE(result.isFinished()) << c.name;
        // A snackbar left over from this case would be read by the next one, which may expect
        // none.
        if (AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get())) bar->dismiss();
        OverlayRoute::openOn(m_host.get()).last()->dismiss();
    }
    EXPECT_EQ(rowsIn("debts"), 0);
}

TEST_F(DebtFormTest, anEmptyScheduleRowIsAnErrorNotAPartOfZero) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    form->amountField()->setText(QStringLiteral("300"));
    form->schedule()->addRow();
    form->schedule()->amountFieldOf(0)->setText(QStringLiteral("300"));
    form->schedule()->addRow();  // left empty: the total still matches
    EXPECT_FALSE(form->schedule()->mismatch());
    form->save();
    QCoreApplication::processEvents();
    // The parts come to 300 + nothing = 300, so the total raises no objection and the refusal can
    // come only from the empty row. The error belongs to that row, index 1, and not to the form's
    // amount.
    EXPECT_EQ(form->schedule()->amountFieldOf(1)->errorText(), QStringLiteral("Summa kiriting"));
    EXPECT_FALSE(result.isFinished());
    EXPECT_EQ(rowsIn("debts"), 0);
}

// Schedule rows are made after the form's other widgets, and Qt puts a new widget at the end of
// the focus chain. Without reordering, Tab would reach them after Save.
TEST_F(DebtFormTest, scheduleRowsComeInTheTabOrderRightAfterTheMonthChips) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    form->amountField()->setText(QStringLiteral("300"));
    form->schedule()->monthChip(3)->click();
    ASSERT_EQ(form->schedule()->rows().size(), 3);
    // Walking on from the last chip meets each row's date and amount, in order.
    QWidget* stop = form->schedule()->monthChip(12);
    QList<QWidget*> expected;
    for (int i = 0; i < 3; ++i) {
        expected << form->schedule()->dateTileOf(i) << form->schedule()->amountFieldOf(i)->lineEdit();
    }
    QList<QWidget*> walked;
    // The focus chain is a ring and also holds widgets that Tab skips, so only the expected ones
    // and Save are kept. The walk ends at Save. The limit of 40 counts kept widgets and stops
    // repeated rounds of the ring.
    for (QWidget* w = stop->nextInFocusChain(); w && walked.size() < 40; w = w->nextInFocusChain()) {
        if (expected.contains(w) || w->objectName() == QLatin1String("saveButton")) walked << w;
        if (w->objectName() == QLatin1String("saveButton")) break;
    }
    // Three rows with two stops each, then Save: seven widgets. Comparing the lists checks the
    // order, and also that no row comes after Save.
    expected << form->findChild<QWidget*>(QStringLiteral("saveButton"));
    EXPECT_EQ(walked, expected);
}

// Top to bottom, Save last: a credit with a schedule and two goods lines
// (made after the form's own fields), and the payment form.
TEST_F(DebtFormTest, tabWalksTheFormAsItIsReadWithSaveLast) {
    QApplication::setActiveWindow(m_host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    // Chip 1 is the credit, the kind that has goods lines, so it is chosen before addItem() is
    // used.
    form->kindPicker()->chip(1)->click();
    form->amountField()->setText(QStringLiteral("300"));
    form->schedule()->monthChip(3)->click();
    form->addItem();
    form->addItem();
    // The new rows are laid out before their places are compared.
    QTest::qWait(100);
    const QList<QWidget*> walked = walkTabsToSave(form, form->kindPicker()->chip(1));
    // The walk checks the order of the stops it meets but would not notice a field that Tab passes
    // over. Looking for both lines' fields in the list covers that.
    for (int line = 0; line < 2; ++line) {
        for (AppTextField* field : form->itemFields(line)) EXPECT_TRUE(walked.contains(field->lineEdit())) << line;
    }
    EXPECT_EQ(walked.count(form->findChild<QPushButton*>(QStringLiteral("addItemButton"))), 1);

    // The payment form opens on top of the debt form, which stays open. Its walk starts at the
    // customer tile, and a Tab that slipped into the form below would be reported as leaving the
    // sheet.
    QFuture<std::optional<PaymentResult>> paid;
    auto* payment = openSheet<PaymentFormSheet, PaymentResult>(
        paid, [&] { return PaymentFormSheet::show(m_host.get(), container(), {.customerId = ali.id}); });
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(spinUntil([&] { return payment->customer().has_value(); }));
    QTest::qWait(100);
    const QList<QWidget*> paymentStops = walkTabsToSave(payment, payment->customerTile());
    EXPECT_TRUE(paymentStops.contains(payment->amountField()->lineEdit()));
}

// The amount follows the goods lines. 1,5 of rice at 10 000 gives 15 000, and oil at 3 000 with
// its quantity left alone adds 3 000, which makes 18 000. With the rice removed and the oil's
// quantity set to 3, the amount is 9 000.
TEST_F(DebtFormTest, goodsLinesFillTheAmountAndAreSavedWithAThreeMonthSchedule) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    form->kindPicker()->chip(1)->click();
    EXPECT_EQ(form->kind(), DebtKind::qemdo);
    ASSERT_TRUE(form->itemsSection()->isVisibleTo(form));
    form->addItem();
    QList<AppTextField*> first = form->itemFields(0);
    first[0]->setText(QStringLiteral("Rice"));
    first[1]->setText(QStringLiteral("1,5"));
    first[3]->setText(QStringLiteral("10 000"));
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("15 000"));
    // While goods lines give the amount, the field cannot be typed in, so the two cannot disagree.
    EXPECT_FALSE(form->amountField()->isEnabled());
    form->addItem();
    QList<AppTextField*> second = form->itemFields(1);
    second[0]->setText(QStringLiteral("Oil"));
    second[3]->setText(QStringLiteral("3 000"));
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("18 000"));
    form->addItem();  // incomplete: ignored
    form->removeItem(0);
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("3 000"));
    second = form->itemFields(0);
    second[1]->setText(QStringLiteral("3"));
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("9 000"));

    form->setQuickDue(30);
    // Thirty days from 15 March: 16 to the end of the month and 14 in April.
    EXPECT_EQ(form->dueDate(), QDate(2024, 4, 14));
    form->schedule()->monthChip(3)->click();
    ASSERT_EQ(form->schedule()->rows().size(), 3);
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->amount, 900000);
    EXPECT_EQ(saved->kind, DebtKind::qemdo);
    // Just the oil line is stored: the rice was removed and the line left incomplete is dropped
    // without an error. The 9 000 so'm above are 900000 tiyin.
    EXPECT_EQ(rowsIn("debt_items"), 1);
    EXPECT_EQ(rowsIn("debt_installments"), 3);
    EXPECT_EQ(snackbarText(), QStringLiteral("Nasiya saqlandi"));
}

// The payment of 15000 covers the first part of 10000 and half of the second, which gives the
// marks paid, partial and none. Money already paid against the entry locks its amount, while the
// due date and the description stay open to change.
TEST_F(DebtFormTest, editingWithPaymentsLocksTheAmountAndTheDateAndSendsOnlyWhatChanged) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 30000, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 4, 1),
                              {{QDate(2024, 4, 1), 10000}, {QDate(2024, 5, 1), 10000}, {QDate(2024, 6, 1), 10000}});
    pay(ali.id, 15000, QDate(2024, 3, 5));
    // Read again after the payment. The debt returned by addDebt was made before it and would open
    // the form as if nothing had been paid.
    const Debt stored = *awaitUi(container().read(debtRepositoryProvider)->findById(debt.id));
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result, {.debt = stored});
    EXPECT_TRUE(form->amountLocked());
    EXPECT_FALSE(form->amountField()->isEnabled());
    EXPECT_FALSE(form->debtDateTile()->isEnabled()) << "the debt date cannot change when editing";
    // The kind is fixed once an entry exists, so the picker is not built at all when editing. Code
    // that uses it has to allow for null.
    EXPECT_EQ(form->kindPicker(), nullptr);
    EXPECT_FALSE(form->customerTile()->isEnabled());
    EXPECT_EQ(form->schedule()->markOf(0)->property("mark").toString(), QStringLiteral("paid"));
    EXPECT_EQ(form->schedule()->markOf(1)->property("mark").toString(), QStringLiteral("partial"));
    EXPECT_EQ(form->schedule()->markOf(2)->property("mark").toString(), QString());

    // The setter, too, leaves the date alone when editing, so a call that bypasses the disabled
    // tile has no effect.
    form->setDebtDate(QDate(2024, 1, 1));
    EXPECT_EQ(form->debtDate(), QDate(2024, 3, 1));
    form->setQuickDue(std::nullopt);
    form->descriptionField()->setText(QStringLiteral("  Loan for the shop  "));
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->amount, 30000);
    EXPECT_EQ(saved->debtDate, QDate(2024, 3, 1));
    EXPECT_FALSE(saved->dueDate.has_value());
    EXPECT_EQ(saved->description, QStringLiteral("Loan for the shop"));
    const Debt after = *awaitUi(container().read(debtRepositoryProvider)->findById(debt.id));
    ASSERT_EQ(after.installments.size(), 3);
    // The ids show that the parts were left in place. Parts deleted and written again with the
    // same dates and amounts would get through a check of values alone.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(after.installments[i].id, stored.installments[i].id) << "unchanged schedule kept";
}

// The counterpart of the locked case: with no payments the amount stays editable. 500 so'm is
// stored as 50000, and the entry, which had no schedule, gains three parts.
TEST_F(DebtFormTest, editingAnUnpaidEntrySavesANewAmountAndAChangedSchedule) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const Debt debt = addDebt(ali.id, 30000, QDate(2024, 3, 1));
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result, {.debt = debt});
    EXPECT_TRUE(form->amountField()->isEnabled());
    form->amountField()->setText(QStringLiteral("500"));
    form->schedule()->monthChip(3)->click();
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->amount, 50000);
    EXPECT_EQ(rowsIn("debt_installments"), 3);
}

TEST_F(DebtFormTest, twoQuickSavesCreateOneEntry) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    form->amountField()->setText(QStringLiteral("100"));
    form->save();
    // Comes while the first save is still on its way, since the event loop has not turned between
    // the two.
    form->save();
    ASSERT_TRUE(awaitUi(result).has_value());
    // The future finishes with the first save. The pause gives a wrongly started second one time
    // to write its row before the count.
    QTest::qWait(50);
    EXPECT_EQ(rowsIn("debts"), 1);
}

// A hundred thousand tiyin do not divide evenly by three, yet the parts must add up to the full
// amount, or the banner would show right after the split.
TEST_F(DebtFormTest, theScheduleTotalTurnsRedWithABannerWhileItDiffers) {
    QFuture<std::optional<Debt>> result;
    auto* form = openDebtForm(result);
    form->amountField()->setText(QStringLiteral("1000"));
    form->schedule()->monthChip(3)->click();
    EXPECT_EQ(form->schedule()->totalAmount()->amount(), 100000);
    EXPECT_FALSE(form->schedule()->banner()->isVisibleTo(form));
    // Changing the amount leaves the parts as they are: they still come to 1 000 against 1 200, so
    // the banner shows until the amount goes back.
    form->amountField()->setText(QStringLiteral("1200"));
    EXPECT_TRUE(form->schedule()->banner()->isVisibleTo(form));
    form->amountField()->setText(QStringLiteral("1000"));
    EXPECT_FALSE(form->schedule()->banner()->isVisibleTo(form));
    // Chip 0 takes the schedule away, and the total line goes with it.
    form->schedule()->monthChip(0)->click();
    EXPECT_TRUE(form->schedule()->rows().isEmpty());
    EXPECT_FALSE(form->schedule()->totalLine()->isVisibleTo(form));
}

class PaymentFormTest : public LedgerFormsTest {
protected:
    // As with the debt form, default options open it without a customer, and a customerId has it
    // load that customer and their balance.
    PaymentFormSheet* openPaymentForm(QFuture<std::optional<PaymentResult>>& result,
                                      const PaymentFormSheet::Options& options = {}) {
        return openSheet<PaymentFormSheet, PaymentResult>(
            result, [&] { return PaymentFormSheet::show(m_host.get(), container(), options); });
    }
};

// Covers the three signs a balance can have. The first customer owes 125000000 tiyin, which the
// button fills in as 1 250 000 so'm. The second owes nothing, and the third has paid 500000 with
// no debt to cover, so there is nothing to pay off and no button.
TEST_F(PaymentFormTest, payAllIsOfferedOnlyForADebtAndFillsTheBalance) {
    const struct {
        const char* name;
        qint64 debt;
        qint64 paid;
        bool payAll;
    } cases[] = {{"owes", 125000000, 0, true}, {"settled", 0, 0, false}, {"advance", 0, 500000, false}};
    for (const auto& c : cases) {
        const Customer customer = addCustomer(QString::fromLatin1(c.name));
        if (c.debt) addDebt(customer.id, c.debt, QDate(2024, 3, 1));
        if (c.paid) pay(customer.id, c.paid, QDate(2024, 3, 2));
        QFuture<std::optional<PaymentResult>> result;
        auto* form = openPaymentForm(result, {.customerId = customer.id});
        // The button depends on the customer's balance, so it is judged only after the customer
        // has loaded.
        ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); })) << c.name;
        EXPECT_EQ(form->payAllButton()->isVisibleTo(form), c.payAll) << c.name;
        if (c.payAll) {
            form->payAllButton()->click();
            EXPECT_EQ(form->amountField()->text(), QStringLiteral("1 250 000")) << c.name;
        }
        OverlayRoute::openOn(m_host.get()).last()->dismiss();
    }
}

// Each opens with the keyboard in its first field: the payment's amount, the
// date picker's calendar.
TEST_F(PaymentFormTest, thePaymentFormAndTheDatePickerOpenWithTheirFirstFieldFocused) {
    QApplication::setActiveWindow(m_host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    QFuture<std::optional<PaymentResult>> result;
    auto* form = openPaymentForm(result);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), form->amountField()->lineEdit());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5000"));
    // Typed without spaces and shown grouped by thousands, so the keys went through the field's
    // formatter.
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("5 000"));

    QFuture<std::optional<QDate>> picked = pickDate(form, QDate(2024, 3, 15), QDate(2020, 1, 1), QDate(2030, 12, 31));
    auto* calendar = m_host->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // QCalendarWidget hands the focus to a view inside it, so either the calendar or a widget
    // within it will do.
    EXPECT_TRUE(calendar->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == calendar);
    // Right moves the selection on by one day, from the 15th to the 16th, and Return accepts it.
    // Neither key would do this if the focus had stayed on the form.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return picked.isFinished(); }));
    EXPECT_EQ(picked.result(), QDate(2024, 3, 16));
}

// Escape drops an untouched form at once; one with something typed in it
// only after the user says so.
TEST_F(PaymentFormTest, escapeAsksBeforeDroppingWhatWasTyped) {
    QApplication::setActiveWindow(m_host.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_host.get()));
    QFuture<std::optional<PaymentResult>> result;
    openPaymentForm(result);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return result.isFinished(); }));
    EXPECT_FALSE(result.result().has_value());

    QFuture<std::optional<Debt>> debt =
        DebtFormSheet::show(m_host.get(), container(), {});
    QCoreApplication::processEvents();
    auto* form = topOverlay<DebtFormSheet>();
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("120000"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(spinUntil([&] { return topOverlay<ConfirmDialog>() != nullptr; }));
    // Escape on the question keeps the form and what is in it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Compares with the pointer taken before, so it must be the same form with its contents and
    // not one opened again.
    ASSERT_TRUE(spinUntil([&] { return topOverlay<DebtFormSheet>() == form; }));
    EXPECT_EQ(form->amountField()->text(), QStringLiteral("120 000"));
    EXPECT_FALSE(debt.isFinished());
    form->amountField()->lineEdit()->setFocus();
    // The form hears the first answer from the event loop; until it has, a
    // further Escape is taken for the question still open and does nothing.
    ASSERT_TRUE(spinUntil([&] {
        if (topOverlay<ConfirmDialog>()) return true;
        QTest::keyClick(form->amountField()->lineEdit(), Qt::Key_Escape);
        return false;
    }));
    topOverlay<ConfirmDialog>()->confirmButton()->click();
    ASSERT_TRUE(spinUntil([&] { return debt.isFinished(); }));
    EXPECT_FALSE(debt.result().has_value());
}

// The id belongs to no customer, as when one has gone since the form was asked for. There is no
// later state to wait for, so a fixed pause gives the lookup time to come back empty.
TEST_F(PaymentFormTest, aMissingCustomerLeavesThePlaceholderAndSaveAsksForOne) {
    QFuture<std::optional<PaymentResult>> result;
    auto* form = openPaymentForm(result, {.customerId = QStringLiteral("no-such-id")});
    QTest::qWait(50);
    EXPECT_FALSE(form->customer().has_value());
    EXPECT_FALSE(form->balanceRow()->isVisibleTo(form));
    // A valid amount, so the missing customer is the one thing left to refuse.
    form->amountField()->setText(QStringLiteral("12,5"));
    form->save();
    EXPECT_EQ(snackbarText(), QStringLiteral("Mijozni tanlang"));
    EXPECT_FALSE(result.isFinished());
}

// The debt is 1 000 so'm and the payment 1 500. The debt is closed and 500 are left over, which
// gives unapplied 50000 and a balance of -50000 in tiyin. A negative balance is an advance, and
// the sheet must word it so, without a minus sign.
TEST_F(PaymentFormTest, aPaymentBeyondTheDebtShowsTheAdvanceNotADebt) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 100000, QDate(2024, 3, 1));
    QFuture<std::optional<PaymentResult>> result;
    auto* form = openPaymentForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    form->amountField()->setText(QStringLiteral("1 500"));
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->unapplied, 50000);
    EXPECT_EQ(saved->balance, -50000);
    ASSERT_TRUE(spinUntil([&] { return topOverlay<PaymentResultSheet>() != nullptr; }));
    auto* sheet = topOverlay<PaymentResultSheet>();
    // The result sheet opens with the payment's totals and reads its allocations afterwards, so
    // the labels are checked once these have loaded.
    ASSERT_TRUE(spinUntil([&] { return sheet->allocationsLoaded(); }));
    EXPECT_EQ(sheet->debtLeftLabel()->text(), QStringLiteral("Avans: 500 so'm"));
    ASSERT_NE(sheet->advanceLabel(), nullptr);
    EXPECT_EQ(sheet->advanceLabel()->text(), QStringLiteral("500 so'm avansga tushdi"));
    ASSERT_NE(sheet->closedCountLabel(), nullptr);
    EXPECT_EQ(sheet->closedCountLabel()->text(), QStringLiteral("1 ta qarz yopildi"));
}

// A credit and a loan of one day: each row of the result names its debt's
// kind (and its number once the service has given one), so the two can be
// told apart.
TEST_F(PaymentFormTest, theResultNamesEachDebtByItsKind) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    addDebt(ali.id, 100000, QDate(2024, 3, 1), DebtKind::qemdo);
    addDebt(ali.id, 100000, QDate(2024, 3, 1), DebtKind::qarz);
    QFuture<std::optional<PaymentResult>> result;
    auto* form = openPaymentForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    // Enough to reach both debts of 1 000: one takes 1 000 and the other the remaining 500. A
    // payment of 1 000 would give a single row and nothing to tell apart.
    form->amountField()->setText(QStringLiteral("1 500"));
    form->save();
    ASSERT_TRUE(awaitUi(result).has_value());
    ASSERT_TRUE(spinUntil([&] { return topOverlay<PaymentResultSheet>() != nullptr; }));
    auto* sheet = topOverlay<PaymentResultSheet>();
    ASSERT_TRUE(spinUntil([&] { return sheet->allocationsLoaded(); }));
    QStringList titles;
    for (QLabel* label : sheet->findChildren<QLabel*>(QStringLiteral("allocationTitle"))) titles << label->text();
    // The day is written by the app's own formatter, so the test fixes the kind and the layout of
    // the title but not how a date is spelt.
    const QString day = AppDate::dayShort(QDate(2024, 3, 1), activeLocaleTag());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Nasiya · ") + day, QStringLiteral("Qarz · ") + day}));
}

TEST_F(PaymentFormTest, amountRulesAndTheSavedTiyin) {
    const Customer ali = addCustomer(QStringLiteral("Ali"));
    const struct {
        const char* name;
        QString typed;
        QString error;
    } refused[] = {{"empty", {}, QStringLiteral("Summa kiriting")},
                   {"zero", QStringLiteral("0"), QStringLiteral("Summa noldan katta bo'lsin")}};
    QFuture<std::optional<PaymentResult>> result;
    auto* form = openPaymentForm(result, {.customerId = ali.id});
    ASSERT_TRUE(spinUntil([&] { return form->customer().has_value(); }));
    // The refusals run on the one form that is later saved, which also shows that neither of them
    // ends it.
    for (const auto& c : refused) {
        form->amountField()->setText(c.typed);
        form->save();
        EXPECT_EQ(form->amountField()->errorText(), c.error) << c.name;
        EXPECT_FALSE(result.isFinished()) << c.name;
    }
    // A comma marks the decimals: 12,5 so'm is 1250 tiyin. A note of nothing but spaces counts as
    // no note.
    form->amountField()->setText(QStringLiteral("12,5"));
    form->methodChips()->chip(2)->click();
    form->noteField()->setText(QStringLiteral("   "));
    form->save();
    const auto saved = awaitUi(result);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->payment.amount, 1250);
    EXPECT_EQ(saved->payment.method, PaymentMethod::transfer);
    EXPECT_FALSE(saved->payment.note.has_value());
}

TEST_F(LedgerFormsTest, datePickersStayInsideTheirRange) {
    const QDate first(2020, 1, 1);
    // With the fixture's today in 2024, one year ahead means the last day of 2025 and not the same
    // day a year on.
    EXPECT_EQ(lastAllowedDate(1), QDate(2025, 12, 31));
    auto future = pickDate(m_host.get(), QDate(2019, 6, 1), first, lastAllowedDate(1));
    QCoreApplication::processEvents();
    auto* calendar = m_host->findChild<QCalendarWidget*>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), first) << "a date before the range opens on the first day";
    EXPECT_EQ(calendar->maximumDate(), QDate(2025, 12, 31));
    // Closing with Escape finishes the future with no date, so the caller can tell it from a
    // choice.
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(awaitUi(future).has_value());

    // One click on a day picks it.
    future = pickDate(m_host.get(), QDate(2024, 3, 1), first, lastAllowedDate(1));
    QCoreApplication::processEvents();
    // The closed picker is deleted later; the open one is the one shown.
    calendar = nullptr;
    for (QCalendarWidget* shown : m_host->findChildren<QCalendarWidget*>()) {
        if (shown->isVisible()) calendar = shown;
    }
    ASSERT_NE(calendar, nullptr);
    ASSERT_EQ(calendar->selectedDate(), QDate(2024, 3, 1));
    // The day grid is an inner view of QCalendarWidget, reached by the object name Qt gives it, as
    // the class offers no accessor for it.
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    QModelIndex fifteenth;
    for (int r = 0; r < days->model()->rowCount(); ++r) {
        for (int c = 0; c < days->model()->columnCount(); ++c) {
            // Days of the neighbouring months on a page lie near their month's end or start, so 15
            // appears once and needs no check of its month.
            if (days->model()->index(r, c).data().toString() == QLatin1String("15"))
                fifteenth = days->model()->index(r, c);
        }
    }
    ASSERT_TRUE(fifteenth.isValid());
    // Sent to the viewport because an item view takes its mouse events there, and visualRect gives
    // places in its coordinates.
    QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, days->visualRect(fifteenth).center());
    EXPECT_EQ(awaitUi(future), std::optional<QDate>(QDate(2024, 3, 15)));
}

// Judges the days by their drawn pixels, since the colour is what the user sees. The range, 27
// February to 15 March, leaves barred days on both sides, in three different months of one page.
TEST_F(LedgerFormsTest, aDatePickerGreysEveryDayOutOfItsRangeOnThePage) {
    AppTheme::apply(AppTheme::light());  // its colours, as the app draws them
    // The March 2024 page runs from Monday 26 February to Sunday 7 April.
    auto picked = pickDate(m_host.get(), QDate(2024, 3, 10), QDate(2024, 2, 27), QDate(2024, 3, 15));
    QCoreApplication::processEvents();
    QCalendarWidget* calendar = nullptr;
    for (QCalendarWidget* shown : m_host->findChildren<QCalendarWidget*>()) {
        if (shown->isVisible()) calendar = shown;
    }
    ASSERT_NE(calendar, nullptr);
    auto* days = calendar->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(days, nullptr);
    const QImage shot = days->viewport()->grab().toImage();
    // A day's cell by its figure, the first or the last one on the page.
    const auto cell = [&](const QString& figure, bool last) {
        QModelIndex found;
        for (int r = 1; r < days->model()->rowCount(); ++r) {
            for (int c = 0; c < days->model()->columnCount(); ++c) {
                const QModelIndex index = days->model()->index(r, c);
                if (index.data().toString() == figure && (last || !found.isValid())) found = index;
            }
        }
        return found;
    };
    // The darkest grey of a cell: that of its figure.
    const auto ink = [&](const QModelIndex& index) {
        // Cut to the picture, so that no pixel outside it is asked for. In the light theme a
        // figure is darker than its background, so the darkest pixel belongs to the figure.
        const QRect r = days->visualRect(index).intersected(shot.rect());
        int darkest = 255;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
        }
        return darkest;
    };
    // An ordinary day as the measure: the 14th is in the range and is not the selected 10th, whose
    // cell may be drawn differently.
    const int inRange = ink(cell(QStringLiteral("14"), false));
    const int outside = qGray(AppTheme::current().colors.outline.rgb());
    // The limits below lie 30 and 10 under the grey, so they tell the two apart only if the shades
    // are well separated. Were the grey 150, an allowed day would have to be darker than 120, a
    // barred one at least 140, and the 14th darker than 90.
    ASSERT_GT(outside - inRange, 60) << "the grey must be told from the figures";
    const struct {
        const char* figure;
        bool last;
        bool allowed;
        const char* what;
    } cases[] = {
        {"26", false, false, "the month before, before the range"},
        {"29", false, true, "the month before, in the range"},
        {"15", false, true, "the last day allowed"},
        {"16", false, false, "this month, after the range"},
        {"1", true, false, "the month after"},
    };
    for (const auto& c : cases) {
        const QModelIndex index = cell(QString::fromLatin1(c.figure), c.last);
        ASSERT_TRUE(index.isValid()) << c.what;
        const int seen = ink(index);
        if (c.allowed) {
            EXPECT_LT(seen, outside - 30) << c.what << ": " << seen;
        } else {
            EXPECT_GE(seen, outside - 10) << c.what << ": " << seen;
        }
    }
    QTest::keyClick(calendar, Qt::Key_Escape);
    EXPECT_FALSE(awaitUi(picked).has_value());
}

}  // namespace
}  // namespace borvik
