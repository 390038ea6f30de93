#pragma once

// Rows of every pushed table as a device sends them, made from the tables'
// descriptions, and the edge values of each kind of whole-number column: a
// walk over every such column then needs no list of its own that could miss
// one.

#include "core/utils/column_bounds.h"
#include "data/local/table_layer.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace borvik::wire_rows {

// A column every synced table opens with, sent beside the data, not in it.
inline bool isSyncedColumn(const std::string& name) {
    return name == "id" || name == "shop_id" || name == "created_at" || name == "updated_at" ||
           name == "deleted_at" || name == "version" || name == "is_synced";
}

// The key of a column in a row's data ("qty" for a goods line's quantity).
inline std::string wireKey(const ColumnInfo& column) {
    const std::string name = column.name;
    return name == "qty_milli" ? "qty" : name;
}

// The data of a row of `table` with a plain value in each of its own
// columns: a day where a day goes, the given customer and debt where a row
// links to one, "UZS" and "out" where a currency and a direction go.
inline nlohmann::json wireRow(const TableInfo& table, const std::string& customerId, const std::string& debtId) {
    nlohmann::json data = nlohmann::json::object();
    for (const ColumnInfo& column : table.columns()) {
        const std::string name = column.name;
        if (isSyncedColumn(name)) continue;
        if (column.holds == bounds::IntegerKind::bookkeeping) continue;
        nlohmann::json value;
        if (name == "customer_id") value = customerId;
        else if (name == "debt_id") value = debtId;
        else if (name == "qty_milli") value = "1.000";
        else if (name == "tags") value = nlohmann::json::array();
        else if (name == "currency") value = "UZS";
        else if (name == "direction") value = "out";
        else if (name == "due_time") value = column.nullable ? nlohmann::json() : nlohmann::json("09:00");
        else if (column.kind == ColumnKind::Text && column.maxLength == 10) value = "2025-03-01";
        else if (column.kind == ColumnKind::Text && name.ends_with("_id")) {
            value = column.nullable ? nlohmann::json() : nlohmann::json("00000000-0000-4000-8000-000000000001");
        } else if (column.kind == ColumnKind::Text) {
            value = "x";
        } else if (column.kind == ColumnKind::Boolean) {
            value = false;
        } else if (column.kind == ColumnKind::Instant) {
            value = "2025-03-01T09:30:00.000Z";
        } else {
            value = 1;
        }
        data[wireKey(column)] = value;
    }
    return data;
}

// One value a whole-number column of a kind is sent with, and whether it is
// inside the kind's bounds.
struct EdgeValue {
    nlohmann::json sent;
    bool inBounds = true;
};

// The ends of a kind's range and the values just past them.
inline std::vector<EdgeValue> edgeValues(bounds::IntegerKind kind) {
    using bounds::IntegerKind;
    switch (kind) {
    case IntegerKind::money:
        return {{0}, {bounds::kMaxAmount}, {-1, false}, {bounds::kMaxAmount + 1, false}};
    case IntegerKind::balance:
        return {{-bounds::kMaxAmount}, {bounds::kMaxAmount}, {-bounds::kMaxAmount - 1, false},
                {bounds::kMaxAmount + 1, false}};
    case IntegerKind::quantity:
        return {{"999999999999.999"}, {"1000000000000.000", false}};
    case IntegerKind::whole:
        return {{-bounds::kMaxWhole}, {bounds::kMaxWhole}, {-bounds::kMaxWhole - 1, false},
                {bounds::kMaxWhole + 1, false}};
    case IntegerKind::bookkeeping: return {};
    }
    return {};
}

}  // namespace borvik::wire_rows
