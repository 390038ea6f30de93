#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace borvik {

// A new row id: a random version-4 UUID as 36 lowercase characters
// (8-4-4-4-12), from the system's cryptographically secure source.
QString newId();

// A new row id in the same form whose first 48 bits are the time of its
// making in milliseconds (a version-7 UUID), the rest random. For rows that
// are only ever added, such as the activity log's: each goes in at the end
// of its key's index, where a random id would dirty a page anywhere in it
// (a pull settling 500 conflicts rewrote some 400 pages of a 300 000-entry
// log's index at every page's commit).
QString newTimeOrderedId();

// The id a row has on every device that makes it: a name-based (version-5)
// UUID of `scope` (a shop's or a row's id) and `key` (which row of that
// scope), in the same 36-character form. Two devices that make the same row
// offline make one row, which their syncs merge.
QString derivedId(const QString& scope, const QString& key);

// `count` such ids in UTF-8, drawn from the same source in one call.
std::vector<QByteArray> newIdsUtf8(qsizetype count);

}  // namespace borvik
