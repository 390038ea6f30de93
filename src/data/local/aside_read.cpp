#include "data/local/aside_read.h"

#include <sqlite3.h>

namespace borvik {

std::unique_ptr<Connection> openAsideConnection(Connection& worker, AsideRead how) {
    // Inside a transaction the read must see its writes: it stays there.
    if (worker.inTransaction() || sqlite3_get_autocommit(worker.handle()) == 0) return nullptr;
    const QString path = worker.path();
    if (path.isEmpty() || path == QLatin1String(":memory:") || path.startsWith(QLatin1String("file:"))) return nullptr;
    // Only a write-ahead log lets a reader and the writer go on without
    // waiting for each other.
    const std::optional<SqlValue> mode = worker.scalar(QStringLiteral("PRAGMA journal_mode"));
    if (!mode || mode->toText().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0) return nullptr;
    std::unique_ptr<Connection> aside = Connection::open(path);
    if (how == AsideRead::oneSnapshot) {
        // A write here would pass the worker by, and no watch would hear of it.
        aside->exec(QStringLiteral("PRAGMA query_only = 1"));
        // The snapshot is taken here, between two of the worker's jobs: the
        // read sees exactly the writes issued before it.
        aside->exec(QStringLiteral("BEGIN"));
        aside->scalar(QStringLiteral("SELECT count(*) FROM sqlite_schema"));
    }
    return aside;
}

}  // namespace borvik
