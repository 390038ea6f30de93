#pragma once

#include "data/local/app_database.h"
#include "data/sync/json_members.h"
#include "domain/entities/ledger_enums.h"
#include "domain/repositories/watch_fwd.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace borvik {

// What every reading of an outbox entry gives: its columns and its
// payload's envelope.
struct QueuedChange {
    qint64 queueId = 0;
    QString table;
    QString op;
    QString id;
    qint64 version = 1;
    QDateTime updatedAt;
    // The version of the service's row this change was made from (0: a row
    // made here); none for an entry queued before entries kept it.
    std::optional<qint64> baseVersion;
    // The user whose change it is: only that user's session sends it and is
    // told what became of it. None for an entry no session has claimed yet
    // (see claimUnattributed).
    std::optional<QString> authorId;
};

// One decoded outbox entry, the unit the sync engine pushes.
struct PendingChange : QueuedChange {
    nlohmann::ordered_json data = nlohmann::ordered_json::object();
    qint64 attempts = 0;
    // This change's own id: new with every write of the row, the same on a retry.
    QString changeId;
    // The ids of earlier writes of the row from the same base that went out
    // and were replaced before their answer came: the service may hold any
    // of them.
    QStringList earlierChangeIds;
    // The service's row (its data object) the change was made from, kept
    // from the row's first local write until the entry is settled; none for
    // a row made here and for an entry queued before entries kept it.
    // Only a lost-edit note needs it: the push's window leaves it unread
    // (`baseRowUnread`) and SyncQueueDao::stored reads it when a note is made.
    std::optional<nlohmann::json> baseRow;
    // The author's role when the change was made.
    std::optional<UserRole> authorRole;
    bool baseRowUnread = false;
    // The entry exactly as read. A write of the row while this snapshot is
    // being pushed replaces the stored payload; acceptance or refusal of this
    // snapshot then leaves the newer entry (and the row's unsynced flag) alone.
    QString payload;
};

// A queued change as a note reads it: its data and the row it was made from
// as members of their stored texts (JsonMembers). A pulled row that meets a
// queued change needs the few values the two hold apart, and parsing both
// texts whole was a fifth of a pull's time when it met thousands of queued
// changes.
struct StoredChange : QueuedChange {
    JsonMembers data;
    // As stored: the whole row, or what it holds apart from `data` (see
    // SyncQueueDao::enqueue). Read through baseValue.
    std::optional<JsonMembers> baseRow;

    // The base row's value of `key` as stored text; none without a base row
    // or such a member in it.
    std::optional<std::string_view> baseValue(std::string_view key) const;
};

// A bounded look at the failed entries: the first ones, and their number.
struct FailurePage {
    std::vector<SyncQueueRow> rows;
    qint64 total = 0;
};

// A payload that cannot be decoded.
class OutboxPayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sync outbox: one entry per changed synced row until the service
// accepts it, plus the sync engine's bookkeeping values in sync_meta.
// Cheap to make; holds nothing but the database.
//
// Members taking a Connection& run inside the caller's job (enqueueRow
// always does: the row write and its entry commit together); the others run
// as jobs of their own.
class SyncQueueDao {
public:
    // An entry that failed this many times is parked: no push offers it
    // again until the failures are reset.
    static constexpr int kAttemptLimit = 10;
    // The reason the failures list gives an entry without an error of its
    // own that no push takes while its queued parent (or the parent's own)
    // is parked or refused for good: the service would take it for an orphan.
    static inline const QString kWaitsForParent = QStringLiteral("WAITS_FOR_PARENT");

    explicit SyncQueueDao(AppDatabase& db) : m_db(&db) {}

    // Snapshots the row as stored now (soft-deleted rows too) and queues it.
    // Tables outside the pushed ones, and unknown ids, queue nothing.
    void enqueueRow(Connection& c, const QString& entityId, const QString& op, const QString& table) const;
    // Writes the entry for a snapshot already taken: a new entry, or the
    // existing one with op and payload replaced and its failures cleared.
    // `baseRow` is taken by a new entry only: an existing one keeps its own.
    void enqueue(Connection& c, const QString& table, const QString& entityId, const QString& op,
                 const nlohmann::ordered_json& data, const QDateTime& updatedAt, qint64 version,
                 const std::optional<nlohmann::ordered_json>& baseRow = std::nullopt) const;

