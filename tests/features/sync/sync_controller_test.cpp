/*
 * Checks what makes the controller start a sync and how a sync's state is put into words and
 * icons. The fixture sets a real controller and engine over an in-memory database, and the tests
 * pull the triggers by hand: start() builds the controller, drawFrame() runs what it queued for
 * the next frame, count() changes the number of pending changes, and the fake connectivity reports
 * connections. triggeredRuns() then tells how many syncs the triggers started. The view test at
 * the end needs none of this and passes phase and count straight to the view functions.
 */
#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"
#include "core/state/state_test_support.h"
#include "core/theme/app_theme.h"
#include "core/theme/balance_colors.h"
#include "data/local/token_store.h"
#include "data/remote/api_client.h"
#include "data/remote/sync_api.h"
#include "features/sync/presentation/sync_view.h"
#include "features/sync/presentation/sync_widgets.h"
#include "features/sync/sync_providers.h"
#include "l10n/app_l10n.h"
#include "l10n/texts/sync_texts.h"
#include "network/qt_http_transport.h"
#include "platform/connectivity.h"
#include "platform/in_memory_secure_storage.h"

#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::drainEvents;

// Tests read the run count straight after report(), so they rely on the signal being handled
// before it returns. current() goes on saying Wifi whatever was reported.
class FakeConnectivity : public Connectivity {
public:
    QList<ConnectionKind> current() const override { return {ConnectionKind::Wifi}; }
    void report(QList<ConnectionKind> kinds) { Q_EMIT changed(kinds); }
};

// A controller over an engine whose service is out of reach (each run ends
// offline at once), with the pending count and the heartbeat set by the test.
class SyncTriggers : public ::testing::Test {
protected:
    std::shared_ptr<AppDatabase> database = std::make_shared<AppDatabase>(openDatabaseAt(QStringLiteral(":memory:")));
    InMemorySecureStorage storage;
    std::shared_ptr<TokenStore> tokens = std::make_shared<TokenStore>(&storage);
    std::shared_ptr<ApiClient> api =
        std::make_shared<ApiClient>([] {}, tokens, QUrl(QStringLiteral("http://127.0.0.1:1")), ApiClient::Timeouts{}, qtHttpTransport());
    // The same object is handed to the container, so setValue here is what the controller sees as
    // a change of the pending count.
    std::shared_ptr<AsyncController<qint64>> pending = std::make_shared<AsyncController<qint64>>();
    // An hour is far longer than a test, so the heartbeat adds no run of its own to the counts; no
    // value stands for no heartbeat.
    std::optional<std::chrono::milliseconds> heartbeat = std::chrono::hours(1);
    bool signedIn = true;
    std::unique_ptr<ProviderContainer> container;
    FakeConnectivity connectivity;
    // Callbacks the controller asked to have run on the next frame, kept until drawFrame() so that
    // a test decides when that frame comes.
    std::vector<std::function<void()>> frames;
    // Declared last and so destroyed first, while the container and the connectivity it was given
    // still exist.
    std::unique_ptr<SyncController> controller;

    // Set signedIn and heartbeat beforehand: the overrides read them when the container builds
    // those providers.
    void start() {
        pending->setValue(0);
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWith(syncServiceProvider,
                         [this](Ref&) {
                             auto ref = std::make_shared<SyncServiceRef>();
                             // Signed out is a reference holding no service, not a null reference.
                             if (signedIn) {
                                 ref->service = std::make_shared<SyncService>(std::make_shared<SyncApi>(api, "t"),
                                                                              database, QStringLiteral("s1"),
                                                                              QStringLiteral("u1"));
                             }
                             return ref;
                         }),
            overrideWithValue(pendingChangesProvider, pending),
            overrideWith(syncHeartbeatProvider,
                         [this](Ref&) { return std::make_shared<SyncHeartbeat>(SyncHeartbeat{heartbeat}); })});
        controller = std::make_unique<SyncController>(*container, &connectivity,
                                                      [this](std::function<void()> f) { frames.push_back(f); });
        // Short, so that the 150 ms of waitPastDebounce() leave 90 ms to spare.
        controller->setDebounceMs(60);
    }
    // The list is moved out before it is run, so a callback that asks for another frame adds to a
    // fresh list and waits for the next drawFrame().
    void drawFrame() {
        auto pendingFrames = std::move(frames);
        frames.clear();
        for (auto& f : pendingFrames) f();
    }
    void count(qint64 n) {
        pending->setValue(n);
        drainEvents();
    }
    // Long enough for a debounced sync that should not come to show.
    void waitPastDebounce() { QTest::qWait(150); }
    // One that should come is waited for, however late a loaded machine's timer fires.
    bool runsReach(int n) {
        return QTest::qWaitFor([&] { return controller->triggeredRuns() >= n; }, 5000);
    }
};

TEST_F(SyncTriggers, risesWithinTheWaitMakeOneDebouncedSync) {
    start();
    drawFrame();
    EXPECT_EQ(controller->triggeredRuns(), 1);  // the first frame
    count(1);
    count(2);
    count(3);
    EXPECT_EQ(controller->triggeredRuns(), 1);
    ASSERT_TRUE(runsReach(2));
    // If every one of the three rises had scheduled its own sync, the extra runs would show up in
    // this wait.
    waitPastDebounce();
    EXPECT_EQ(controller->triggeredRuns(), 2);
    count(0);  // a fall schedules nothing
    waitPastDebounce();
    EXPECT_EQ(controller->triggeredRuns(), 2);
    // A rise is measured from the last count, not the highest: 0 to 1 starts a sync although 3 was
    // reached before.
    count(1);
    ASSERT_TRUE(runsReach(3));
    EXPECT_EQ(controller->triggeredRuns(), 3);
}

