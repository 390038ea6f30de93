#include "data/backup/backup_service.h"

#include "core/utils/async_step.h"
#include "data/backup/backup_archive.h"
#include "data/backup/live_file.h"
#include "data/backup/shop_rows.h"
#include "data/local/allocation_marks.h"
#include "data/local/app_database.h"
#include "data/local/aside_read.h"
#include "data/local/day_totals.h"
#include "data/local/ledger_totals.h"
#include "data/local/schema.h"

#include <QDir>
#include <QScopeGuard>
#include <QRandomGenerator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>
#include <QtConcurrent>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

namespace borvik {

QString toName(BackupProblem problem) {
    switch (problem) {
    case BackupProblem::notABackup: return QStringLiteral("notABackup");
    case BackupProblem::wrongPassword: return QStringLiteral("wrongPassword");
    case BackupProblem::newerSchema: return QStringLiteral("newerSchema");
    case BackupProblem::differentShop: return QStringLiteral("differentShop");
    }
    return QString();
}

BackupException::BackupException(BackupProblem problem)
    : m_problem(problem), m_text("BackupException(" + toName(problem).toStdString() + ")") {}

namespace {

using backup::ArchiveEntry;

qint64 nowMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// The time orders the copies for a reader of the folder; the random part keeps
// two copies made in one microsecond (two programs of one user) apart.
QString temporaryPath(const QString& folder, const char* prefix) {
    return QDir(folder).filePath(QLatin1String(prefix) + QString::number(nowMicroseconds()) + u'-'
                                 + QString::number(QRandomGenerator::system()->generate64(), 16)
                                 + QStringLiteral(".sqlite"));
}

std::vector<ArchiveEntry> openArchive(const QByteArray& bytes, const QString& password) {
    try {
        return backup::readEncryptedArchive(bytes, backup::passwordCandidates(password));
    } catch (const backup::ArchiveError& error) {
        throw BackupException(error.failure() == backup::ArchiveFailure::wrongPassword ? BackupProblem::wrongPassword
                                                                                       : BackupProblem::notABackup);
    }
}

const QByteArray* findEntry(const std::vector<ArchiveEntry>& entries, const char* name) {
    for (const ArchiveEntry& entry : entries) {
        if (entry.name == QLatin1String(name)) return &entry.data;
    }
    return nullptr;
}

// Dates as ISO 8601 writers put them: a day, optionally a time with
// fractions of a second, optionally "Z" or an offset; without either the
// time is local.
std::optional<QDateTime> parseIsoDateTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = m.captured(7).leftJustified(3, QLatin1Char('0')).left(3);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), fraction.toInt());
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return QDateTime(day, time);
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) return QDateTime(day, time, QTimeZone::utc());
    const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
    const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
    const int offset = sign * (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60);
    return QDateTime(day, time, QTimeZone(offset)).toUTC();
}

int truncatedInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return int(std::trunc(value));
}

