#pragma once

// One ledger file may hold the rows of several shops: each account that
// signed in on this computer leaves its shop's rows behind. A backup is one
// shop's and must carry nothing of the others, and a restore must give the
// others' rows back as they were.

#include <QString>

namespace borvik {
class Connection;
}

namespace borvik::backup {

/// Deletes from the main database of `c` every row of a shop other than
/// `shopId`: the other shops, every row whose shop_id is another's, the rows
/// of this device's derived tables that hang on a customer no longer there,
/// the outbox entries of the others' rows, and the settings that name one of
/// their rows (photos, the pull cursor of another shop). Settings of the
/// device (language, theme...) stay. Runs in one transaction.
void keepOnlyShop(Connection& c, const QString& shopId);

/// The other way round: deletes from the main database of `c` every row of
/// shop `shopId`, the rows of this device's derived tables that hung on its
/// customers, the outbox entries of its rows, and the settings that name one
/// of them (photos, its pull cursor). Other shops' rows, outbox entries and
/// settings stay as they are, and so do the device's. One transaction.
void removeShop(Connection& c, const QString& shopId);

/// What a deleted shop leaves on this device: removeShop, and when the file
/// held that shop's rows and no other shop's remain, every table emptied as
/// well (the device's id and settings included). One transaction.
void forgetShop(Connection& c, const QString& shopId);

/// Copies into the main database of `c` the rows, outbox entries and
/// row-naming settings of every shop other than `shopId` from the attached
/// database `schema`: what keepOnlyShop would delete there. A row whose id
/// is already in main stays as main has it. Both must be at the current
/// schema; the derived tables of main are to be rebuilt afterwards.
void copyOtherShops(Connection& c, const QString& schema, const QString& shopId);

}  // namespace borvik::backup
