#pragma once

#include "data/local/connection.h"
#include "data/local/table_layer.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace borvik {

// The tables that take part in sync. payment_allocations is pull-only:
// allocations are derived on this device and never pushed.
class SyncTables {
public:
    // customers, debts, debt_items, debt_installments, payments, the five
    // cash tables, borrowings, borrowing_repayments, personal_items.
    static const QStringList& pushOrder();
    // pushOrder, then payment_allocations.
    static const QStringList& knownTables();
    static bool isKnown(const QString& table);
    static bool isPushed(const QString& table);
    // Position in pushOrder; -1 for any other table.
    static int pushIndex(const QString& table);
    // The cash book and personal finance: the owner's alone. A seller may
    // not write them, the service hands a seller none of their rows, and a
    // seller's device keeps none it has sent.
    static const QStringList& ownerOnly();
    static bool isOwnerOnly(const QString& table);
};

// A table that cannot be pushed.
class SyncTableError : public std::invalid_argument {
public:
    explicit SyncTableError(const QString& table);
};

// A pulled value that cannot be stored (a missing time, a bad day).
class PulledDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The "data" object of a pushed change, built from the stored row: the
// table's own columns in column order, without the synced columns (and
// without a debt's remaining and number). Days stay day keys, booleans
// become true/false, tags an array of strings, qty_milli "qty" as "1.500".
// Throws SyncTableError for a table outside pushOrder.
nlohmann::ordered_json pushPayload(const QString& table, const RowView& row);

// One pulled row, every column set, ready to insert or replace a local row.
struct PulledRow {
    QString table;
    QStringList columns;  // SQL names, column order
    SqlParams values;
};

// The value `field` of the row has on the wire once the row is stored (as a
// stored row is read for the wire, its synced columns too): none for a field
// no column of the row gives (the synced mark, a debt's remaining, number
// and schedule). A pulled value the file keeps in another form (an instant's
// fraction of a second, a quantity's digits) reads as the file keeps it.
std::optional<nlohmann::json> wireValue(const PulledRow& row, const std::string& field);

// Nothing when the data lacks an id or a shop id, or the table is not known.
// Throws PulledDataError for a missing or malformed time or required day.
std::optional<PulledRow> pulledRow(const QString& table, const nlohmann::json& data);

// Inserts the row or replaces every column of the stored one, after testing
// it against the table's rules (InvalidDataException when it breaks them).
void upsertPulledRow(Connection& connection, const PulledRow& row);

// The columns every synced row has (id, shop, times, version, synced
// mark): the sync's own, never a value a user sets.
bool isSyncedColumn(const QString& column);
// The columns that hold a calendar day, carried as its day key.
bool isDayColumn(const QString& column);
// Whether a column of a synced table holds an amount of money (a price, a
// sum, a wallet's balance), as the table declares it.
bool isMoneyColumn(const QString& table, const QString& column);

// 1500 -> "1.500"; 250 -> "0.250".
QString qtyMilliToDecimal(qint64 milli);
// A pulled "qty" (number or text) in thousandths, rounded; 0 when unreadable.
qint64 qtyDecimalToMilli(const nlohmann::json& value);

// Instants on the wire: ISO-8601 UTC with milliseconds and "Z".
QString isoInstant(const QDateTime& instant);
// An instant in exactly isoInstant's form (the service writes every instant
// so), read digit by digit; none for any other text or a field out of its
// range, which Qt's reader then settles or refuses.
std::optional<QDateTime> wireInstant(std::string_view text);

}  // namespace borvik