// A JSON null counts as missing; another type than the expected one is a
// fault of the file that passes to the caller as nlohmann's type_error.
const nlohmann::json* present(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

BackupInfo checkManifest(const std::vector<ArchiveEntry>& entries, const QString& shopId) {
    const QByteArray* manifest = findEntry(entries, BackupService::kManifestEntry);
    if (!manifest) throw BackupException(BackupProblem::notABackup);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(*manifest);
    Q_UNUSED(decoded);
    if (decoder.hasError()) throw BackupException(BackupProblem::wrongPassword);
    const nlohmann::json json = nlohmann::json::parse(manifest->begin(), manifest->end(), nullptr, false);
    if (json.is_discarded()) throw BackupException(BackupProblem::wrongPassword);
    if (!json.is_object()) throw BackupException(BackupProblem::notABackup);

    BackupInfo info;
    if (const auto* version = present(json, "schema_version")) info.schemaVersion = truncatedInt(version->get<double>());
    if (const auto* shop = present(json, "shop_id")) info.shopId = QString::fromStdString(shop->get<std::string>());
    info.createdAt = QDateTime::fromSecsSinceEpoch(0, QTimeZone::utc());
    if (const auto* created = present(json, "created_at")) {
        if (auto parsed = parseIsoDateTime(QString::fromStdString(created->get<std::string>()))) info.createdAt = *parsed;
    }
    if (info.schemaVersion > AppDatabase::schemaVersion) throw BackupException(BackupProblem::newerSchema);
    if (info.shopId != shopId) throw BackupException(BackupProblem::differentShop);
    return info;
}

// What this device keeps for its own sync and no ledger carries: the rows
// a change's entry is about to take as its base (none outlives its
// transaction, but an older version left some), and who is signed in here.
void dropDeviceSyncState(Connection& connection) {
    if (connection.tableExists(QStringLiteral("sync_base_rows"))) {
        connection.execute(QStringLiteral("DELETE FROM sync_base_rows"));
    }
    connection.execute(QStringLiteral("DELETE FROM sync_meta WHERE key IN ('author_id', 'author_role')"));
}

// The copy of the live file holds every shop that signed in on this
// computer: the others' rows go, and the file is rewritten so that nothing
// of them stays in its free pages.
void keepOnlyShopInCopy(const QString& copy, const QString& shopId, const std::atomic<bool>* cancel) {
    auto connection = Connection::open(copy);
    const StopWhenSet stop(*connection, cancel);
    connection->exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    backup::keepOnlyShop(*connection, shopId);
    dropDeviceSyncState(*connection);
    // VACUUM rebuilds the file in a temporary database: a file, not a copy
    // of a large ledger in memory.
    connection->exec(QStringLiteral("PRAGMA temp_store = FILE"));
    connection->exec(QStringLiteral("VACUUM"));
}

// The rows of the shops other than `shopId` as the live file has them, put
// into the restored copy: a restore replaces one shop's ledger, never the
// others' that share this computer.
void keepOtherShopsOfLive(Connection& restored, const QString& liveFile, const QString& shopId) {
    if (!QFileInfo::exists(liveFile)) return;
    restored.execute(QStringLiteral("ATTACH DATABASE ?1 AS live"), {SqlValue(liveFile)});
    try {
        backup::copyOtherShops(restored, QStringLiteral("live"), shopId);
    } catch (...) {
        restored.exec(QStringLiteral("DETACH DATABASE live"));
        throw;
    }
    restored.exec(QStringLiteral("DETACH DATABASE live"));
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw std::runtime_error(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    }
    return data;
}

} // namespace

QString BackupService::createdAtText(qint64 microsecondsSinceEpoch) {
    const qint64 micros = microsecondsSinceEpoch;
    const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
    const int microRest = int(micros - millis * 1000);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone::utc());
    QString text = at.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (microRest != 0) text += QStringLiteral("%1").arg(microRest, 3, 10, QLatin1Char('0'));
    return text + QLatin1Char('Z');
}

QByteArray BackupService::manifest(const QString& appVersion, const QString& shopId, qint64 createdAtMicros) {
    nlohmann::ordered_json json;
    json["format"] = kFormat;
    json["schema_version"] = AppDatabase::schemaVersion;
    json["shop_id"] = shopId.toStdString();
    json["app_version"] = appVersion.toStdString();
    json["created_at"] = createdAtText(createdAtMicros).toStdString();
    return QByteArray::fromStdString(json.dump());
}

