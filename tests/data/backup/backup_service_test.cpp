#include "data/backup/backup_test_support.h"

#include "data/backup/live_file.h"

#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>

#include <nlohmann/json.hpp>
#include <zip.h>

#include <functional>

namespace borvik::testing {
namespace {

using backup::ArchiveEntry;

QByteArray manifestText(const QString& shop, const QString& schemaVersion = QStringLiteral("9"),
                        const QString& createdAt = QStringLiteral("\"2025-03-05T10:11:12.345Z\"")) {
    return QStringLiteral(R"({"format":1,"schema_version":%1,"shop_id":"%2","app_version":"1.4.1+8","created_at":%3})")
        .arg(schemaVersion, shop, createdAt)
        .toUtf8();
}

QByteArray encrypted(std::vector<ArchiveEntry> entries, const QByteArray& password) {
    return backup::writeEncryptedArchive(entries, password);
}

// An archive whose first entry is stored in the clear and the second encrypted.
QByteArray withClearFirstEntry(const std::vector<ArchiveEntry>& entries, const char* password) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_source_keep(target);
    for (size_t i = 0; i < entries.size(); ++i) {
        zip_source_t* source = zip_source_buffer(archive, entries[i].data.constData(), entries[i].data.size(), 0);
        const auto index = zip_file_add(archive, entries[i].name.toUtf8().constData(), source, 0);
        if (i > 0) zip_file_set_encryption(archive, index, ZIP_EM_AES_256, password);
    }
    zip_close(archive);
    zip_source_open(target);
    zip_source_seek(target, 0, SEEK_END);
    QByteArray out(zip_source_tell(target), '\0');
    zip_source_seek(target, 0, SEEK_SET);
    zip_source_read(target, out.data(), out.size());
    zip_source_close(target);
    zip_source_free(target);
    return out;
}

quint32 le32(const QByteArray& b, qsizetype at) {
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16 |
           quint32(quint8(b[at + 3])) << 24;
}
quint16 le16(const QByteArray& b, qsizetype at) { return quint16(quint8(b[at]) | quint8(b[at + 1]) << 8); }

// Where an entry's stored data (salt, verifier, ciphertext, authentication
// code) lies in an archive we wrote.
struct StoredEntry {
    qsizetype header = -1;
    qsizetype data = -1;
    qsizetype size = 0;
};
StoredEntry locate(const QByteArray& zip, const QByteArray& name) {
    StoredEntry entry;
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4)) {
        const quint16 nameLength = le16(zip, at + 26);
        if (zip.mid(at + 30, nameLength) != name) continue;
        entry.header = at;
        entry.data = at + 30 + nameLength + le16(zip, at + 28);
        entry.size = le32(zip, at + 18);
        return entry;
    }
    return entry;
}

QByteArray flipped(QByteArray bytes, qsizetype at) {
    bytes[at] = char(bytes[at] ^ 0x5a);
    return bytes;
}

class BackupServiceTest : public BackupFixture {
public:
    QByteArray validBackup() { return exportBackup(m_password, m_shop); }
    // A plain database at another schema version than the current one.
    QByteArray databaseAtVersion(int version) {
        QByteArray bytes = snapshotOfLive();
        // The user version is the big-endian integer at offset 60 of the header.
        for (int i = 0; i < 4; ++i) bytes[60 + i] = char((quint32(version) >> (24 - 8 * i)) & 0xff);
        return bytes;
    }
    QByteArray backupOf(const QByteArray& manifest, const QByteArray& database) {
        return encrypted({{"meta.json", manifest}, {"qemdo.sqlite", database}}, m_password.toUtf8());
    }
};

