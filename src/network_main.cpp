#include "network/qt_http_transport.h"

// The network module's one exported entry point; the app loads
// data/network.so when its first request goes out.
extern "C" Q_DECL_EXPORT borvik::HttpTransport* borvik_http_transport() {
    return borvik::qtHttpTransport().get();
}
