/*
 * Drives the reminder screens, sheets, dialog and bell against the ledger fixture's repositories,
 * with only the link opener, the onboarding flag and the sync service replaced. Tests write
 * customers and debts, build a widget on the fixture's host, then poll until the change has
 * travelled through the providers to the screen. Sheets are found as the top overlay, and results
 * are read from the snackbar, the message log or the repositories. A second fixture swaps in a
 * reminder repository whose writes fail, to check what the user sees then.
 */
#include "core/router/app_router.h"
#include "core/router/router_provider.h"
#include "core/utils/clock.h"
#include "features/home/presentation/home_screen.h"
#include "features/ledger/presentation/customer_detail_view.h"
#include "features/more/presentation/more_screen.h"
#include "features/reminders/presentation/customer_messages_tab.h"
#include "features/reminders/presentation/expected_payments.h"
#include "features/sync/presentation/sync_widgets.h"
#include "features/sync/sync_providers.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/reminders/presentation/message_sheet.h"
#include "features/reminders/presentation/notifications_bell.h"
#include "features/reminders/presentation/reminder_gates.h"
#include "features/reminders/presentation/reminders_screen.h"
#include "features/reminders/reminder_providers.h"
#include "data/repositories/local_reminder_repository.h"
#include "core/utils/app_date.h"
#include "l10n/texts/reminders_texts.h"
#include "shared/widgets/app_button.h"
#include "shared/widgets/app_snackbar.h"
#include "shared/widgets/screen_widgets.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace borvik;
using namespace borvik::testing;

namespace {

namespace rt = texts::reminders;

// The reminder repository of the session, with its template save and its
// message log made to fail on demand.
class FailingReminders : public ReminderRepository {
public:
    // Shares the real repository, so reads go on showing stored data while the two writes fail.
    explicit FailingReminders(std::shared_ptr<ReminderRepository> real) : m_real(std::move(real)) {}
    WatchPtr<QList<ReminderSection>> watchReminders() const override { return m_real->watchReminders(); }
    QFuture<MessageTemplate> loadTemplate() const override { return m_real->loadTemplate(); }
    QFuture<void> saveTemplate(const MessageTemplate&) override { return failed(); }
    QFuture<void> logMessage(const QString&, MessageChannel, const QString&, const std::optional<QString>&) override {
        return failed();
    }
    WatchPtr<QList<MessageLogEntry>> watchMessages(const QString& id) const override { return m_real->watchMessages(id); }
    QFuture<std::optional<bool>> flag(const QString& key) const override { return m_real->flag(key); }
    QFuture<ReminderPlanInputs> planInputs(const QDate& lastDue) const override { return m_real->planInputs(lastDue); }

private:
    // The failure arrives inside a finished future and is not thrown at the call, so it takes the
    // path of a save that failed in the background. The tests build the same error text to compare
    // with the snackbar.
    static QFuture<void> failed() {
        return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(std::runtime_error("disk full")));
    }
    std::shared_ptr<ReminderRepository> m_real;
};

// Records links instead of opening them, so no outside program is started by a test.
class RemindersUiTest : public LedgerUiFixture {
protected:
    QList<QUrl> m_opened;
    // The answer the fake opener gives; false stands for a desktop where no program takes the
    // link.
    bool m_opens = true;

