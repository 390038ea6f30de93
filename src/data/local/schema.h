#pragma once

// Creation and upgrade of the schema, as functions over a synchronous
// connection: the app's database runs them on its worker, and a backup
// restore runs them on a second connection of its own.

#include "data/local/connection.h"

namespace borvik {

/// Brings the file to the current schema: reads the user version, creates (0)
/// or upgrades (anything but 9) or, at 9, only updates changed index
/// definitions; turns foreign keys on and writes version 9 over any lower
/// version (a higher one is kept).
void openSchema(Connection& connection);

/// Creates every missing table in the fixed order, then the indices.
void createSchema(Connection& connection);

/// The guarded upgrade actions for a file at version `from`, then the indices.
/// Every action is safe to run again on a file it already changed.
void upgradeSchema(Connection& connection, int from);

/// The 26 indices: a missing one is made, and one whose stored definition
/// differs from the current one is dropped and made again. Safe to re-run.
void createIndexes(Connection& connection);

/// Only the second half of createIndexes: an index that exists with another
/// definition is remade, a missing one stays missing. A file already at the
/// current version runs this instead of any step, so that it still gets the
/// current index definitions.
void updateIndexDefinitions(Connection& connection);

/// Deletes every row of every table, shops first and sync_meta last.
/// Run it inside a transaction so that a failure empties nothing.
void wipeAllTables(Connection& connection);

} // namespace borvik
