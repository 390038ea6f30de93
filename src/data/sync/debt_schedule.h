#pragma once

// A debt's instalment schedule travels as part of its debt: the debt's pushed
// record carries the whole schedule whenever it holds a change of it, the
// service accepts or refuses the debt and its parts together, and the
// service's copy of a debt carries the schedule it holds, so a device whose
// change was not kept takes that schedule in place of its own.

#include "data/local/connection.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace borvik::debt_schedule {

// The key under which a debt's record carries its schedule: a list of parts,
// each {"id", "due_date", "amount", "note"} (the service's copy: each part's
// whole row), by due day.
inline constexpr const char* kKey = "installments";

// The debt's live parts, in the form its pushed record carries them.
nlohmann::ordered_json live(Connection& c, const QString& debtId);

// Whether the debt's schedule holds a change the service has not taken yet:
// a part written here since it was last synced.
bool hasUnsentChange(Connection& c, const QString& debtId);

// Whether two schedules say the same to the user: the same days, amounts and
// notes in the same order, whatever the parts' ids.
bool same(const nlohmann::json& a, const nlohmann::json& b);

// Makes the debt's live schedule the one the service holds (`parts`, as the
// service's copy of the debt carries it): its parts are written as the
// service gave them, and any other live part of the debt is put aside
// (deleted, synced: the service holds none of it). Nothing happens for a
// value that is not a list.
void take(Connection& c, const QString& shopId, const QString& debtId, const nlohmann::json& parts);

// After a change of the debt that carried its schedule was accepted: its parts
// are the service's now.
void markSynced(Connection& c, const QString& debtId);

// The live debts of a shop whose live parts do not add up to their amount,
// one line each ("<debt id>: amount A, schedule S"): a ledger left so by
// older versions is told, never rewritten.
QStringList mismatches(Connection& c, const QString& shopId);

}  // namespace borvik::debt_schedule