QFuture<QByteArray> BackupService::exportArchive(const QString& appVersion, AppDatabase& database,
                                                 const QString& password, const QString& shopId,
                                                 const QString& temporaryFolder,
                                                 std::shared_ptr<const std::atomic<bool>> cancel) const {
    const QString copy = temporaryPath(temporaryFolder, "bvk-");
    // Removes the copy when the last step that may still need it is done,
    // whichever way the export ends.
    auto remover = std::make_shared<backup::TemporaryDatabaseFile>(copy);
    // The copy of a large ledger takes seconds: beside the worker, so the
    // screens go on reading and writing meanwhile.
    const auto copyLedger = [copy, cancel](Connection& connection) {
        // Created empty and private first: the copy holds the whole ledger,
        // and VACUUM INTO keeps the permissions of an empty target.
        backup::createPrivateFile(copy, {});
        // The copy is the longest step of a large ledger's backup: it too
        // stops once cancelled, and its half-written file goes with the rest.
        const StopWhenSet stop(connection, cancel.get());
        connection.execute(QStringLiteral("VACUUM INTO ?1"), {SqlValue(copy)});
        return 0;
    };
    // The copy goes when the archive is written or the export fails, on the
    // pool thread that wrote it: nothing waits on the caller's event loop.
    return thenOnPool(readAside(database, copyLedger, AsideRead::eachStatement),
                      [copy, appVersion, password, shopId, remover, cancel](QFuture<int> copied) {
                          const auto removeCopy = qScopeGuard([&remover] { remover->removeNow(); });
                          const auto stopIfCancelled = [&cancel] {
                              if (cancel && cancel->load()) throw backup::ArchiveWriteCancelled();
                          };
                          // A statement stopped by the cancel fails as
                          // interrupted: told as the cancel it is.
                          try {
                              takeResult(copied);  // rethrows a failed copy
                              stopIfCancelled();
                              keepOnlyShopInCopy(copy, shopId, cancel.get());
                          } catch (...) {
                              stopIfCancelled();
                              throw;
                          }
                          stopIfCancelled();
                          const QByteArray manifestBytes = manifest(appVersion, shopId, nowMicroseconds());
                          std::vector<ArchiveEntry> entries{{QString::fromLatin1(kManifestEntry), manifestBytes},
                                                            {QString::fromLatin1(kDatabaseEntry), readWholeFile(copy)}};
                          return backup::writeEncryptedArchive(entries, password.toUtf8(), cancel.get());
                      });
}

BackupInfo BackupService::inspect(const QByteArray& bytes, const QString& shopId, const QString& password) const {
    return checkManifest(openArchive(bytes, password), shopId);
}

void BackupService::restoreInto(const QByteArray& bytes, const QString& password, const QString& liveFile,
                                const QString& temporaryFolder, const QString& shopId) const {
    // Nothing is written while another connection could still be using the
    // live file: its log would be lost or applied to the new file.
    backup::requireLiveFileClosed(liveFile);
    const std::vector<ArchiveEntry> entries = openArchive(bytes, password);
    checkManifest(entries, shopId);
    const QByteArray* database = findEntry(entries, kDatabaseEntry);
    if (!database) throw BackupException(BackupProblem::notABackup);

    const QString copy = temporaryPath(temporaryFolder, "restore-");
    backup::TemporaryDatabaseFile remover(copy);
    backup::createPrivateFile(copy, *database);
    {
        auto connection = Connection::open(copy);
        // The manifest may understate the version; the file's own header
        // decides. A newer ledger is never run through our older steps.
        if (connection->userVersion() > AppDatabase::schemaVersion) throw BackupException(BackupProblem::newerSchema);
        openSchema(*connection);
        // Backups made before they were filtered carry every shop of the
        // device they were made on: only this shop's rows are restored, and
        // the others' stay as this device has them.
        backup::keepOnlyShop(*connection, shopId);
        keepOtherShopsOfLive(*connection, liveFile, shopId);
        // After the others' rows: what the live file kept for its own sync
        // is no shop's to copy either.
        dropDeviceSyncState(*connection);
        // The customers' and days' running totals are this device's own:
        // made again from the restored rows rather than taken from the backup.
        ledgerTotals::rebuild(*connection);
        dayTotals::rebuild(*connection);
        // Nobody's allocations are taken as current on the backup's word.
        allocationMarks::clear(*connection);
        // The restored ledger gets a new device id and pulls from the start.
        connection->execute(QStringLiteral("DELETE FROM sync_meta WHERE key IN (?1, ?2, ?3)"),
                            {SqlValue(QStringLiteral("device_id")), SqlValue(QStringLiteral("sync_cursor")),
                             SqlValue(QStringLiteral("last_sync_at"))});
        // Fails on a file that is not a usable ledger.
        connection->scalar(QStringLiteral("SELECT COUNT(*) FROM customers"));
        // Everything in the main file, no log beside it: the file is copied alone.
        connection->exec(QStringLiteral("PRAGMA journal_mode = DELETE"));
    }
    backup::replaceLiveFile(copy, liveFile);
}

} // namespace borvik
