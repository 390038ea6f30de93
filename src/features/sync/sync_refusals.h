#pragma once

#include "data/local/app_database.h"

#include <QString>

namespace borvik {

// A refused outbox entry in the owner's words: which record, what the
// service found wrong with it, and what to do about it.
struct RefusalText {
    QString record;   // "Customer · Ali", "Payment · 50 000"
    QString problem;
    QString action;
};

// Reads the entry's table and payload for the record and the service's
// reason ("INVALID_DATA: full_name: ...", "MISSING_PARENT: ...", none) for
// the rest, in the active language.
RefusalText refusalText(const SyncQueueRow& entry);

}  // namespace borvik