    std::vector<ProviderOverride> extraOverrides() override {
        // The opener reaches m_opened and m_opens through the fixture, so a test can change the
        // answer after the container has been built.
        return {overrideWith(messageLinkOpenerProvider,
                             [this](Ref&) {
                                 return new MessageLinkOpener([this](const QUrl& url) {
                                     m_opened.append(url);
                                     return m_opens;
                                 });
                             }),
                // The onboarding flag stays unknown, which lets the router in.
                overrideWithValue(routerOnboardingSeenProvider, std::make_shared<std::optional<bool>>()),
                // No service behind the dashboard's sync badge: an idle engine.
                overrideWithValue(syncServiceProvider, std::make_shared<SyncServiceRef>())};
    }
    // Due dates that must be late, today or soon are counted from here, so these cases do not
    // depend on the day they run.
    QDate today() const { return Clock::today(); }
    // Empty when no bar is on screen, which lets a test wait for any message by waiting for text.
    QString snackbar() {
        AppSnackbar* bar = AppSnackbar::visibleOn(m_host.get());
        return bar ? bar->text() : QString();
    }
    RemindersScreen* screen() {
        auto* s = new RemindersScreen(container(), m_host.get());
        s->resize(900, 800);
        s->show();
        return s;
    }
    // Headers are skipped before item() is asked for a row. The first match is returned, or -1
    // when the customer is not listed. A row number holds only until the list changes, so callers
    // look it up again for each action.
    int rowOf(RemindersScreen* s, const QString& customerName) {
        for (int row = 0; row < s->model()->rowCount(); ++row) {
            if (!s->model()->isHeader(row) && s->model()->item(row).customerName == customerName) return row;
        }
        return -1;
    }
    // A log that has not loaded yet reads as an empty list, so a test that expects an entry polls
    // until the size is 1.
    QList<MessageLogEntry> logOf(const QString& customerId) {
        const auto& state = container().read(messageLogProvider(customerId))->state();
        return state.value().value_or(QList<MessageLogEntry>());
    }
};

TEST_F(RemindersUiTest, showsTheEmptyStateWithoutReminders) {
    RemindersScreen* s = screen();
    ASSERT_TRUE(spinUntil([&] { return s->area()->showsEmpty(); }));
    EXPECT_EQ(s->model()->rowCount(), 0);
}

TEST_F(RemindersUiTest, extendingMovesOnlyTheLineOrTheDebtToTodayPlusTheSpan) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    const Customer bek = addCustomer(QStringLiteral("Bek"));
    // Amounts carry two extra digits for the hundredths, so this is 200 split into two lines of
    // 100. Only the line that is five days late puts Aziz on the list; the one 40 days ahead is
    // too far off.
    const Debt scheduled = addDebt(aziz.id, 200'00, QDate(2024, 1, 1), DebtKind::qarz, today().addDays(40),
                                   {{today().addDays(-5), 100'00}, {today().addDays(40), 100'00}});
    const Debt tomorrow = addDebt(bek.id, 50'00, QDate(2024, 1, 1), DebtKind::qarz, today().addDays(1));
    RemindersScreen* s = screen();
    ASSERT_TRUE(spinUntil([&] { return rowOf(s, QStringLiteral("Aziz")) >= 0 && rowOf(s, QStringLiteral("Bek")) >= 0; }));

    // The span is counted from today and not from the old due date: a line due five days ago moves
    // to today + 7, where adding to the old date would give today + 2.
    s->extend(rowOf(s, QStringLiteral("Aziz")), 7);
    ASSERT_TRUE(spinUntil([&] { return rowOf(s, QStringLiteral("Aziz")) < 0; }));  // due in a week: off the list
    const auto stored = awaitUi(container().read(debtRepositoryProvider)->findWithAllocations(scheduled.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->debt.dueDate, today().addDays(40)) << "the debt's own due date stays";
    EXPECT_EQ(stored->debt.installments[0].dueDate, today().addDays(7));

    // The row leaves on the ledger's change and the snackbar comes with the
    // save's answer, in either order; on a loaded machine the one can outlast
    // the other's few seconds on screen, so both are looked for at once.
    const QString told = rt::newDueDate().arg(AppDate::day(today().addDays(14), activeLocaleTag()));
    bool saidIt = false;
    // This debt has no installments, so its own due date moves: from today + 1 to today + 14, not
    // to today + 15.
    s->extend(rowOf(s, QStringLiteral("Bek")), 14);
    EXPECT_TRUE(spinUntil([&] {
        saidIt = saidIt || snackbar() == told;
        return saidIt && rowOf(s, QStringLiteral("Bek")) < 0;
    })) << snackbar().toStdString();
    EXPECT_EQ(awaitUi(container().read(debtRepositoryProvider)->findById(tomorrow.id))->dueDate, today().addDays(14));
}

TEST_F(RemindersUiTest, aLinkNoProgramOpensIsReportedAndNotLogged) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    // Set before the send, because the opener reads it when it is called.
    m_opens = false;
    MessageSheet::show(m_host.get(), container(), aziz);
    auto* sheet = topOverlay<MessageSheet>();
    ASSERT_NE(sheet, nullptr);
    // The message text is filled in after the sheet opens, so the test waits for it before
    // sending.
    ASSERT_TRUE(spinUntil([&] { return !sheet->textEdit()->toPlainText().isEmpty(); }));
    sheet->send(MessageChannel::sms);
    // The opener records the link before it answers, so the refused attempt still counts as one.
    EXPECT_EQ(m_opened.size(), 1);
    EXPECT_EQ(snackbar(), rt::linkFailed());
    // Lets work queued by the send run before the log is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(logOf(aziz.id).isEmpty());
}

