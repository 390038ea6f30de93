#pragma once

#include <QString>

namespace borvik {

// A new row id: a random version-4 UUID as 36 lowercase characters
// (8-4-4-4-12), from the system's cryptographically secure source.
QString newId();

}  // namespace borvik
