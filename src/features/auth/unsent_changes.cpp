#include "features/auth/unsent_changes.h"

#include "core/state/provider.h"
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
        // The database stays open until the count is read.
        return database->read([outbox, shop, database](Connection& c) { return outbox.pendingCount(c, shop); });
    } catch (...) {
        return QtFuture::makeExceptionalFuture<qint64>(std::current_exception());
    }
}

}  // namespace borvik