TEST_F(RemindersUiTest, aDoubleSendOpensAndLogsOnce) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    auto future = MessageSheet::show(m_host.get(), container(), aziz);
    auto* sheet = topOverlay<MessageSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->textEdit()->toPlainText().isEmpty(); }));
    sheet->send(MessageChannel::whatsapp);
    // No events run between the two calls, so the second one meets the sheet while the first send
    // is still under way and has to be ignored.
    sheet->send(MessageChannel::whatsapp);
    awaitUi(future);
    EXPECT_EQ(m_opened.size(), 1);
    // The link takes the number as digits only: +998901234567 loses its plus sign.
    EXPECT_TRUE(m_opened[0].toString().startsWith(QStringLiteral("https://wa.me/998901234567?text=")));
    ASSERT_TRUE(spinUntil([&] { return logOf(aziz.id).size() == 1; }));
    EXPECT_EQ(logOf(aziz.id)[0].channel, MessageChannel::whatsapp);
    EXPECT_EQ(snackbar(), rt::channelOpened().arg(QStringLiteral("WhatsApp")));
}

TEST_F(RemindersUiTest, withoutAPhoneOnlyCopyWorksAndIsLogged) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    // Passing one debt to the sheet makes the text name that debt: 80'000'00 is shown as 80 000
    // and 1 March 2024 as 01.03.2024.
    const Debt debt = addDebt(aziz.id, 80'000'00, QDate(2024, 1, 1), DebtKind::qarz, QDate(2024, 3, 1));
    auto future = MessageSheet::show(m_host.get(), container(), aziz, debt);
    auto* sheet = topOverlay<MessageSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->textEdit()->toPlainText().isEmpty(); }));
    EXPECT_TRUE(sheet->textEdit()->toPlainText().contains(QStringLiteral("80 000")));
    EXPECT_TRUE(sheet->textEdit()->toPlainText().contains(QStringLiteral("01.03.2024")));
    // Without a phone there is no link to build, so the opener is not reached. The sheet stays
    // usable, which the copy below relies on.
    sheet->send(MessageChannel::telegram);
    EXPECT_EQ(snackbar(), rt::noPhone());
    EXPECT_TRUE(m_opened.isEmpty());
    sheet->send(MessageChannel::copy);
    awaitUi(future);
    // Exactly one entry also shows that the refused Telegram attempt left nothing in the log.
    ASSERT_TRUE(spinUntil([&] { return logOf(aziz.id).size() == 1; }));
    EXPECT_EQ(logOf(aziz.id)[0].channel, MessageChannel::copy);
}

TEST_F(RemindersUiTest, aMessageFromTheCustomerPageNamesWhatTheCustomerOwesInAll) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    addDebt(aziz.id, 30'000'00, QDate(2024, 1, 1), DebtKind::qarz, QDate(2024, 3, 1));
    // This debt has no due date, while the first one has; the message for the whole balance must
    // not borrow the first one's date.
    addDebt(aziz.id, 20'000'00, QDate(2024, 2, 1));
    pay(aziz.id, 5'000'00, QDate(2024, 3, 2));
    auto* page = new CustomerDetailView(container(), aziz.id, m_host.get());
    page->resize(900, 800);
    page->show();
    auto* tab = page->findChild<CustomerMessagesTab*>();
    ASSERT_NE(tab, nullptr);
    // The customer and the balance come from two providers that load separately, so both must hold
    // a value before the button is clicked.
    ASSERT_TRUE(spinUntil([&] {
        return container().read(customerDetailProvider(aziz.id))->state().hasValue() &&
               container().read(customerByIdProvider(aziz.id))->state().hasValue();
    }));
    tab->messageButton()->click();
    auto* sheet = topOverlay<MessageSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->textEdit()->toPlainText().isEmpty(); }));
    const QString text = sheet->textEdit()->toPlainText();
    // What is owed in all: 30 000 + 20 000 - 5 000 paid = 45 000.
    EXPECT_TRUE(text.contains(QStringLiteral("45 000"))) << text.toStdString();
    EXPECT_TRUE(text.contains(rt::noDueDate())) << text.toStdString();
}

