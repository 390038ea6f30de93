#include "race/continuation_race_hook.h"

#include "core/utils/async_step.h"
#include "data/local/settings_store.h"
#include "features/ledger/ledger_ui_support.h"
#include "features/ledger/presentation/customer_form_sheet.h"
#include "features/reminders/reminder_notifications.h"
#include "features/reminders/reminder_providers.h"
#include "shared/widgets/app_text_field.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace borvik;
using namespace borvik::testing;

namespace {

// A future finished by a thread of its own once `start` is called, as the
// database's worker finishes the app's.
struct WorkerFinished {
    QPromise<int> promise;
    std::thread worker;

    WorkerFinished() { promise.start(); }
    ~WorkerFinished() {
        if (worker.joinable()) worker.join();
    }
    QFuture<int> future() { return promise.future(); }
    void start(int value) {
        worker = std::thread([this, value] {
            promise.addResult(value);
            promise.finish();
        });
    }
};

QString endOf(QFuture<int> future) {
    if (!QTest::qWaitFor([&] { return future.isFinished(); }, 5000)) return QStringLiteral("still running");
    if (future.isCanceled() && future.resultCount() == 0) return QStringLiteral("cancelled");
    return QStringLiteral("value %1").arg(future.result());
}

}  // namespace

// The window is real: Qt's own continuation, attached while a worker finishes
// the future, runs twice and crashes the process. This is what every
// continuation of the app's code was exposed to.
TEST(ContinuationRaceWindowTest, qtsOwnContinuationAttachedInTheWindowCrashes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ContinuationRaceWindow window;
            QObject context;
            WorkerFinished finished;
            finished.start(1);
            int runs = 0;
            finished.future().then(&context, [&runs](int) { ++runs; });
            finished.worker.join();
            for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
            // Still here: a second run without a crash is the race too; one
            // run means the window did not open, which fails the test.
            if (runs != 1) std::abort();
            std::_Exit(0);
        },
        "");
}

TEST(ContinuationRaceWindowTest, theHouseFormRunsOnceWhateverTheWindow) {
    ContinuationRaceWindow window;
    QObject context;
    WorkerFinished finished;
    int watched = 0;
    int followed = 0;
    finished.start(21);
    whenDone(finished.future(), &context, [&watched](QFuture<int>&) { ++watched; });
    QFuture<int> after = thenOn(finished.future(), &context, [&followed](int v) {
        ++followed;
        return v * 2;
    });
    EXPECT_EQ(endOf(after), QStringLiteral("value 42"));
    finished.worker.join();
    QTest::qWait(20);
    EXPECT_EQ(watched, 1);
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(ContinuationRaceWindow::held(), 1) << "the worker was held in the window";
    EXPECT_EQ(ContinuationRaceWindow::attachedWhileHeld(), 0) << "no Qt continuation was attached";
}

// A step bound to a context that goes before, while, or after the worker
// finishes: it runs at most once, never into a dead context, and what waits
// on it learns how it ended.
TEST(ContinuationRaceWindowTest, aContextGoneBeforeDuringOrAfterTheFinishEndsTheChainCancelled) {
    enum class Gone { before, during, after };
    for (const Gone gone : {Gone::before, Gone::during, Gone::after}) {
        SCOPED_TRACE(int(gone));
        ContinuationRaceWindow window(std::chrono::milliseconds(2000));
        QObject waiter;
        auto* context = new QObject;
        WorkerFinished finished;
        int runs = 0;
        QFuture<int> step = thenOn(finished.future(), context, [&runs](int v) {
            ++runs;
            return v;
        });
        // What waits on the step (a caller's next step) ends as it does.
        QFuture<int> waiting = thenOn(step, &waiter, [](int v) { return v; });
        if (gone == Gone::before) delete context;
        finished.start(7);
        if (gone == Gone::during) {
            // Marked finished, its finish still under way on the worker; no
            // event is let through meanwhile, as on a busy UI thread.
            QDeadlineTimer deadline(5000);
            while (ContinuationRaceWindow::held() == 0 && !deadline.hasExpired()) QThread::msleep(1);
            ASSERT_EQ(ContinuationRaceWindow::held(), 1);
            delete context;
            ContinuationRaceWindow::release();
        }
        finished.worker.join();
        if (gone == Gone::after) {
            EXPECT_EQ(endOf(step), QStringLiteral("value 7"));
            delete context;
        }
        const QString want = gone == Gone::after ? QStringLiteral("value 7") : QStringLiteral("cancelled");
        EXPECT_EQ(endOf(step), want);
        EXPECT_EQ(endOf(waiting), want);
        EXPECT_EQ(runs, gone == Gone::after ? 1 : 0);
    }
}

