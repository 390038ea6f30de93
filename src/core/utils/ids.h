#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace borvik {

// A new row id: a random version-4 UUID as 36 lowercase characters
// (8-4-4-4-12), from the system's cryptographically secure source.
QString newId();

// `count` such ids in UTF-8, drawn from the same source in one call.
std::vector<QByteArray> newIdsUtf8(qsizetype count);

}  // namespace borvik
