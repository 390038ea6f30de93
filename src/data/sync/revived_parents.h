#pragma once

#include "data/local/app_database.h"
#include "data/sync/sync_payloads.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace borvik {

class SyncQueueDao;

// A borrowing deleted on one device while a repayment of it was recorded on
// another: the repayment is money that moved, and under a deleted borrowing
// no screen would show it. Whichever device meets the two brings the
// borrowing back, with the repayments its deletion took along, as an edit
// queued for the service; the device where it was deleted (deleted_here) is
// told, until its user has seen it.
struct RevivedBorrowing {
    QString id;
    QString borrowingId;
    qint64 amount = 0;  // the repayment that brought it back, in minor units
    QString currency;
    QDateTime notedAt;
    bool operator==(const RevivedBorrowing&) const = default;
};

// What one pulled page does to borrowings, followed while the page is
// applied: `seen` before each pulled row is written, `finish` after all.
class BorrowingRevival {
public:
    void seen(Connection& c, const PulledRow& row);
    void finish(Connection& c, const SyncQueueDao& outbox, const QString& shopId);

    // The notices, kept on this device alone (sync_revived_borrowings).
    static QList<RevivedBorrowing> notices(Connection& c, const QString& shopId, const QString& borrowingId);
    static void dismiss(Connection& c, const QString& shopId, const QString& id);

private:
    QSet<QString> m_touched;   // borrowings the page wrote, or wrote a repayment of
    QSet<QString> m_cameBack;  // deleted, and pulled back alive
};

}  // namespace borvik
