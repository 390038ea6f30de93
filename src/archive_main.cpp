#include "archive/archive_routines.h"

// The archive module's one exported entry point; the app loads data/archive.so
// the first time a backup, a workbook import or a PIN check needs it.
extern "C" Q_DECL_EXPORT const borvik::ArchiveLibrary* borvik_archive_library() { return &borvik::archiveRoutines(); }
