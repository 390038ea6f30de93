#pragma once

#include "data/local/app_database.h"
#include "domain/repositories/watch_fwd.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace borvik {

class LedgerDao;

// One value of a record that its author wrote on this device and that did
// not stay: the service kept another. Values as the sync data carries them.
struct LostValue {
    QString field;
    nlohmann::json mine;
    nlohmann::json kept;
    bool operator==(const LostValue&) const = default;
};

// An edit of one record that was not kept, until its author re-applies or
// dismisses it.
struct LostEdit {
    QString id;
    QString table;
    QString entityId;
    // Whose record it is, as the user knows it: the customer's name, for the
    // customer and for a debt or payment of theirs; empty for other records.
    QString owner;
    QList<LostValue> values;
    QDateTime notedAt;
    bool operator==(const LostEdit&) const = default;
};

// Whose notes a session sees: a note belongs to the user whose edit was
// lost, and only that user's session shows it, dismisses it or applies it
// again. An owner's session also has the notes made before notes had an
// author (a seller's never): they may be of the owner's own books.
struct NoteReader {
    QString shopId;
    QString userId;
    bool owner = false;
};

// A reader's newest notes, at most the number asked for, and how many the
// reader has in all.
struct LostEditPage {
    QList<LostEdit> edits;
    qint64 total = 0;
    bool operator==(const LostEditPage&) const = default;
};

/**
 * The edits this device's user made and the sync could not keep (a conflict,
 * a refusal that was undone, a pulled row that took the place of a queued
 * change), kept until the user has seen them. Cheap to make.
 */
class LostEdits {
public:
    explicit LostEdits(AppDatabase& db) : m_db(&db) {}

    // Records, in the caller's transaction, the values of `mine` (the data
    // the change carried) that its author changed and `kept` does not hold.
    // `since` bounds the author's edits looked at: those the activity log
    // holds of the record from then on name the fields they changed. Nothing
    // is recorded when every changed value was kept.
    // `authorId` is the user whose edit it was.
    static void note(Connection& c, const QString& shopId, const QString& authorId, const QString& table,
                     const QString& entityId, const nlohmann::ordered_json& mine, const nlohmann::json& kept,
                     const QDateTime& since);

    // The reader's newest `limit` lost edits (all of them with a negative
    // limit), newest first, and their number, read again after each change.
    WatchPtr<LostEditPage> watchPage(const NoteReader& reader, int limit) const;
    // Those of one record.
    WatchPtr<QList<LostEdit>> watchRecord(const NoteReader& reader, const QString& entityId) const;
    // Forgets the note, if it is one the reader sees.
    QFuture<void> dismiss(const QString& id, const NoteReader& reader) const;
    // Writes the lost values again, as a new edit of the record as it now
    // stands (queued for the service like any edit), and forgets the note.
    // Values of a field that cannot be written back as it is are left out.
    // Only a note the user sees (`owner`: the user is the shop's owner).
    QFuture<void> reapply(const QString& id, const QString& shopId, const QString& userId, bool owner = true) const;

    static QList<LostEdit> read(Connection& c, const NoteReader& reader, const QString& entityId = {},
                                int limit = -1);
    static LostEditPage readPage(Connection& c, const NoteReader& reader, int limit);

private:
    AppDatabase* m_db;
};

}  // namespace borvik
