#pragma once

#include "data/archive/archive_library.h"

namespace borvik {

// The routines over libzip and libcrypto that data/archive.so exports.
const ArchiveLibrary& archiveRoutines();

}  // namespace borvik
