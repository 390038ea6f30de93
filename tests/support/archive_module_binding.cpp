#include "data/archive/archive_module.h"

// Test and benchmark programs do not sit beside data/archive.so as the app
// library does: every backup, workbook read and PIN check in them goes
// through the module this build made, before main runs.
namespace {
const bool kBound = [] {
    borvik::useArchiveModule(std::make_shared<borvik::ArchiveModule>(QStringLiteral(BORVIK_ARCHIVE_MODULE)));
    return true;
}();
}  // namespace