TEST_F(RemindersUiTest, aBlankTemplateSavesTheBuiltInOne) {
    auto future = MessageTemplateSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<MessageTemplateSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->textEdit()->toPlainText().isEmpty(); }));
    // Spaces alone count as blank, so the built-in text is stored in their place and later
    // messages are not empty.
    sheet->textEdit()->setPlainText(QStringLiteral("   "));
    sheet->save();
    awaitUi(future);
    EXPECT_EQ(snackbar(), rt::templateSaved());
    EXPECT_EQ(awaitUi(container().read(reminderRepositoryProvider)->loadTemplate()), MessageTemplate::builtIn());
}

// Keeps the recording opener and the other overrides of the base fixture, and adds the failing
// repository on top.
class FailingRemindersUiTest : public RemindersUiTest {
protected:
    std::vector<ProviderOverride> extraOverrides() override {
        std::vector<ProviderOverride> overrides = RemindersUiTest::extraOverrides();
        overrides.push_back(overrideWith(reminderRepositoryProvider, [](Ref& ref) -> ReminderRepository* {
            auto dao = ref.watch(ledgerDaoProvider);
            // There is no repository without a ledger DAO, so null is passed on here and the
            // wrapper is built only around a real one.
            if (!dao) return nullptr;
            return new FailingReminders(std::make_shared<LocalReminderRepository>(std::shared_ptr<const LedgerDao>(dao)));
        }));
        return overrides;
    }
};

TEST_F(FailingRemindersUiTest, aFailedTemplateSaveIsShownAndKeepsTheText) {
    MessageTemplateSheet::show(m_host.get(), container());
    auto* sheet = topOverlay<MessageTemplateSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->textEdit()->toPlainText().isEmpty(); }));
    sheet->textEdit()->setPlainText(QStringLiteral("Salom, {name}"));
    sheet->save();
    ASSERT_TRUE(spinUntil([&] { return !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(), describeFailure(std::make_exception_ptr(std::runtime_error("disk full"))));
    // The same sheet is still on top, so the failure neither closed it nor opened a new one, and
    // the typed text is not lost.
    EXPECT_EQ(topOverlay<MessageTemplateSheet>(), sheet);
    EXPECT_EQ(sheet->textEdit()->toPlainText(), QStringLiteral("Salom, {name}"));
    EXPECT_TRUE(sheet->saveButton()->isEnabled()) << "a failed save lets the user try again";
}

TEST_F(FailingRemindersUiTest, failedWritesAreShownAndTheSheetStaysOpen) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"), QStringLiteral("+998901234567"));
    MessageSheet::show(m_host.get(), container(), aziz);
    auto* sheet = topOverlay<MessageSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return !sheet->textEdit()->toPlainText().isEmpty(); }));
    // The link itself opens here, since m_opens is true; it is the log entry after it that fails.
    sheet->send(MessageChannel::sms);
    ASSERT_TRUE(spinUntil([&] { return !snackbar().isEmpty(); }));
    EXPECT_EQ(snackbar(), describeFailure(std::make_exception_ptr(std::runtime_error("disk full"))));
    EXPECT_EQ(topOverlay<MessageSheet>(), sheet);
    EXPECT_TRUE(sheet->button(MessageChannel::sms)->isEnabled()) << "a failed log lets the user try again";
}

