#pragma once

#include "core/state/provider.h"
#include "features/root/root_providers.h"
#include "features/auth/session_providers.h"
#include "data/backup/backup_test_support.h"
#include "features/backup/backup_actions.h"
#include "l10n/app_l10n.h"
#include "shared/widgets/save_copy_dialog.h"
#include "shared/widget_test_support.h"

#include <QFileInfo>
#include <QPromise>
#include <QStandardPaths>

namespace borvik::testing {

// Records what the restore asks of the sync engine. A hold can be kept
// waiting, as while a sync run is still in progress.
class FakeSyncHold : public RestoreSyncHold {
public:
    QStringList events;
    std::shared_ptr<QPromise<void>> pendingHold;
    bool keepHoldWaiting = false;

    QFuture<void> hold() override {
        events << QStringLiteral("hold");
        if (!keepHoldWaiting) return QtFuture::makeReadyFuture();
        pendingHold = std::make_shared<QPromise<void>>();
        pendingHold->start();
        return pendingHold->future();
    }
    void release() override { events << QStringLiteral("release"); }
    QFuture<void> fullReload() override {
        events << QStringLiteral("fullReload");
        return QtFuture::makeReadyFuture();
    }
};

// The live file lies where the app looks for it: HOME points into the
// fixture's folder, so "Documents/borvik.sqlite" is the fixture's own; and
// TMPDIR makes the fixture's temporary folder the app's.
class BackupFeatureFixture : public BackupFixture {
public:
    QByteArray m_home = qgetenv("HOME");
    QByteArray m_xdgConfig = qgetenv("XDG_CONFIG_HOME");
    QByteArray m_tmpdir = qgetenv("TMPDIR");
    std::shared_ptr<FakeSyncHold> m_hold = std::make_shared<FakeSyncHold>();
    QStringList m_shared;
    QByteArray m_sharedBytes;  // the file as it was handed over
    std::optional<QByteArray> m_picked;
    // The backup's file is saved through the app's own save dialog, as the
    // user does, instead of being handed over at once.
    bool m_saveThroughDialog = false;
    UserRole m_role = UserRole::owner;
    std::unique_ptr<ProviderContainer> m_container;

    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        qputenv("HOME", m_root.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_root.filePath(QStringLiteral("config")).toUtf8());
        m_live = liveDatabaseFile();
        ASSERT_TRUE(m_live.startsWith(m_root.path())) << m_live.toStdString();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(m_live).absolutePath()));
        qputenv("TMPDIR", m_temp.toUtf8());
        ASSERT_TRUE(QDir().mkpath(m_temp));
        ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(m_temp).canonicalPath());
        AppL10n::setActive(L10nKind::en);
        startContainer();
    }
    void TearDown() override {
        m_db.reset();  // the container's database, closed by the container
        m_container.reset();
        qputenv("HOME", m_home);
        if (m_tmpdir.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", m_tmpdir);
        if (m_xdgConfig.isNull()) qunsetenv("XDG_CONFIG_HOME");
        else qputenv("XDG_CONFIG_HOME", m_xdgConfig);
        AppL10n::setActive(L10nKind::uz);
    }

    Session session(const QString& shop) const {
        Session s;
        s.user.id = QStringLiteral("user-1");
        s.user.shopId = shop;
        s.user.role = m_role;
        s.shop.id = shop;
        return s;
    }

    void startContainer(std::optional<QString> shop = QStringLiteral("shop-1")) {
        std::optional<Session> signedIn;
        if (shop) signedIn = session(*shop);
        const QString live = m_live;
        m_container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWith(databaseProvider,
                         [live](Ref& ref) {
                             auto db = std::make_shared<AppDatabase>(openDatabaseAt(live, appConnectionOptions()));
                             ref.onDispose([db] { db->close(); });
                             return db;
                         }),
            overrideWithValue(currentSessionProvider, std::make_shared<std::optional<Session>>(signedIn)),
            overrideWithValue<RestoreSyncHold>(restoreSyncHoldProvider, m_hold),
            overrideWithValue(backupFileSharerProvider,
                              std::make_shared<BackupFileSharer>([this](QWidget* anchor, const QString& path) {
                                  if (m_saveThroughDialog) return saveCopyAs(anchor, path, QFileInfo(path).fileName());
                                  // The user saves the file where they like.
                                  m_shared << path;
                                  QFile file(path);
                                  m_sharedBytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                                  return QtFuture::makeReadyFuture(
                                      std::optional<QString>(QStringLiteral("/home/owner/%1").arg(QFileInfo(path).fileName())));
                              })),
            overrideWithValue(backupFilePickerProvider, std::make_shared<BackupFilePicker>([this](QWidget*) {
                                  return QtFuture::makeReadyFuture(m_picked);
                              })),
        });
        useContainerDatabase();
    }

    // The fixture's helpers work on the database the container holds now.
    void useContainerDatabase() { m_db = m_container->read(databaseProvider); }
};

}  // namespace borvik::testing
