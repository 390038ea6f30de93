#include "features/backup/backup_feature_support.h"

#include "core/desktop/end_holds.h"
#include "core/utils/async_step.h"
#include "core/utils/clock.h"

namespace borvik::testing {
namespace {

class BackupActionsTest : public BackupFeatureFixture {
public:
    template <class T>
    T finish(QFuture<T> future) {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        return await(future);
    }
    std::optional<BackupProblem> problemOf(QFuture<void> future) {
        EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
        try {
            future.waitForFinished();
        } catch (const BackupException& e) {
            return e.problem();
        }
        return std::nullopt;
    }
};

TEST_F(BackupActionsTest, restoreBringsBackTheBackupThenReloadsTheSyncFromTheStart) {
    seed();
    const std::optional<QString> saved = finish(borvik::exportBackup(*m_container, m_password));
    const QString name = backupFileName(Clock::nowUtc().toLocalTime().date());
    EXPECT_EQ(saved, QStringLiteral("/home/owner/") + name);
    ASSERT_EQ(m_shared.size(), 1);
    EXPECT_EQ(QFileInfo(m_shared.front()).fileName(), name);
    EXPECT_EQ(QFileInfo(QFileInfo(m_shared.front()).absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions()) << "the copy was readable by others before it was handed on";
    EXPECT_FALSE(QFile::exists(m_shared.front())) << "the temporary copy was left behind";
    const QByteArray bytes = m_sharedBytes;

    addCustomer(QStringLiteral("Soli"));
    const auto before = m_db;
    EXPECT_EQ(finish(inspectBackup(*m_container, bytes, m_password)).shopId, m_shop);
    finish(restoreBackup(*m_container, bytes, m_password));

    EXPECT_EQ(m_hold->events, (QStringList{"hold", "release", "fullReload"}));
    useContainerDatabase();
    EXPECT_NE(m_db, before) << "the database service was not recreated";
    EXPECT_ANY_THROW(await(before->read([](Connection&) { return 0; }))) << "the old database is still open";
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
    EXPECT_EQ(setting(QStringLiteral("sync_cursor")), std::nullopt);
    EXPECT_EQ(setting(QStringLiteral("pref_locale")), QStringLiteral("ru"));
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
}

TEST_F(BackupActionsTest, failedRestoreKeepsTheLiveFileAndTheAppWorksOnIt) {
    seed();
    const QByteArray bytes = exportBackup(m_password, m_shop);
    addCustomer(QStringLiteral("Soli"));
    // Closed first, so that the hash is the one the restore's own close leaves.
    await(m_db->close());
    const QByteArray closedHash = fileSha256(m_live);

    const QFuture<void> restore = restoreBackup(*m_container, bytes, QStringLiteral("not-the-password"));
    EXPECT_EQ(problemOf(restore), BackupProblem::wrongPassword);
    EXPECT_EQ(m_hold->events, (QStringList{"hold", "release"})) << "a failed restore ran the full reload";
    EXPECT_EQ(fileSha256(m_live), closedHash);

    useContainerDatabase();
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Soli", "Vali"}));
    EXPECT_EQ(setting(QStringLiteral("sync_cursor")), QStringLiteral("cursor-7"));
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
}

TEST_F(BackupActionsTest, restoreWaitsForTheRunningSyncBeforeClosingTheDatabase) {
    seed();
    const QByteArray bytes = exportBackup(m_password, m_shop);
    m_hold->keepHoldWaiting = true;
    const QFuture<void> restore = restoreBackup(*m_container, bytes, m_password);
    ASSERT_TRUE(waitUntil([&] { return m_hold->pendingHold != nullptr; }));
    settle();
    // The sync run still works on the live database.
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
    EXPECT_FALSE(restore.isFinished());

    m_hold->pendingHold->finish();
    finish(restore);
    EXPECT_EQ(m_hold->events, (QStringList{"hold", "release", "fullReload"}));
}

// Quitting while the restore waits for a sync run: the application's end
// waits for the steps under way on the pool and only then deletes the
// container, whose watchers alone could end that wait. Nothing of the
// restore may be parked on the pool meanwhile, and the ledger stays as it was.
TEST_F(BackupActionsTest, quittingWhileTheRestoreWaitsForASyncEndsAndKeepsTheLedger) {
    seed();
    const QByteArray bytes = exportBackup(m_password, m_shop);
    addCustomer(QStringLiteral("Soli"));
    m_hold->keepHoldWaiting = true;
    const QFuture<void> restore = restoreBackup(*m_container, bytes, m_password);
    ASSERT_TRUE(waitUntil([&] { return m_hold->pendingHold != nullptr; }));
    settle();

    // As the application's end: the pool's steps first, then its children.
    // The bound only guards against a wait that never ends.
    EXPECT_TRUE(detail::waitingPool().waitForDone(30000)) << "a restore step waits on the pool for the container";
    m_db.reset();
    m_container.reset();
    EXPECT_TRUE(waitUntil([&] { return restore.isFinished(); }));
    m_hold->pendingHold->finish();

    openLive();
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Soli", "Vali"}));
    EXPECT_EQ(setting(QStringLiteral("sync_cursor")), QStringLiteral("cursor-7"));
}

// Closing the window while the ledger's file is swapped: the swap is held
// for from its start until the new ledger is in place, so the window stays
// (and says "Finishing the restore…") and then goes; the reload that would
// follow is left to the next start.
TEST_F(BackupActionsTest, closingDuringTheSwapWaitsForItAndSkipsTheReload) {
    seed();
    const QByteArray bytes = exportBackup(m_password, m_shop);
    addCustomer(QStringLiteral("Soli"));
    auto holds = m_container->read(endHoldsProvider);
    QStringList seen;
    QObject::connect(holds.get(), &EndHolds::changed, holds.get(), [&] {
        if (holds->held() && !holds->endRequested()) {
            seen << QStringLiteral("held: ") + holds->why();
            holds->requestEnd();  // the window is closed now
        } else if (!holds->held()) {
            seen << QStringLiteral("free");
        }
    });
    finish(restoreBackup(*m_container, bytes, m_password));
    settle();

    EXPECT_EQ(seen, (QStringList{"held: Finishing the restore…", "free"}));
    EXPECT_EQ(m_hold->events, (QStringList{"hold", "release"})) << "the reload ran while the program ended";
    useContainerDatabase();
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
}

TEST_F(BackupActionsTest, withoutASessionNothingIsWrittenOrRestored) {
    seed();
    const QByteArray bytes = exportBackup(m_password, m_shop);
    m_db.reset();
    startContainer(std::nullopt);
    EXPECT_EQ(finish(borvik::exportBackup(*m_container, m_password)), std::nullopt);
    EXPECT_TRUE(m_shared.isEmpty());

    QFuture<BackupInfo> inspected = inspectBackup(*m_container, bytes, m_password);
    ASSERT_TRUE(waitUntil([&] { return inspected.isFinished(); }));
    try {
        inspected.waitForFinished();
        ADD_FAILURE() << "inspected without a session";
    } catch (const BackupException& e) {
        EXPECT_EQ(e.problem(), BackupProblem::differentShop);
    }
    EXPECT_EQ(problemOf(restoreBackup(*m_container, bytes, m_password)), BackupProblem::differentShop);
    EXPECT_TRUE(m_hold->events.isEmpty());
}

}  // namespace
}  // namespace borvik::testing