    // From now on, every entry written (and every entry of a non-owner
    // rewritten) is this user's: the session that is signed in on this
    // database. In the caller's job, so a write issued before stays its
    // own author's.
    void setAuthor(Connection& c, const QString& userId, UserRole role) const;
    // Gives the shop's entries that name no author (queued before entries
    // carried one, or written while nobody was signed in) to this user, and
    // names the role of the user's entries that lack it. A seller's session
    // leaves the owner's tables' entries for an owner.
    void claimUnattributed(Connection& c, const QString& shopId, const QString& userId, UserRole role) const;
    // The shop's entries that wait for another user of this computer to
    // sign in: never sent, listed or counted as this user's.
    qint64 othersCount(Connection& c, const QString& shopId, const QString& userId) const;

    // The limit oldest entries (by created_at, then id), in push order.
    QList<PendingChange> pending(Connection& c, int limit) const;

    // What one push may take for the shop: its oldest entries, in push
    // order, up to `window` of them, each after its queued parent. Entries
    // with `attemptLimit` failed attempts (parked), entries the service
    // refused for good (until the row is written again or the failures are
    // reset), those in `passedOver` and other shops' rows take no place in
    // it; neither does a goods line, instalment, debt, payment or repayment
    // whose queued parent is one of those, since the service would refuse it
    // as an orphan. A parent queued later than its child comes with it.
    // Without `ownerRows`, the owner's tables' entries take no place either:
    // a seller's session leaves them queued for the owner. With `authorId`,
    // only that user's entries go (a parent of another's holds its child
    // back); empty: anyone's.
    QList<PendingChange> pushWindow(Connection& c, const QString& shopId, int window, int attemptLimit,
                                    const QSet<qint64>& passedOver = {}, bool ownerRows = true,
                                    const QString& authorId = {}) const;
    // The shop's `limit` oldest entries, parked ones included.
    QList<PendingChange> queued(Connection& c, const QString& shopId, int limit) const;
    // The shop's outbox entries; another shop's queued rows are not counted.
    // Without `ownerRows` (a seller's session), neither are the entries of
    // the owner's tables, which that session never sends.
    // With `authorId`, only that user's.
    qint64 pendingCount(Connection& c, const QString& shopId, bool ownerRows = true,
                        const QString& authorId = {}) const;
    // The shop's entries that need the owner: those with a last error, and
    // those held back behind a stuck parent (their last error reads
    // kWaitsForParent), most attempts first, at most `limit` of them (all
    // with a negative limit). Without `ownerRows`, none of the owner's tables.
    // With `authorId`, only that user's.
    std::vector<SyncQueueRow> failures(Connection& c, const QString& shopId, int limit = -1,
                                       bool ownerRows = true, const QString& authorId = {}) const;
    // How many entries failures() lists.
    qint64 failureCount(Connection& c, const QString& shopId, bool ownerRows = true,
                        const QString& authorId = {}) const;
    // The pull cursor of a shop: none when the stored cursor is another shop's.
    // A seller's pull skips the owner's tables, so a cursor it wrote
    // (`ownerRows` false) serves a seller only: an owner reads none.
    std::optional<QString> readCursor(Connection& c, const QString& shopId, bool ownerRows = true) const;
    void writeCursor(Connection& c, const QString& shopId, const std::optional<QString>& cursor,
                     bool ownerRows = true) const;
    // Removes the shop's rows of the owner's tables that carry no unsent
    // change: a seller's device keeps none of what the service holds. An
    // unsent change (the owner's, on a shared device) stays until the owner
    // sends it.
    void dropSentOwnerRows(Connection& c, const QString& shopId) const;
    // Records that these entries' changes go out now, so that a later write
    // of the row names them among its earlier changes; in the caller's
    // transaction, before the push is sent.
    void markSent(Connection& c, const QList<PendingChange>& changes) const;
    // Removes each entry that still holds the pushed snapshot and marks its
    // row synced, in the caller's transaction.
    void markAccepted(Connection& c, const QList<PendingChange>& changes) const;
    // The row's queued entry, decoded, if the outbox holds one.
    std::optional<PendingChange> queuedEntry(Connection& c, const QString& table, const QString& id) const;
    // The same entry as a note reads it, its data and base row left as
    // stored. Throws OutboxPayloadError as decoding it would.
    std::optional<StoredChange> storedEntry(Connection& c, const QString& table, const QString& id) const;
    // A decoded entry as a note reads it: its base row the one it carries,
    // or, when its window left it unread, the entry's as stored (none once
    // the entry is gone).
    static StoredChange stored(Connection& c, const PendingChange& change);
    // Whether the outbox still holds exactly this snapshot of its row (the
    // row was not written again since it was read).
    bool holdsSnapshot(Connection& c, const PendingChange& change) const;
    // Takes the entry out of the outbox, whatever it holds.
    void drop(Connection& c, qint64 queueId) const;
    // The service applied this snapshot at `serverVersion`: the entry leaves
    // and the row takes that version. An entry written again meanwhile stays,
    // its base now that version.
    void settleApplied(Connection& c, const PendingChange& change, qint64 serverVersion) const;
    // Keeps a pulled row (its data object) that a queued change of it was
    // made from, to write it should that change be refused for good.
    void holdPulledRow(Connection& c, qint64 queueId, const nlohmann::json& data) const;
    // The pulled row kept with the entry, if any.
    std::optional<nlohmann::json> heldRow(Connection& c, qint64 queueId) const;
    // Counts a failed attempt, unless the entry was re-queued since.
    void recordFailure(Connection& c, const PendingChange& change, const QString& reason) const;
    qint64 pendingCount(Connection& c) const;
    void resetFailures(Connection& c) const;
    // This installation's device id, made and kept on first use ("windows-"
    // and 8 characters).
    QString deviceId(Connection& c) const;
    std::optional<QString> readMeta(Connection& c, const QString& key) const;
    void writeMeta(Connection& c, const QString& key, const std::optional<QString>& value) const;