TEST_F(BackupServiceTest, restoreBringsBackTheLedgerWithoutItsSyncKeys) {
    seed();
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    const QByteArray file = validBackup();
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);

    addCustomer(QStringLiteral("Soli"));
    setSetting(QStringLiteral("pref_locale"), QStringLiteral("en"));

    const BackupInfo info = m_service.inspect(file, m_shop, m_password);
    EXPECT_EQ(info.schemaVersion, 9);
    EXPECT_EQ(info.shopId, m_shop);
    EXPECT_GE(info.createdAt, before);
    EXPECT_LE(info.createdAt, after);

    closeLive();
    m_service.restoreInto(file, m_password, m_live, m_temp, m_shop);
    openLive();

    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
    EXPECT_EQ(setting(QStringLiteral("pref_locale")), QStringLiteral("ru"));
    for (const char* key : {"device_id", "sync_cursor", "last_sync_at"}) {
        EXPECT_EQ(setting(QString::fromLatin1(key)), std::nullopt) << key;
    }
    EXPECT_EQ(await(m_db->customSelect(QStringLiteral("PRAGMA user_version"))).row(0).value(0).toInteger(), 9);
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
    EXPECT_TRUE(filesBesideLive().filter(QStringLiteral("borvik.sqlite.")).isEmpty())
        << filesBesideLive().join(u',').toStdString();
}

// What this device keeps for its own sync (a base row an older version left
// past its transaction, who is signed in here) is no part of a backup, and
// an older backup that carries it does not bring it back.
TEST_F(BackupServiceTest, aBackupCarriesNoneOfThisDevicesSyncKeeping) {
    seed();
    await(m_db->transaction([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO sync_base_rows (table_name, entity_id, row) VALUES ('customers', 'x', '{}')"));
    }));
    setSetting(QStringLiteral("author_id"), QStringLiteral("user-1"));
    const QByteArray file = validBackup();

    const std::vector<ArchiveEntry> entries = backup::readEncryptedArchive(file, {m_password.toUtf8()});
    const auto database = std::find_if(entries.begin(), entries.end(), [](const ArchiveEntry& entry) {
        return entry.name == QLatin1String(BackupService::kDatabaseEntry);
    });
    ASSERT_NE(database, entries.end());
    const QString copy = m_root.filePath(QStringLiteral("carried.sqlite"));
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(database->data);
    out.close();
    auto carried = Connection::open(copy);
    EXPECT_EQ(carried->scalar(QStringLiteral("SELECT COUNT(*) FROM sync_base_rows"))->toInteger(), 0);
    EXPECT_EQ(carried->scalar(QStringLiteral("SELECT COUNT(*) FROM sync_meta WHERE key = 'author_id'"))->toInteger(), 0);
    carried.reset();

    const QByteArray older = backupOf(manifestText(m_shop), snapshotOfLive());
    closeLive();
    m_service.restoreInto(older, m_password, m_live, m_temp, m_shop);
    openLive();
    EXPECT_EQ(await(m_db->customSelect(QStringLiteral("SELECT COUNT(*) FROM sync_base_rows"))).row(0).value(0).toInteger(),
              0);
    EXPECT_EQ(setting(QStringLiteral("author_id")), std::nullopt);
}

TEST_F(BackupServiceTest, olderLedgerIsUpgradedByTheRestore) {
    seed();
    const QByteArray file = backupOf(manifestText(m_shop, QStringLiteral("8")), databaseAtVersion(8));
    EXPECT_EQ(m_service.inspect(file, m_shop, m_password).schemaVersion, 8);
    closeLive();
    m_service.restoreInto(file, m_password, m_live, m_temp, m_shop);
    openLive();
    EXPECT_EQ(await(m_db->customSelect(QStringLiteral("PRAGMA user_version"))).row(0).value(0).toInteger(), 9);
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
}

