#pragma once

#include "data/local/app_database.h"
#include "data/sync/sync_payloads.h"
#include "domain/repositories/watch_fwd.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

namespace borvik {

class LedgerDao;
struct PendingChange;
struct StoredChange;

// One value of a record that its author wrote on this device and that did
// not stay: the service kept another. Values as the sync data carries them.
struct LostValue {
    QString field;
    nlohmann::json mine;
    nlohmann::json kept;
    // For an amount: the wallet the author's value was in, when the record
    // has moved to another wallet without the note moving it (the author's
    // amount is in the author's wallet's currency, the kept one in the
    // record's). Empty otherwise.
    QString mineWallet;
    bool operator==(const LostValue&) const = default;
};

// A credit as the user knows it: its kind (as stored), its number when it
// has one, its description and its day.
struct CreditName {
    QString kind;
    std::optional<qint64> number;
    QString description;
    QDate day;
    bool operator==(const CreditName&) const = default;
};

// What the user knows a noted record by, as its screen names it: its title
// (an expense's note, a bill's title, a lender, a customer...), its amount in
// its own currency and the day shown with it (a bill's due day).
struct LostRecord {
    QString title;
    std::optional<qint64> amount;
    QString currency = QStringLiteral("UZS");
    std::optional<QDate> day;
    bool income = false;  // a cash entry that brought money in
    // Deleted since, on another computer: the values have no record to go to.
    bool gone = false;
    // A bill's paid mark as it stands: a bill deleted elsewhere keeps the
    // payment made here when the owner chose to keep it.
    std::optional<QString> paidEntryId;
    // The credit a schedule payment or a goods line is part of, or the
    // credits a payment paid: several of one customer's read alike by the
    // customer alone.
    QList<CreditName> credits;
    bool operator==(const LostRecord&) const = default;
};

// A bill's paid mark as the user knows it: the day of the expense that paid
// it and the wallet it came from.
struct PaidMark {
    QDate day;
    QString wallet;
    bool operator==(const PaidMark&) const = default;
};

// An edit of one record that was not kept, until its author re-applies or
// dismisses it.
struct LostEdit {
    QString id;
    QString table;
    QString entityId;
    // Whose record it is, as the user knows it: the customer's name, for the
    // customer and for a debt, payment, goods line or instalment of theirs;
    // empty for other records.
    QString owner;
    QList<LostValue> values;
    QDateTime notedAt;
    LostRecord record;
    // The records the values name (a wallet, a category, a customer), by id:
    // what the screens call them.
    QHash<QString, QString> names;
    // The expenses the values name as a bill's payment, by id.
    QHash<QString, PaidMark> paidMarks;
    // The currencies of the wallets the values name, by id: an amount is
    // told in the currency of the wallet its side of the note names.
    QHash<QString, QString> currencies;
    bool operator==(const LostEdit&) const = default;

    // Why the service refused the change, for a change refused for the
    // author's role (a code of refusalOf: "delete", "cancel", "restore",
    // "owner_books", "other"); empty for a change another computer's
    // outran. A refusal is told and dismissed, never applied again: the
    // service would refuse it the same way.
    QString refusal;

    // The field a lost deletion is noted under: its user deleted the record,
    // another computer changed it first, and it is back.
    static inline const QString kDeleted = QStringLiteral("deleted_at");
    bool isDeletion() const {
        return values.size() == 1 && values.front().field == kDeleted && !values.front().mine.is_null();
    }
    // The field of a change that was not kept when nothing says which of its
    // values were its author's (a change queued by an older version of the
    // app, which kept no copy of the row it was made from).
    static inline const QString kNotKept = QStringLiteral("*");
    bool isNotKept() const { return values.size() == 1 && values.front().field == kNotKept; }
    // An edit whose record another computer deleted: nothing of it can be
    // applied again, only told and dismissed.
    bool lostToDeletion() const { return record.gone && !isDeletion(); }
    // A paid mark lost to a deletion whose payment the deleted bill keeps
    // all the same: the expense was kept, only the bill is gone.
    bool paymentKept() const {
        if (!lostToDeletion() || !record.paidEntryId) return false;
        for (const LostValue& value : values) {
            if (value.field == QLatin1String("paid_entry_id") && value.mine.is_string() &&
                QString::fromStdString(value.mine.get<std::string>()) == *record.paidEntryId) {
                return true;
            }
        }
        return false;
    }
    // Whether "Apply again" (or "Delete again") has anything to write: not a
    // refusal for the author's role, not an edit of a record deleted there,
    // not a change of an older version's entry that names no value.
    bool canApplyAgain() const { return refusal.isEmpty() && !lostToDeletion() && !isNotKept(); }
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