TEST_F(RemindersUiTest, theDialogShowsOnceWhenSomethingIsDueNow) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    // Two days overdue, so the dialog has a reason to appear at start.
    addDebt(aziz.id, 10'00, QDate(2024, 1, 1), DebtKind::qarz, today().addDays(-2));
    auto* scheduler = new ReminderScheduler(container(), new QWidget, m_host.get());
    scheduler->show();
    ASSERT_TRUE(spinUntil([&] { return topOverlay<TodayRemindersDialog>() != nullptr; }));
    topOverlay<TodayRemindersDialog>()->closeButton()->click();
    ASSERT_TRUE(spinUntil([&] { return overlayCount() == 0; }));
    // Also due now, so it would bring the dialog up again if showing it once did not hold it back.
    addDebt(aziz.id, 20'00, QDate(2024, 1, 1), DebtKind::qarz, today());
    QCoreApplication::processEvents();
    EXPECT_TRUE(scheduler->dialogShown());
    EXPECT_EQ(overlayCount(), 0) << "once per shell";
}

TEST_F(RemindersUiTest, theBellCountsTheReminderItems) {
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    // One item is late and one is still ahead; the badge counts both, which makes 2.
    addDebt(aziz.id, 10'00, QDate(2024, 1, 1), DebtKind::qarz, today().addDays(-2));
    addDebt(aziz.id, 10'00, QDate(2024, 1, 1), DebtKind::qarz, today().addDays(2));
    auto* bell = new NotificationsBell(container(), m_host.get());
    ASSERT_TRUE(spinUntil([&] { return bell->badgeText() == QStringLiteral("2"); }));
    EXPECT_EQ(bell->toolTip(), rt::notifications());
}

TEST_F(RemindersUiTest, theDashboardExpectsTheFirstFiveItemsDueTodayOrSoon) {
    const Customer late = addCustomer(QStringLiteral("Late"));
    // With only an overdue debt the card has no names to show, so its hint must be visible.
    addDebt(late.id, 10'00, QDate(2024, 1, 1), DebtKind::qarz, today().addDays(-2));
    auto* home = new HomeScreen(container(), container().read(routerProvider).get(), m_host.get());
    home->resize(1200, 900);
    home->show();
    ExpectedPayments* expected = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // Looked up again on each pass, so the test also works when the card is built late or
        // replaced.
        expected = home->findChild<ExpectedPayments*>();
        return expected && !expected->hint()->isHidden();
    }));
    EXPECT_TRUE(expected->shownNames().isEmpty()) << "overdue items are not expected any more";
    // The sync state, then the bell, in the dashboard's bar.
    EXPECT_NE(home->findChild<SyncIndicator*>(), nullptr);
    EXPECT_NE(home->findChild<NotificationsBell*>(), nullptr);

    // Seven items due from today on, entered latest first.
    for (int day = 3; day >= 0; --day) {
        for (const QString& suffix : {QStringLiteral("a"), QStringLiteral("b")}) {
            // Days 3, 2 and 1 get two customers each and today gets one: 2 + 2 + 2 + 1 = 7.
            if (day == 0 && suffix == QStringLiteral("b")) continue;
            const Customer c = addCustomer(QStringLiteral("Due%1%2").arg(day).arg(suffix));
            addDebt(c.id, 10'00, QDate(2024, 1, 1), DebtKind::qarz, today().addDays(day));
        }
    }
    // The last one written is due today, so it leads once the list has caught up.
    ASSERT_TRUE(spinUntil([&] {
        expected = home->findChild<ExpectedPayments*>();
        // value(0) gives an empty string for an empty list, so the check needs no size test while
        // the names are still loading.
        return expected && expected->shownNames().value(0) == QStringLiteral("Due0a");
    }));
    const QStringList names = expected->shownNames();
    // By due date the five are Due0a, Due1a, Due1b, Due2a and Due2b, which leaves both customers
    // of day 3 out. Entering them latest first shows that the order comes from the dates and not
    // from the writing.
    EXPECT_EQ(names.size(), ExpectedPayments::shownItems);
    EXPECT_FALSE(names.contains(QStringLiteral("Late")));
    EXPECT_FALSE(names.contains(QStringLiteral("Due3a")));
    EXPECT_TRUE(expected->hint()->isHidden());

    expected->allButton()->click();
    // The button leads to the full list, where the items cut from the card can be seen.
    EXPECT_EQ(container().read(routerProvider)->location(), QStringLiteral("/reminders"));
}

TEST_F(RemindersUiTest, theProfilePageCarriesTheBell) {
    auto* more = new MoreScreen(container(), *container().read(routerProvider), m_host.get());
    more->show();
    // The bell is part of the page from the start, so no wait for data is needed.
    EXPECT_NE(more->findChild<NotificationsBell*>(), nullptr);
}

}  // namespace
