#pragma once

#include <atomic>
#include <memory>

namespace borvik {

// A flag that long work on another thread (a backup's archive, an import's
// reading) polls and gives up on. Its owner sets it to cancel; the start of
// the program's end sets every such flag, since nobody can take the work's
// result any more and the end would only wait for it.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// A new flag, unset unless the program's end has begun already.
CancelFlag cancelledAtProgramEnd();

// Sets every flag made above, and any made from now on. Runs once the event
// loop has returned (watchProgramEnd) and, at the latest, before the
// application's end waits for the steps under way on the pools.
void beginProgramEnd();
bool programEndBegun();

// Begins the end when the application's event loop returns. On the
// application's thread, once the application exists.
void watchProgramEnd();

}  // namespace borvik
