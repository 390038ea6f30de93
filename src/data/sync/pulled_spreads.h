#pragma once

// The customers whose payment spread a pull has yet to make again. A pulled
// page writes debts, payments and the service's allocation rows; spreading
// each customer it touched again after every page would redo the same
// customers page after page (a customer's rows are spread over many pages of
// a first pull), writing shares of this device's own that a later page's
// allocation rows then replace. Instead each page records whom it touched,
// in the page's own transaction, and the pull's last page spreads them once,
// over the rows as they then stand.
//
// The record is kept in the file (sync_pull_spreads, this device's alone),
// so a pull that stops between pages (a lost connection, the program
// killed) leaves it behind, and whichever pull next reaches its end spreads
// those customers too.

#include <QString>
#include <QStringList>

namespace borvik {

class Connection;
class LedgerDao;

namespace pulledSpreads {

// The table, for the schema's steps.
QString tableDefinition();

// Within a page's transaction: these customers of the shop wait for their spread.
void defer(Connection& c, const QString& shopId, const QStringList& customerIds);

// Within the pull's last transaction: spreads every waiting customer of the
// ledger's shop again (LedgerDao::recomputeAllocations) and forgets them.
void spreadWaiting(Connection& c, const LedgerDao& ledger);

// Empties the record (a wipe of the ledger).
void clear(Connection& c);

}  // namespace pulledSpreads
}  // namespace borvik
