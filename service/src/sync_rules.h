#pragma once

// What the service does with pushed changes: reads and checks each one
// against the app's own table descriptions, applies the role rules and the
// version rule, keeps the derived data (debt numbers, remaining amounts,
// statuses, payment allocations) with the app's allocation rule, and pages
// the changes out again.

#include "store.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace borvik::service {

// The most a pushed version may rise above the stored one (or above 0 for a
// new row); a higher one is stored as this step up.
inline constexpr std::int64_t kMaxVersionStep = 1000;
// Bounds of a change's id and of the earlier ids it names.
inline constexpr std::size_t kMaxChangeIdBytes = 64;
inline constexpr std::size_t kMaxEarlierChangeIds = 16;

struct Actor {
    std::string shopId;
    std::string userId;
    bool owner = false;
};

// One pushed change after reading: either a refusal reason, or the row it
// writes (its columns canonical, as a pull hands them out).
struct PushChange {
    std::string table;
    std::string op;
    std::string id;
    std::int64_t version = 1;
    // The version of the service's row the change was made from (0: the
    // device had no copy); none from a device that sends no base.
    std::optional<std::int64_t> baseVersion;
    // The device's own id of the change; a retry carries the same id.
    std::string changeId;
    // The ids of the device's earlier changes of the row made from the same
    // base, whose answers it may not have seen: a row one of them wrote is
    // the base this change builds on.
    std::vector<std::string> earlierChangeIds;
    std::string updatedAt;
    nlohmann::ordered_json columns;  // the table's own columns, in column order
    // A debt's change that carries its schedule: the debt's parts as they
    // are to be, each its id and its own columns (the debt's id among them).
    // The service takes or refuses them with the debt.
    struct Part {
        std::string id;
        nlohmann::ordered_json columns;
    };
    std::optional<std::vector<Part>> schedule;
    std::optional<std::string> refusal;
};

// The most parts a debt's schedule may have.
inline constexpr std::size_t kMaxScheduleParts = 400;

struct PushResult {
    std::string table;
    std::string id;
    std::string status;  // "applied", "conflict", "rejected"
    std::optional<std::int64_t> serverVersion;
    std::optional<std::string> reason;
    // The stored row, as a pull hands it out, on a conflict and on a refusal
    // for the role: the device takes exactly this row in place of its change.
    // Its cursor may already be past the row, so no pull would bring it again.
    std::optional<nlohmann::ordered_json> serverRow;
};

// Reads one element of "changes". Never throws: faults become the refusal.
PushChange readChange(const nlohmann::json& element);

// Applies the changes in one write transaction of the actor's shop and
// answers each in order.
std::vector<PushResult> applyPush(Store& store, const Actor& actor, const std::vector<PushChange>& changes,
                                  const std::string& now);

// The wire text of a push's answer to one change: {"table", "id", "status"},
// then "server_version", "reason" and "server_row" when it has them.
void appendPushResult(std::string& out, const PushResult& result);

// The wire text of a pulled change: {"table", "op", "id", "version", "data"}.
void appendPulledChange(std::string& out, const PulledEntry& entry);

// Whether the table is one a device may push (the 13 synced tables).
bool isPushedTable(const std::string& table);
// Whether a seller may change rows of this table at all.
bool sellerMayWrite(const std::string& table);
// The tables a seller may not write: a seller's pull carries none of their rows either.
const std::vector<std::string>& ownerOnlyTables();

std::string isoNow();

// The length of valid UTF-8 text in UTF-16 code units, as Qt and so the app's
// column bounds count it.
std::int64_t utf16Length(const std::string& text);

}  // namespace borvik::service