    // Records, in the caller's transaction, what the change's author changed
    // (its data against the row it was made from) and `kept`, the service's
    // row, does not hold, but for values the user never sets (a status the
    // payments set, a bill's day of the month); a deletion that `kept` does
    // not hold is noted as one. An entry that kept no row (queued by an
    // older version) counts as the author's what the activity log says the
    // author changed (a debt's, a customer's), or is noted as a change not
    // kept, with no values. Nothing is recorded when every changed value was
    // kept. `authorId` is the user whose edit it was, who alone is shown the
    // note.
    // Returns the note made, if any: its id and its values as stored.
    struct Made {
        QString id;
        qint64 rowId = 0;  // its place in the file, while the transaction lasts
        nlohmann::json values;
    };
    static std::optional<Made> note(Connection& c, const QString& shopId, const QString& authorId,
                                    const StoredChange& change, const nlohmann::json& kept);
    static std::optional<Made> note(Connection& c, const QString& shopId, const QString& authorId,
                                    const PendingChange& change, const nlohmann::json& kept);
    // Records a change the service refused for its author's role and that
    // was undone here: what the author changed against `kept` (the
    // service's row; none: the row as it now stands here), and why
    // (`reason`, the service's). Always recorded: the author is told even
    // when no value differs.
    static void noteRefusal(Connection& c, const QString& shopId, const QString& authorId,
                            const PendingChange& change, const std::optional<nlohmann::json>& kept,
                            const QString& reason);
    // The kind of a role refusal, from the service's reason
    // ("ROLE_FORBIDDEN: sellers may not delete" gives "delete").
    static QString refusalOf(const QString& reason);

    // The reader's newest `limit` lost edits (all of them with a negative
    // limit), newest first, and their number, read again after each change.
    WatchPtr<LostEditPage> watchPage(const NoteReader& reader, int limit) const;
    // Those of one record.
    WatchPtr<QList<LostEdit>> watchRecord(const NoteReader& reader, const QString& entityId) const;
    // Forgets the note, if it is one the reader sees.
    QFuture<void> dismiss(const QString& id, const NoteReader& reader) const;
    // Writes the lost values again through the record's own edit (its
    // form's save, or its delete for a lost deletion), with that edit's
    // checks, marks and outbox entry, setting those fields alone, and
    // forgets the note. Only over what the author saw: when the record no
    // longer holds the kept values `seen` shows (the note's own when none is
    // given), nothing is written, the note takes the record's values now
    // and the call fails with "changed since", for the author to look again.
    // A value the record can no longer take (it is gone, a wallet or bill it
    // names is gone, a repayment above what is left...) throws the reason
    // and the note stays. Only a note the user sees (`owner`: the user is the
    // shop's owner), and only what the user's role may do, as the record's
    // form allows it: a seller applies no deletion, no cancel and nothing of
    // the owner's books (ForbiddenException). A refusal is never applied.
    QFuture<void> reapply(const QString& id, const QString& shopId, const QString& userId, bool owner = true,
                          const std::optional<QList<LostValue>>& seen = std::nullopt) const;

    // Forgets, in the caller's transaction, the shop's notes their records
    // have answered: values the record holds again, a lost deletion made
    // since, an edit of a record this computer has deleted since. A sync
    // runs it once, as it starts.
    static void settle(Connection& c, const QString& shopId);
    // The same for the notes of these records alone, run before this
    // computer's deletions leave for the service and after pulled rows are
    // written: what a pull page or a push pass wrote can answer no other
    // note, and every note read again at each page made a sync's cost grow
    // with the square of its conflicts.
    // `written` holds, by record, a note made while the caller wrote the
    // record's row (nothing else writing the record after it in the same
    // transaction), as `madeWith` judged it against that row: a note the row
    // can answer is followed against the row in memory, and any other is
    // read no further.
    struct Written {
        qint64 rowId = 0;  // the note's place in the file
        // The note and the row as written, where the row is deleted or holds
        // one of the note's values back as its author had it; none where
        // following the note could change nothing.
        std::optional<std::pair<Made, PulledRow>> follow;
    };
    static Written madeWith(const QString& shopId, Made note, const PulledRow& row);
    static void settle(Connection& c, const QString& shopId, const QSet<QString>& entityIds,
                       const QHash<QString, Written>& written = {});

    static QList<LostEdit> read(Connection& c, const NoteReader& reader, const QString& entityId = {},
                                int limit = -1);
    static LostEditPage readPage(Connection& c, const NoteReader& reader, int limit);

private:
    AppDatabase* m_db;
};

namespace lost_edits_detail {
// Whether two values of one field are the same as the wire carries them:
// instants as instants whatever form their fraction takes, numbers as
// numbers. The second form reads one side as a stored member's text
// (JsonMembers), parsing it only where the text alone cannot tell.
bool sameValue(const nlohmann::json& a, const nlohmann::json& b);
bool sameValue(std::string_view text, const nlohmann::json& other);
}  // namespace lost_edits_detail

}  // namespace borvik
