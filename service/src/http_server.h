#pragma once

// The service's HTTP server: cpp-httplib's request handling over connections
// that this class accepts, reads and times itself.
//
// The library reads a request with a timeout per read only, so a client that
// sends a byte every few seconds holds its worker for ever, and it queues
// every accepted connection behind a fixed pool. Here every admitted
// connection has a thread of its own (at most `maxConnections`, at most
// `maxConnectionsPerAddress` from one address), a request's headers and its
// body each have a total deadline, and a request's raw bytes are bounded, so
// slow or silent clients cost a sleeping thread each and starve nobody.

#include <httplib.h>

#include <openssl/ssl.h>

#include <chrono>
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace borvik::service {

struct ConnectionLimits {
    // Past this many, a new connection takes the place of the one that has
    // waited longest without a request (silent or between requests); only
    // when every connection is busy with a request is the new one closed.
    int maxConnections = 128;
    int maxConnectionsPerAddress = 16;
    // From a request's first byte to the end of its headers (the TLS handshake
    // of a new connection has the same time).
    std::chrono::milliseconds headerDeadline{10'000};
    // From the end of the headers to the end of the body.
    std::chrono::milliseconds bodyDeadline{60'000};
    // Longest wait for the next bytes of a request, and for the client to take an answer's.
    std::chrono::milliseconds readTimeout{5'000};
    std::chrono::milliseconds writeTimeout{5'000};
    // An open connection between requests.
    std::chrono::milliseconds keepAliveIdle{5'000};
    std::size_t keepAliveCalls = 1000;
    // Raw bytes of one request, head, chunk framing and compressed body included.
    std::size_t maxRequestBytes = 17u * 1024u * 1024u;
};

// What a handler may tell the connection it runs on. Outside a GuardedServer
// connection they do nothing.
namespace connection {
// The headers are read: the body deadline starts now.
void bodyBegins();
// The connection ends after this answer (a body was left unread).
void closeAfterAnswer();
// Whether the current request went past its byte bound or a deadline.
bool overByteLimit();
bool timedOut();
// Milliseconds since the current request's first byte arrived.
double elapsedMs();
}  // namespace connection

class GuardedServer final : public httplib::Server {
public:
    // `tls`, when given, is owned by the server and used for every connection.
    explicit GuardedServer(ConnectionLimits limits, SSL_CTX* tls = nullptr);
    ~GuardedServer() override;

    bool is_valid() const override;

    // Binds to the address and port (0: any free one) with a backlog wide
    // enough for bursts of connections; gives the port, or -1.
    int bindTo(const std::string& host, int port);

    // A server context of forward-secret AEAD suites over TLS 1.2 and 1.3,
    // with the PEM certificate chain and key; nullptr with `error` set otherwise.
    static SSL_CTX* newTlsContext(const std::string& certFile, const std::string& keyFile, std::string& error);

private:
    // One admitted connection, as the caps see it.
    struct Slot {
        int fd = -1;
        bool idle = false;     // waiting for a request: may be closed for a newcomer
        bool evicted = false;  // closed for a newcomer
        std::list<Slot*>::iterator idleAt;
    };

    bool process_and_close_socket(socket_t sock) override;
    bool admit(const std::string& address, Slot& slot);
    // A request has begun arriving: the slot is busy; false when it was evicted.
    bool busy(Slot& slot);
    void idleAgain(Slot& slot);
    void leave(const std::string& address, Slot& slot);
    void unlistIdle(Slot& slot);

    ConnectionLimits m_limits;
    SSL_CTX* m_tls = nullptr;
    std::mutex m_lock;
    int m_open = 0;
    std::map<std::string, int> m_openByAddress;
    // Idle connections, the longest idle first.
    std::list<Slot*> m_idle;
};

}  // namespace borvik::service
