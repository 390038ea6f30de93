#pragma once

// Long reads beside the database's worker. An export or a backup's copy of a
// large ledger takes seconds; run as a job, it would hold up every screen's
// read and every write queued behind it. Here the worker only opens a second
// connection to the same file (and, for one snapshot, begins its read there,
// between two jobs); the read itself runs on a pool thread.

#include "core/utils/async_step.h"
#include "data/local/app_database.h"

#include <QFuture>

#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace borvik {

enum class AsideRead {
    // Every statement sees the file as the jobs issued before the call left
    // it, however long the read takes. The connection refuses writes.
    oneSnapshot,
    // Each statement sees the file as it is when the statement starts: for
    // VACUUM INTO, which takes its own snapshot and refuses to run inside a
    // transaction.
    eachStatement,
};

// On the worker, with its connection: a second connection to the same file,
// or null when the read belongs on the worker: inside a transaction, or when
// the file cannot be read beside its writer (in memory, or without a
// write-ahead log, where a long reader holds every write off).
std::unique_ptr<Connection> openAsideConnection(Connection& worker, AsideRead how);

// Runs fn(Connection&) on a pool thread over a connection of its own, or on
// the worker as AppDatabase::read() does where the file cannot be shared.
// Called inside a transaction, it reads in that transaction, on the worker.
//
// @code
//   thenOn(readAside(db, [path](Connection& c) { return writeWorkbook(c, path); }), screen,
//          [](QFuture<bool> done) { ... });
// @endcode
template <class F>
auto readAside(AppDatabase& db, F fn, AsideRead how = AsideRead::oneSnapshot)
    -> QFuture<std::invoke_result_t<F&, Connection&>> {
    using R = std::invoke_result_t<F&, Connection&>;
    using Kept = std::conditional_t<std::is_void_v<R>, std::monostate, R>;
    // What the worker's step leaves: the connection to read on, or the
    // result of a read it made itself.
    // The connection is taken out by the one read that uses it, so that it
    // closes (and its snapshot ends) with that read, not with the future.
    struct Step {
        std::shared_ptr<std::unique_ptr<Connection>> aside;
        std::optional<Kept> done;
    };
    auto read = std::make_shared<F>(std::move(fn));
    return thenOnPool(db.read([read, how](Connection& worker) {
        Step step;
        if (auto aside = openAsideConnection(worker, how)) {
            step.aside = std::make_shared<std::unique_ptr<Connection>>(std::move(aside));
            return step;
        }
        if constexpr (std::is_void_v<R>) {
            (*read)(worker);
            step.done = std::monostate{};
        } else {
            step.done = (*read)(worker);
        }
        return step;
    }),
                      [read](Step step) -> R {
                          if constexpr (std::is_void_v<R>) {
                              if (step.done) return;
                          } else {
                              if (step.done) return std::move(*step.done);
                          }
                          const std::unique_ptr<Connection> connection = std::move(*step.aside);
                          return (*read)(*connection);
                      });
}

}  // namespace borvik
