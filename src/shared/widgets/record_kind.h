#pragma once

#include <QString>

namespace borvik {

// The kind of a synced record, by its table, in the active language
// ("Customer", "Debt", ...); "Record" for a table it does not know.
QString syncedRecordKind(const QString& table);

}  // namespace borvik
