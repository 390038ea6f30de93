#include "features/auth/unsent_changes.h"

#include "core/state/provider.h"
#include "core/state/uncaught_errors.h"
#include "core/utils/async_step.h"
#include "data/sync/sync_queue_dao.h"
#include "features/auth/session_providers.h"
#include "features/root/root_providers.h"

namespace borvik {

QFuture<qint64> countUnsentChanges(ProviderContainer& container) {
    try {
        const std::optional<Session> session = *container.read(currentSessionProvider);
        if (!session) return QtFuture::makeReadyFuture(qint64(0));
        std::shared_ptr<AppDatabase> database = container.read(databaseProvider);
        const SyncQueueDao outbox(*database);
        const QString shop = session->shop.id;
        // A session sends only its own user's changes: what another user
        // left unsent on this computer waits for that user, and is not this
        // one's to be warned of.
        const bool ownerRows = session->user.role == UserRole::owner;
        const QString user = session->user.id;
        // The database stays open until the count is read.
        return database->read([outbox, shop, ownerRows, user, database](Connection& c) {
            return outbox.pendingCount(c, shop, ownerRows, user);
        });
    } catch (...) {
        return QtFuture::makeExceptionalFuture<qint64>(std::current_exception());
    }
}

void whenUnsentCounted(QWidget* anchor, ProviderContainer& container, const UnsentCountSource& source,
                       std::function<void(QPointer<QWidget>, std::optional<qint64>)> next, std::function<void()> gone) {
    QFuture<qint64> count;
    try {
        count = source(container);
    } catch (...) {
        count = QtFuture::makeExceptionalFuture<qint64>(std::current_exception());
    }
    QPointer<QWidget> guard(anchor);
    thenOn(count, anchor, [guard, next = std::move(next), gone = std::move(gone)](QFuture<qint64> counted) {
        std::optional<qint64> unsent;
        try {
            unsent = counted.result();
        } catch (...) {
            reportUncaughtAt(std::current_exception(), QStringLiteral("pending changes"));
        }
        if (!guard) return gone();
        next(guard, unsent);
    });
}

}  // namespace borvik