TEST_F(BackupServiceTest, archiveHasTwoAe1EntriesWithTheirOwnSaltsAndACompactManifest) {
    seed();
    const QByteArray file = validBackup();
    const auto entries = backup::readEncryptedArchive(file, {m_password.toUtf8()});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "meta.json");
    EXPECT_EQ(entries[1].name, "qemdo.sqlite");
    EXPECT_TRUE(entries[1].data.startsWith("SQLite format 3"));

    const auto manifest = nlohmann::ordered_json::parse(entries[0].data.toStdString());
    std::vector<std::string> keys;
    for (const auto& item : manifest.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "schema_version", "shop_id", "app_version", "created_at"}));
    EXPECT_EQ(manifest.dump(), entries[0].data.toStdString());  // compact, no blanks
    EXPECT_EQ(manifest["format"], 1);
    EXPECT_EQ(manifest["app_version"], "1.4.1+8");

    QByteArrayList salts;
    for (const ArchiveEntry& entry : entries) {
        SCOPED_TRACE(entry.name.toStdString());
        const StoredEntry stored = locate(file, entry.name.toUtf8());
        ASSERT_GE(stored.header, 0);
        EXPECT_EQ(le16(file, stored.header + 6), 0x0801);   // encrypted, UTF-8 names
        EXPECT_EQ(le16(file, stored.header + 8), 99);       // AES
        EXPECT_EQ(le32(file, stored.header + 14), backup::zipCrc32(entry.data));
        const qsizetype extra = stored.header + 30 + le16(file, stored.header + 26);
        EXPECT_EQ(file.mid(extra, 11), QByteArray::fromHex("0199" "0700" "0100" "4145" "03" "0800"));
        salts << file.mid(stored.data, 16);
    }
    EXPECT_NE(salts[0], salts[1]);
    // A second backup of the same ledger gets new salts.
    EXPECT_NE(locate(validBackup(), "meta.json").header, -1);
    EXPECT_NE(validBackup().mid(locate(file, "meta.json").data, 16), salts[0]);
}