    QFuture<void> enqueueRow(const QString& entityId, const QString& op, const QString& table) const;
    QFuture<QList<PendingChange>> pending(int limit) const;
    // One transaction; an empty list opens none.
    QFuture<void> markAccepted(const QList<PendingChange>& changes) const;
    QFuture<void> recordFailure(const PendingChange& change, const QString& reason) const;
    QFuture<void> resetFailures() const;
    // Entries with a last error, most attempts first.
    QFuture<std::vector<SyncQueueRow>> failures() const;
    QFuture<qint64> pendingCount() const;
    WatchPtr<qint64> watchPendingCount() const;
    QFuture<std::optional<QString>> readMeta(const QString& key) const;
    QFuture<void> writeMeta(const QString& key, const std::optional<QString>& value) const;
    QFuture<void> resetCursor() const;
    QFuture<std::vector<SyncQueueRow>> failures(const QString& shopId, bool ownerRows = true,
                                                const QString& authorId = {}) const;
    // The first `limit` of the shop's failed entries and how many there are.
    QFuture<FailurePage> failurePage(const QString& shopId, int limit, bool ownerRows = true,
                                     const QString& authorId = {}) const;
    WatchPtr<qint64> watchPendingCount(const QString& shopId, bool ownerRows = true,
                                       const QString& authorId = {}) const;
    // othersCount, read again after every change of the outbox.
    WatchPtr<qint64> watchOthersCount(const QString& shopId, const QString& userId) const;

    // Whether the service's reason judges the change itself, so the same
    // snapshot is refused the same way every time.
    static bool refusedForGood(const QString& reason);

    // Decodes one stored entry; throws OutboxPayloadError.
    static PendingChange decode(const SyncQueueRow& row);

private:
    AppDatabase* m_db;
};

}  // namespace borvik