TEST_F(SyncTriggers, connectivityEventsThatNameAConnectionSync) {
    start();
    // No frame has been drawn, so the first-frame sync is missing from the count. Of the three
    // reports, Wifi makes one run, Ethernet with Wifi makes one more, and None makes nothing: 2.
    connectivity.report({ConnectionKind::Wifi});
    connectivity.report({ConnectionKind::Ethernet, ConnectionKind::Wifi});
    connectivity.report({ConnectionKind::None});
    EXPECT_EQ(controller->triggeredRuns(), 2);
}

TEST_F(SyncTriggers, nothingIsScheduledWithoutASessionOrAHeartbeat) {
    struct Case {
        const char* name;
        bool signedIn;
        std::optional<std::chrono::milliseconds> heartbeat;
    };
    const Case cases[] = {{"signedOut", false, std::chrono::hours(1)}, {"noHeartbeat", true, std::nullopt}};
    for (const Case& c : cases) {
        signedIn = c.signedIn;
        heartbeat = c.heartbeat;
        start();
        drawFrame();
        connectivity.report({ConnectionKind::Wifi});
        count(4);
        waitPastDebounce();
        EXPECT_FALSE(controller->isArmed()) << c.name;
        EXPECT_EQ(controller->triggeredRuns(), 0) << c.name;
        // The controller works on the container that the next start() replaces, so it has to go
        // first.
        controller.reset();
    }
    signedIn = false;
    start();
    // Without a session a sync asked for by hand still gives a future, finished at once, with
    // nothing applied and no error.
    QFuture<SyncOutcome> outcome = controller->syncNow();
    ASSERT_TRUE(outcome.isFinished());
    EXPECT_EQ(outcome.result().applied, 0);
    EXPECT_EQ(outcome.result().error, nullptr);
}

TEST_F(SyncTriggers, aHoldDropsTriggersUntilReleased) {
    start();
    QFuture<void> held = controller->hold();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.isFinished(); }, 3000));
    // Triggers during a hold are lost, not saved up: this frame and the Wifi report leave no
    // trace, and after the release the Ethernet report makes the count 1, not 3.
    drawFrame();
    connectivity.report({ConnectionKind::Wifi});
    EXPECT_EQ(controller->triggeredRuns(), 0);
    EXPECT_TRUE(controller->syncNow().isFinished());
    controller->release();
    connectivity.report({ConnectionKind::Ethernet});
    EXPECT_EQ(controller->triggeredRuns(), 1);
}

TEST(SyncView, badgeAndSectionFollowPhaseThenPendingCount) {
    AppL10n::setActive(L10nKind::en);
    struct Case {
        const char* name;
        SyncPhase phase;
        qint64 pending;
        AccountIcon badgeIcon;
        SyncView::Tone badgeTone;
        QString text;
        QString count;
        AccountIcon sectionIcon;
    };
    // The phase decides first, and the count matters within it: an error shows "!" with nothing
    // pending but "3" with three, while idle reads "Synced" at 0 and "5 pending" at 5. While
    // syncing, the badge shows the sync icon and the section the upload cloud.
    const Case cases[] = {
        {"syncingWithTwo", SyncPhase::syncing, 2, AccountIcon::sync, SyncView::Tone::primary, QStringLiteral("Syncing"),
         QStringLiteral("2"), AccountIcon::cloudUpload},
        {"errorNothingPending", SyncPhase::error, 0, AccountIcon::errorOutline, SyncView::Tone::debt,
         QStringLiteral("Sync error"), QStringLiteral("!"), AccountIcon::errorOutline},
        {"errorThreePending", SyncPhase::error, 3, AccountIcon::errorOutline, SyncView::Tone::debt,
         QStringLiteral("Sync error"), QStringLiteral("3"), AccountIcon::errorOutline},
        {"offline", SyncPhase::offline, 0, AccountIcon::cloudOff, SyncView::Tone::outline, QStringLiteral("Offline"),
         QString(), AccountIcon::cloudOff},
        {"synced", SyncPhase::idle, 0, AccountIcon::cloudDone, SyncView::Tone::advance, QStringLiteral("Synced"),
         QString(), AccountIcon::cloudDone},
        {"waiting", SyncPhase::idle, 5, AccountIcon::cloudUpload, SyncView::Tone::warning, QStringLiteral("5 pending"),
         QStringLiteral("5"), AccountIcon::cloudUpload},
    };
    for (const Case& c : cases) {
        SyncStatus status;
        status.phase = c.phase;
        const SyncView badge = badgeView(status, c.pending);
        EXPECT_EQ(badge.icon, c.badgeIcon) << c.name;
        EXPECT_EQ(badge.tone, c.badgeTone) << c.name;
        EXPECT_EQ(badge.text, c.text) << c.name;
        EXPECT_EQ(badge.spinner, c.phase == SyncPhase::syncing) << c.name;
        EXPECT_EQ(badgeCount(status, c.pending), c.count) << c.name;
        const SyncView section = sectionView(status, c.pending);
        EXPECT_EQ(section.icon, c.sectionIcon) << c.name;
        EXPECT_EQ(section.text, c.text) << c.name;
    }
    // The active language is shared by the whole process, so it is set back for the tests that
    // follow.
    AppL10n::setActive(L10nKind::uz);
}

}  // namespace
}  // namespace borvik
