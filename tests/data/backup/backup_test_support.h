/*
 * Gives backup tests a real SQLite ledger on disk that they can fill, export, snapshot, close and
 * reopen. SetUp opens the database once its folders exist, and the data helpers all work through
 * the shared m_db, blocking in await until the work is done, so a test reads as a straight
 * sequence. A test that swaps the live file calls closeLive first and openLive afterwards. The two
 * listing helpers then show which files an operation left behind.
 */
#pragma once

#include "data/backup/backup_archive.h"
#include "data/backup/backup_service.h"
#include "data/local/app_database.h"
#include "data/local/ledger_dao.h"
#include "data/local/settings_store.h"
#include "data/repositories/local_customer_repository.h"
#include "data/local/db_test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace borvik::testing {

// Gives lowercase hex, or an empty array when the file cannot be opened, so two unreadable files
// compare as equal.
inline QByteArray fileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// A live ledger file in write-ahead-log mode like the app's, in a private
// folder, with a temporary folder beside it. The temporary folder's name
// holds a single quote: VACUUM INTO must cope with it.
class BackupFixture : public ::testing::Test {
public:
    const QString m_shop = QStringLiteral("shop-1");
    const QString m_password = QStringLiteral("secret-42");
    // Must stay declared before m_live and m_temp, whose initialisers call it. Members die in
    // reverse order, so the folder is also removed only after m_db has been released.
    QTemporaryDir m_root;
    QString m_live = m_root.filePath(QStringLiteral("borvik.sqlite"));
    QString m_temp = m_root.filePath(QStringLiteral("tmp 'q'"));
    std::shared_ptr<AppDatabase> m_db;
    BackupService m_service;

    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(m_temp));
        openLive();
    }

    // m_db is null after closeLive, and also when an assertion in SetUp failed before openLive,
    // because GoogleTest runs TearDown even then.
    void TearDown() override {
        if (m_db) await(m_db->close());
    }

    void openLive() { m_db = std::make_shared<AppDatabase>(openDatabaseAt(m_live, appConnectionOptions())); }
    // Waits for the close to finish before dropping the pointer. Until openLive runs again, the
    // helpers that dereference m_db must not be called.
    void closeLive() {
        await(m_db->close());
        m_db.reset();
    }

    void addCustomer(const QString& name) {
        // Built anew on every call, so it is bound to the current m_db even after a reopen.
        auto dao = std::make_shared<const LedgerDao>(*m_db, m_shop, QStringLiteral("user-1"));
        LocalCustomerRepository customers(dao);
        await(customers.create(name, std::nullopt, std::nullopt, std::nullopt, false));
    }
    void setSetting(const QString& key, const QString& value) { await(SettingsStore(*m_db).write(key, value)); }
    std::optional<QString> setting(const QString& key) { return await(SettingsStore(*m_db).read(key)); }

    QStringList customerNames() {
        return await(m_db->read([](Connection& c) {
            QStringList names;
            c.forEachRow(QStringLiteral("SELECT full_name FROM customers ORDER BY full_name"), {},
                         [&](const RowView& row) { names << row.text(0); });
            return names;
        }));
    }

    // A ledger with two customers, a preference and the three sync keys.
    void seed() {
        addCustomer(QStringLiteral("Ali"));
        addCustomer(QStringLiteral("Vali"));
        setSetting(QStringLiteral("pref_locale"), QStringLiteral("ru"));
        setSetting(QStringLiteral("device_id"), QStringLiteral("device-1"));
        setSetting(QStringLiteral("sync_cursor"), QStringLiteral("cursor-7"));
        setSetting(QStringLiteral("last_sync_at"), QStringLiteral("2024-03-15T12:00:00.000Z"));
    }

    QByteArray exportBackup(const QString& password, const QString& shop) {
        return await(m_service.exportArchive(QStringLiteral("1.4.1+8"), *m_db, password, shop, m_temp));
    }

    // The live ledger as a plain SQLite file (what a backup carries).
    QByteArray snapshotOfLive() {
        const QString path = m_root.filePath(QStringLiteral("snapshot.sqlite"));
        // VACUUM INTO fails when its target already exists with content, so a leftover from an
        // earlier call has to go first.
        QFile::remove(path);
        // The result is one self-contained file that includes commits still sitting in the
        // write-ahead log, which a plain copy of the live file could miss.
        await(m_db->read([path](Connection& c) { c.execute(QStringLiteral("VACUUM INTO ?1"), {SqlValue(path)}); }));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        file.close();
        // Otherwise the snapshot would turn up in filesBesideLive.
        QFile::remove(path);
        return bytes;
    }

    QStringList temporaryLeftovers() const { return QDir(m_temp).entryList(QDir::Files | QDir::Hidden); }
    // Files in the live file's folder besides the live file itself.
    QStringList filesBesideLive() const {
        // While the database is open this can include SQLite's own -wal and -shm files. The
        // temporary folder is a directory, so it is not listed.
        QStringList files = QDir(m_root.path()).entryList(QDir::Files | QDir::Hidden);
        files.removeAll(QStringLiteral("borvik.sqlite"));
        return files;
    }
};

} // namespace borvik::testing
