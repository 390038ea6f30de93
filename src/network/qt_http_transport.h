#pragma once

#include "core/http/http_transport.h"

#include <memory>

namespace borvik {

// Requests sent with Qt Network: the app's transport. Each owner gets a
// network access manager of its own, made on its thread with its first
// request and gone with it, so destroying an owner aborts whatever it still
// has in flight. One for the process, never freed.
std::shared_ptr<HttpTransport> qtHttpTransport();

}  // namespace borvik