namespace {

class RaceLedgerTest : public LedgerUiFixture {
protected:
    int rowsIn(const char* table) {
        return int(awaitUi(m_db->read([table](Connection& c) {
            return c.scalar(QStringLiteral("SELECT count(*) FROM ") + QLatin1String(table))->toInteger();
        })));
    }
};

// The first customer of a new shop, with a phone: the phone's check and the
// save are answered by the database's worker while the form attaches its next
// step. It is saved once and the form closes with it.
TEST_F(RaceLedgerTest, theCustomerFormSavesOnceWhenTheWorkerAnswersInTheWindow) {
    QFuture<std::optional<Customer>> result = CustomerFormSheet::show(m_host.get(), container());
    QCoreApplication::processEvents();
    auto* form = topOverlay<CustomerFormSheet>();
    ASSERT_NE(form, nullptr);
    form->nameField()->setText(QStringLiteral("Bobur Paid"));
    QTest::keyClicks(form->phoneField()->lineEdit(), QStringLiteral("901000001"));
    {
        ContinuationRaceWindow window;
        form->save();
        ASSERT_TRUE(spinUntil([&] { return result.isFinished(); }));
        EXPECT_GT(ContinuationRaceWindow::held(), 0) << "the worker's answers came in the window";
        EXPECT_EQ(ContinuationRaceWindow::attachedWhileHeld(), 0);
    }
    const std::optional<Customer> saved = result.result();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->fullName, QStringLiteral("Bobur Paid"));
    EXPECT_EQ(saved->phone, QStringLiteral("+998901000001"));
    QTest::qWait(50);
    EXPECT_EQ(rowsIn("customers"), 1);
    EXPECT_EQ(overlayCount(), 0);
}

// A notification service that counts what it is asked to book.
class CountingNotifications : public LocalNotifications {
public:
    QMap<int, LocalNotification> kept;
    int schedules = 0;
    QFuture<bool> ensureReady() override { return QtFuture::makeReadyFuture(true); }
    QFuture<void> cancel(int id) override {
        kept.remove(id);
        return QtFuture::makeReadyFuture();
    }
    QFuture<void> schedule(const LocalNotification& n) override {
        ++schedules;
        kept.insert(n.id, n);
        return QtFuture::makeReadyFuture();
    }
};

class RaceRebookTest : public RaceLedgerTest {
protected:
    std::shared_ptr<CountingNotifications> m_service = std::make_shared<CountingNotifications>();
    std::vector<ProviderOverride> extraOverrides() override {
        return {overrideWithValue<LocalNotifications>(localNotificationsProvider, m_service)};
    }
};

// The rebook a save sets off reads its flag and its plan from the worker
// while it attaches its steps: each step runs once, and the bookings are in
// place when its future ends.
TEST_F(RaceRebookTest, theRebookBooksOnceWhenTheWorkerAnswersInTheWindow) {
    awaitUi(container().read(settingsStoreProvider)->write(QStringLiteral("reminder_notifications"), "1"));
    const Customer aziz = addCustomer(QStringLiteral("Aziz"));
    addDebt(aziz.id, 100'000'00, QDate(2024, 3, 1), DebtKind::qarz, QDate(2024, 3, 16));
    QFuture<void> rebooked;
    {
        ContinuationRaceWindow window;
        rebooked = rebookReminders(container(), L10nKind::en);
        ASSERT_TRUE(spinUntil([&] { return rebooked.isFinished(); }));
        EXPECT_GT(ContinuationRaceWindow::held(), 0);
        EXPECT_EQ(ContinuationRaceWindow::attachedWhileHeld(), 0);
    }
    EXPECT_FALSE(m_service->kept.isEmpty()) << "booked by the time the rebook ended";
    EXPECT_EQ(m_service->schedules, m_service->kept.size()) << "each booking made once";
}

}  // namespace