TEST_F(BackupServiceTest, sevenZipAcceptsOurBackupAndWeAcceptItsArchive) {
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    if (sevenZip.isEmpty()) GTEST_SKIP() << "7z is not installed (package p7zip-full)";
    seed();
    const QString ours = m_root.filePath(QStringLiteral("ours.bvk"));
    {
        QFile out(ours);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(validBackup());
    }
    const auto run = [&](const QStringList& arguments, const QString& folder = QString()) {
        QProcess process;
        if (!folder.isEmpty()) process.setWorkingDirectory(folder);
        process.start(sevenZip, arguments);
        process.waitForFinished(60000);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    EXPECT_EQ(run({"t", "-p" + m_password, ours}), 0);
    EXPECT_NE(run({"t", "-pwrong-password", ours}), 0);

    const QString folder = m_root.filePath(QStringLiteral("7z-input"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const ArchiveEntry& entry : std::vector<ArchiveEntry>{{"meta.json", manifestText(m_shop)},
                                                                {"qemdo.sqlite", snapshotOfLive()}}) {
        QFile file(QDir(folder).filePath(entry.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(entry.data);
    }
    const QString theirs = m_root.filePath(QStringLiteral("theirs.zip"));
    ASSERT_EQ(run({"a", "-tzip", "-mem=AES256", "-p" + m_password, theirs, "meta.json", "qemdo.sqlite"}, folder), 0);
    QFile file(theirs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    EXPECT_EQ(m_service.inspect(bytes, m_shop, m_password).shopId, m_shop);
    EXPECT_THROW(m_service.inspect(bytes, m_shop, QStringLiteral("wrong-password")), BackupException);
    addCustomer(QStringLiteral("Soli"));
    closeLive();
    m_service.restoreInto(bytes, m_password, m_live, m_temp, m_shop);
    openLive();
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
}

// ---- Files that must be refused -------------------------------------------

struct BadFile {
    const char* name;
    std::function<QByteArray(BackupServiceTest&)> make;
    // What inspect says; none where only the restore can see the fault.
    std::optional<BackupProblem> inspect;
    BackupProblem restore;
    const char* password = "secret-42";
};

class BadFileTest : public BackupServiceTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadFileTest, isRefusedWithItsProblemAndTheLiveFileStaysAsItWas) {
    const BadFile& bad = GetParam();
    seed();
    const QByteArray file = bad.make(*this);
    closeLive();
    const QByteArray liveHash = fileSha256(m_live);
    ASSERT_FALSE(liveHash.isEmpty());

    const QString password = QString::fromUtf8(bad.password);
    if (bad.inspect) {
        try {
            m_service.inspect(file, m_shop, password);
            ADD_FAILURE() << "inspect accepted the file";
        } catch (const BackupException& e) {
            EXPECT_EQ(e.problem(), *bad.inspect) << e.what();
        }
    } else {
        EXPECT_NO_THROW(m_service.inspect(file, m_shop, password));
    }
    try {
        m_service.restoreInto(file, password, m_live, m_temp, m_shop);
        ADD_FAILURE() << "the restore accepted the file";
    } catch (const BackupException& e) {
        EXPECT_EQ(e.problem(), bad.restore) << e.what();
    }
    EXPECT_EQ(fileSha256(m_live), liveHash);
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
    EXPECT_TRUE(filesBesideLive().isEmpty()) << filesBesideLive().join(u',').toStdString();
    openLive();
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
}

const BadFile kBadFiles[] = {
    {"wrongPassword", [](BackupServiceTest& t) { return t.validBackup(); }, BackupProblem::wrongPassword,
     BackupProblem::wrongPassword, "secret-43"},
    {"truncated", [](BackupServiceTest& t) { QByteArray f = t.validBackup(); return f.left(f.size() * 2 / 3); },
     BackupProblem::notABackup, BackupProblem::notABackup},
    {"corruptedCiphertext",
     [](BackupServiceTest& t) {
         const QByteArray f = t.validBackup();
         return flipped(f, locate(f, "qemdo.sqlite").data + 18 + 200);
     },
     BackupProblem::notABackup, BackupProblem::notABackup},
    {"tamperedAuthenticationCode",
     [](BackupServiceTest& t) {
         const QByteArray f = t.validBackup();
         const StoredEntry e = locate(f, "meta.json");
         return flipped(f, e.data + e.size - 1);
     },
     BackupProblem::notABackup, BackupProblem::notABackup},
    {"notAZip", [](BackupServiceTest&) { return QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n"); },
     BackupProblem::notABackup, BackupProblem::notABackup},
    {"anotherShop", [](BackupServiceTest& t) { return t.exportBackup(t.m_password, QStringLiteral("shop-2")); },
     BackupProblem::differentShop, BackupProblem::differentShop},
    {"newerSchemaInManifest",
     [](BackupServiceTest& t) { return t.backupOf(manifestText(t.m_shop, "10"), t.snapshotOfLive()); },
     BackupProblem::newerSchema, BackupProblem::newerSchema},
    {"newerSchemaInDatabaseOnly",
     [](BackupServiceTest& t) { return t.backupOf(manifestText(t.m_shop), t.databaseAtVersion(10)); }, std::nullopt,
     BackupProblem::newerSchema},
    {"unencryptedEntry",
     [](BackupServiceTest& t) {
         return withClearFirstEntry({{"meta.json", manifestText(t.m_shop)}, {"qemdo.sqlite", t.snapshotOfLive()}},
                                    "secret-42");
     },
     BackupProblem::notABackup, BackupProblem::notABackup},
    {"ordinaryZipWithoutTheEntries",
     [](BackupServiceTest&) { return encrypted({{"photo.jpg", QByteArray(500, 'x')}}, "secret-42"); },
     BackupProblem::notABackup, BackupProblem::notABackup},
    {"noDatabaseEntry",
     [](BackupServiceTest& t) { return encrypted({{"meta.json", manifestText(t.m_shop)}}, "secret-42"); },
     std::nullopt, BackupProblem::notABackup},
    {"manifestNotJson",
     [](BackupServiceTest& t) { return t.backupOf("\x01\x02 not json", t.snapshotOfLive()); },
     BackupProblem::wrongPassword, BackupProblem::wrongPassword},
    {"manifestNotUtf8",
     [](BackupServiceTest& t) { return t.backupOf("{\"shop_id\":\"\xff\xfe\"}", t.snapshotOfLive()); },
     BackupProblem::wrongPassword, BackupProblem::wrongPassword},
    {"manifestNotAnObject", [](BackupServiceTest& t) { return t.backupOf("[1,2]", t.snapshotOfLive()); },
     BackupProblem::notABackup, BackupProblem::notABackup},
};

INSTANTIATE_TEST_SUITE_P(Backup, BadFileTest, ::testing::ValuesIn(kBadFiles),
                         [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// Failures that are not a problem of the file's: they reach the caller as
// they are, and the live file stays.
TEST_F(BackupServiceTest, otherRestoreFailuresPassOnAndLeaveTheLiveFile) {
    seed();
    const QByteArray notADatabase = backupOf(manifestText(m_shop), QByteArray(8192, 'z'));
    const QByteArray good = validBackup();

    // The live database is still open, with changes in its log.
    addCustomer(QStringLiteral("Soli"));
    const QString wal = m_live + QStringLiteral("-wal");
    ASSERT_GT(QFileInfo(wal).size(), 0);
    const QByteArray openHash = fileSha256(m_live);
    EXPECT_THROW(m_service.restoreInto(good, m_password, m_live, m_temp, m_shop), DatabaseError);
    EXPECT_EQ(fileSha256(m_live), openHash);
    EXPECT_EQ(customerNames(), (QStringList{"Ali", "Soli", "Vali"}));

    closeLive();
    const QByteArray closedHash = fileSha256(m_live);
    try {
        m_service.restoreInto(notADatabase, m_password, m_live, m_temp, m_shop);
        ADD_FAILURE() << "a database entry that is no database was restored";
    } catch (const BackupException& e) {
        ADD_FAILURE() << e.what();
    } catch (const DatabaseError&) {
    }
    EXPECT_EQ(fileSha256(m_live), closedHash);
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
}

TEST_F(BackupServiceTest, failedExportLeavesNoCopy) {
    seed();
    // The writer refuses a password with a zero character, after the copy
    // of the ledger was made.
    EXPECT_ANY_THROW(exportBackup(QStringLiteral("bad\u0000password"), m_shop));
    EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
}

// Quitting while a backup is made: the export stops, whether before its
// archive or inside it, keeps no copy of the ledger, and the ledger itself is
// untouched. The ledger carries a large setting, so that its archive takes a
// while to write.
TEST_F(BackupServiceTest, cancelledExportKeepsNothingAndLeavesTheLedgerWhole) {
    seed();
    QByteArray bulk(8 * 1024 * 1024, Qt::Uninitialized);
    quint32 state = 11;
    for (char& byte : bulk) {
        state = state * 1664525u + 1013904223u;
        byte = char('a' + (state >> 24) % 26);
    }
    setSetting(QStringLiteral("bulk"), QString::fromLatin1(bulk));
    for (const bool whileWriting : {false, true}) {
        SCOPED_TRACE(whileWriting ? "cancelled once the copy is made" : "cancelled before the export");
        auto cancel = std::make_shared<std::atomic<bool>>(!whileWriting);
        std::atomic<bool> exportEnded(false);
        // Sets the flag as soon as the ledger's copy is there to archive.
        std::unique_ptr<QThread> canceller(QThread::create([this, cancel, &exportEnded] {
            while (!cancel->load() && !exportEnded.load()) {
                if (!temporaryLeftovers().isEmpty()) cancel->store(true);
                QThread::usleep(200);
            }
        }));
        canceller->start();
        QFuture<QByteArray> exported =
            m_service.exportArchive(QStringLiteral("1.4.1+8"), *m_db, m_password, m_shop, m_temp, cancel);
        EXPECT_THROW(await(exported), backup::ArchiveWriteCancelled);
        exportEnded.store(true);
        canceller->wait();
        EXPECT_TRUE(temporaryLeftovers().isEmpty()) << temporaryLeftovers().join(u',').toStdString();
        EXPECT_EQ(customerNames(), (QStringList{"Ali", "Vali"}));
        EXPECT_EQ(setting(QStringLiteral("bulk")), QString::fromLatin1(bulk));
        EXPECT_EQ(await(m_db->customSelect(QStringLiteral("PRAGMA integrity_check"))).row(0).value(0).toText(),
                  QStringLiteral("ok"));
    }
}

// ---- Passwords -----------------------------------------------------------

struct PasswordCase {
    const char* name;
    QByteArray writtenWith;  // the bytes the archive was encrypted under
    QString typed;
    bool opens;
};

class PasswordTest : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(PasswordTest, opensOnlyWithTheSamePassword) {
    const PasswordCase& c = GetParam();
    const QByteArray zip = encrypted({{"meta.json", "{}"}}, c.writtenWith);
    if (c.opens) {
        EXPECT_EQ(backup::readEncryptedArchive(zip, backup::passwordCandidates(c.typed)).front().data, "{}");
    } else {
        try {
            backup::readEncryptedArchive(zip, backup::passwordCandidates(c.typed));
            ADD_FAILURE() << "opened";
        } catch (const backup::ArchiveError& e) {
            EXPECT_EQ(e.failure(), backup::ArchiveFailure::wrongPassword);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Backup, PasswordTest,
    ::testing::Values(
        PasswordCase{"ascii", "secret-42", "secret-42", true},
        PasswordCase{"asciiWrong", "secret-42", "Secret-42", false},
        PasswordCase{"cyrillicWrittenAsUtf8", QString("пароль-1").toUtf8(), "пароль-1", true},
        // Older files: one byte per UTF-16 unit ("а" U+0430 gives "0").
        PasswordCase{"cyrillicWrittenOneBytePerUnit", QByteArray("\x3f\x30\x40\x3e\x3b\x4c-1"), "пароль-1", true},
        // Written as UTF-8, a non-Latin password is not the same as the Latin
        // text of its low bytes.
        PasswordCase{"lowBytesDoNotOpenUtf8", QString("пароль-1").toUtf8(), QString::fromLatin1("\x3f\x30\x40\x3e\x3b\x4c-1"),
                     false},
        PasswordCase{"otherCyrillic", QString("пароль-1").toUtf8(), "парол-1", false}),
    [](const ::testing::TestParamInfo<PasswordCase>& info) { return std::string(info.param.name); });

// ---- Manifest ------------------------------------------------------------

TEST(BackupManifest, createdAtHasMillisecondsAndMicrosecondsWhenThereAreAny) {
    const qint64 at = QDateTime(QDate(2025, 3, 5), QTime(10, 11, 12, 345), QTimeZone::utc()).toMSecsSinceEpoch() * 1000;
    EXPECT_EQ(BackupService::createdAtText(at), "2025-03-05T10:11:12.345Z");
    EXPECT_EQ(BackupService::createdAtText(at + 678), "2025-03-05T10:11:12.345678Z");
    EXPECT_EQ(BackupService::createdAtText(at + 5), "2025-03-05T10:11:12.345005Z");
    EXPECT_EQ(BackupService::createdAtText(0), "1970-01-01T00:00:00.000Z");
}

TEST_F(BackupServiceTest, manifestFieldsAreReadLikeTheirWriters) {
    seed();
    const QByteArray database = snapshotOfLive();
    const QDateTime epoch = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    struct Case {
        const char* name;
        QByteArray manifest;
        int version;
        QDateTime createdAt;
    };
    const Case cases[] = {
        {"microseconds", manifestText(m_shop, "9", "\"2025-03-05T10:11:12.345678Z\""), 9,
         QDateTime(QDate(2025, 3, 5), QTime(10, 11, 12, 345), QTimeZone::utc())},
        {"offset", manifestText(m_shop, "9", "\"2025-03-05T15:11:12+05:00\""), 9,
         QDateTime(QDate(2025, 3, 5), QTime(10, 11, 12), QTimeZone::utc())},
        {"fractionalVersionTruncated", manifestText(m_shop, "8.9"), 8,
         QDateTime(QDate(2025, 3, 5), QTime(10, 11, 12, 345), QTimeZone::utc())},
        {"noCreatedAt", QStringLiteral(R"({"schema_version":9,"shop_id":"%1"})").arg(m_shop).toUtf8(), 9, epoch},
        {"unreadableCreatedAt", manifestText(m_shop, "9", "\"yesterday\""), 9, epoch},
        {"noVersion", QStringLiteral(R"({"shop_id":"%1"})").arg(m_shop).toUtf8(), 0, epoch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BackupInfo info = m_service.inspect(backupOf(c.manifest, database), m_shop, m_password);
        EXPECT_EQ(info.schemaVersion, c.version);
        EXPECT_EQ(info.createdAt, c.createdAt);
    }
    // A value of the wrong type is a fault of the file, not a problem code.
    const QByteArray wrongType = backupOf(manifestText(m_shop, "\"9\""), database);
    try {
        m_service.inspect(wrongType, m_shop, m_password);
        ADD_FAILURE() << "a text schema version was accepted";
    } catch (const BackupException& e) {
        ADD_FAILURE() << e.what();
    } catch (const std::exception&) {
    }
}

} // namespace
} // namespace borvik::testing
