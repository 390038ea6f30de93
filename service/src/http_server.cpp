#include "http_server.h"

#include <openssl/err.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

namespace borvik::service {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds from now to `until`, at most `cap`, never below 0.
int msUntil(Clock::time_point until, std::chrono::milliseconds cap) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return int(std::clamp<std::int64_t>(std::min(left, cap).count(), 0, INT_MAX));
}

bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

std::string peerAddress(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char host[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0) {
        return {};
    }
    std::string text = host;
    // An IPv4 client of a dual-stack socket is the same client as over IPv4.
    if (text.rfind("::ffff:", 0) == 0 && text.find('.') != std::string::npos) text = text.substr(7);
    return text;
}

int portOf(int fd, bool peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int r = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                       : ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (r != 0) return -1;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

std::string localAddress(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    char host[NI_MAXHOST] = {};
    ::getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST);
    return host;
}

// A thread for every connection, started when none is free, up to a bound;
// idle threads wait for the next connection. The library's fixed pool made
// every accepted connection wait behind the ones being served.
class ConnectionThreads final : public httplib::TaskQueue {
public:
    explicit ConnectionThreads(std::size_t maxThreads) : m_max(maxThreads) {}

    void enqueue(std::function<void()> fn) override {
        {
            std::lock_guard lock(m_lock);
            m_jobs.push_back(std::move(fn));
            // Idle threads not yet woken count once: jobs beyond them get a new thread.
            if (m_jobs.size() > m_idle && m_threads.size() < m_max) m_threads.emplace_back([this] { work(); });
        }
        m_wake.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads) t.join();
    }

private:
    void work() {
        std::unique_lock lock(m_lock);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            --m_idle;
            if (m_jobs.empty()) return;
            std::function<void()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t m_max;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

// One connection's bytes, plain or TLS, read against the current request's
// deadline and byte bound.
class GuardedStream final : public httplib::Stream {
public:
    GuardedStream(int fd, SSL* ssl, std::string address, const ConnectionLimits& limits)
        : m_fd(fd), m_ssl(ssl), m_address(std::move(address)), m_limits(limits) {}

    // Waits up to the idle time for the next request; false when none comes
    // or `stop` says the server is stopping.
    bool awaitRequest(const std::function<bool()>& stop) {
        if (buffered()) return true;
        const auto until = Clock::now() + m_limits.keepAliveIdle;
        // In short steps, so a stopping server is not held up by idle connections.
        while (!stop()) {
            const int ms = msUntil(until, std::chrono::milliseconds(200));
            if (waitFor(m_fd, POLLIN, ms)) return true;
            if (Clock::now() >= until) return false;
        }
        return false;
    }

    void beginRequest() {
        m_started = Clock::now();
        m_deadline = m_started + m_limits.headerDeadline;
        m_bytesLeft = m_limits.maxRequestBytes;
        m_overLimit = m_timedOut = m_closing = false;
    }
    void beginBody() { m_deadline = Clock::now() + m_limits.bodyDeadline; }
    void close() { m_closing = true; }
    bool closing() const { return m_closing || m_overLimit || m_timedOut; }
    bool overLimit() const { return m_overLimit; }
    bool timedOut() const { return m_timedOut; }
    double elapsedMs() const { return std::chrono::duration<double, std::milli>(Clock::now() - m_started).count(); }

    bool is_readable() const override {
        if (buffered()) return true;
        return waitFor(m_fd, POLLIN, msUntil(m_deadline, m_limits.readTimeout));
    }

    bool is_writable() const override {
        return waitFor(m_fd, POLLOUT, int(m_limits.writeTimeout.count()));
    }

    ssize_t read(char* ptr, size_t size) override {
        if (m_pos == m_end && !fill()) return m_eof ? 0 : -1;
        const size_t n = std::min({size, m_end - m_pos, m_bytesLeft});
        if (n == 0) {
            m_overLimit = true;
            return -1;
        }
        std::memcpy(ptr, m_buffer.data() + m_pos, n);
        m_pos += n;
        m_bytesLeft -= n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable()) return -1;
        if (m_ssl) {
            const int n = SSL_write(m_ssl, ptr, int(std::min<size_t>(size, INT_MAX)));
            return n > 0 ? n : -1;
        }
        return ::send(m_fd, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = m_address;
        port = portOf(m_fd, true);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = localAddress(m_fd);
        port = portOf(m_fd, false);
    }

    socket_t socket() const override { return m_fd; }

private:
    bool buffered() const { return m_pos < m_end || (m_ssl && SSL_pending(m_ssl) > 0); }

    bool fill() {
        if (m_bytesLeft == 0) {
            m_overLimit = true;
            return false;
        }
        if (!(m_ssl && SSL_pending(m_ssl) > 0)) {
            const auto now = Clock::now();
            if (now >= m_deadline) {
                m_timedOut = true;
                return false;
            }
            const bool deadlineFirst = m_deadline - now <= m_limits.readTimeout;
            if (!waitFor(m_fd, POLLIN, msUntil(m_deadline, m_limits.readTimeout))) {
                // poll counts whole milliseconds and may wake just before the deadline.
                m_timedOut = deadlineFirst;
                return false;
            }
        }
        ssize_t n;
        if (m_ssl) {
            n = SSL_read(m_ssl, m_buffer.data(), int(m_buffer.size()));
            if (n <= 0) m_eof = SSL_get_error(m_ssl, int(n)) == SSL_ERROR_ZERO_RETURN;
        } else {
            do {
                n = ::recv(m_fd, m_buffer.data(), m_buffer.size(), 0);
            } while (n < 0 && errno == EINTR);
            m_eof = n == 0;
        }
        if (n <= 0) return false;
        m_pos = 0;
        m_end = size_t(n);
        return true;
    }

    int m_fd;
    SSL* m_ssl;
    std::string m_address;
    const ConnectionLimits& m_limits;
    std::array<char, 16 * 1024> m_buffer{};
    size_t m_pos = 0;
    size_t m_end = 0;
    bool m_eof = false;
    Clock::time_point m_started = Clock::now();
    Clock::time_point m_deadline = Clock::now();
    size_t m_bytesLeft = 0;
    bool m_overLimit = false;
    bool m_timedOut = false;
    bool m_closing = false;
};

// The connection served on this thread: handlers reach it through `connection::`.
thread_local GuardedStream* t_stream = nullptr;

}  // namespace

namespace connection {
void bodyBegins() {
    if (t_stream) t_stream->beginBody();
}
void closeAfterAnswer() {
    if (t_stream) t_stream->close();
}
bool overByteLimit() {
    return t_stream && t_stream->overLimit();
}
bool timedOut() {
    return t_stream && t_stream->timedOut();
}
double elapsedMs() {
    return t_stream ? t_stream->elapsedMs() : 0.0;
}
}  // namespace connection

GuardedServer::GuardedServer(ConnectionLimits limits, SSL_CTX* tls) : m_limits(limits), m_tls(tls) {
    // A few threads beyond the bound turn away the connections over it at once.
    new_task_queue = [max = std::size_t(m_limits.maxConnections) + 8] { return new ConnectionThreads(max); };
    set_keep_alive_max_count(m_limits.keepAliveCalls);
}

GuardedServer::~GuardedServer() {
    if (m_tls) SSL_CTX_free(m_tls);
}

bool GuardedServer::is_valid() const {
    return true;
}

int GuardedServer::bindTo(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    // The library listens with a backlog of 5: a burst of connections (a shop's
    // devices starting together, or a flood being turned away) would wait out
    // SYN retries. Listening again only widens the queue.
    if (bound > 0) ::listen(svr_sock_, SOMAXCONN);
    return bound;
}

bool GuardedServer::admit(const std::string& address, Slot& slot) {
    std::lock_guard lock(m_lock);
    int& mine = m_openByAddress[address];
    const bool full = m_open >= m_limits.maxConnections;
    if (mine >= m_limits.maxConnectionsPerAddress || (full && m_idle.empty())) {
        if (mine == 0) m_openByAddress.erase(address);
        return false;
    }
    if (full) {
        // Silent connections must not keep newcomers out: the longest idle
        // one goes. Shutting its socket wakes its thread, which then leaves.
        Slot* victim = m_idle.front();
        unlistIdle(*victim);
        victim->evicted = true;
        ::shutdown(victim->fd, SHUT_RDWR);
    }
    ++m_open;
    ++mine;
    slot.idle = true;
    slot.idleAt = m_idle.insert(m_idle.end(), &slot);
    return true;
}

void GuardedServer::unlistIdle(Slot& slot) {
    if (!slot.idle) return;
    m_idle.erase(slot.idleAt);
    slot.idle = false;
}

bool GuardedServer::busy(Slot& slot) {
    std::lock_guard lock(m_lock);
    if (slot.evicted) return false;
    unlistIdle(slot);
    return true;
}

void GuardedServer::idleAgain(Slot& slot) {
    std::lock_guard lock(m_lock);
    if (slot.evicted || slot.idle) return;
    slot.idle = true;
    slot.idleAt = m_idle.insert(m_idle.end(), &slot);
}

void GuardedServer::leave(const std::string& address, Slot& slot) {
    std::lock_guard lock(m_lock);
    unlistIdle(slot);
    --m_open;
    if (--m_openByAddress[address] <= 0) m_openByAddress.erase(address);
}

namespace {

// The TLS handshake within `until`, on a non-blocking socket so that a client
// trickling its hello cannot stretch it.
bool handshake(SSL* ssl, int fd, Clock::time_point until) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool done = false;
    for (;;) {
        const int r = SSL_accept(ssl);
        if (r == 1) {
            done = true;
            break;
        }
        const int error = SSL_get_error(ssl, r);
        const int ms = msUntil(until, std::chrono::milliseconds(INT_MAX));
        if (ms <= 0) break;
        if (error == SSL_ERROR_WANT_READ) {
            if (!waitFor(fd, POLLIN, ms)) break;
        } else if (error == SSL_ERROR_WANT_WRITE) {
            if (!waitFor(fd, POLLOUT, ms)) break;
        } else {
            break;
        }
    }
    ERR_clear_error();
    ::fcntl(fd, F_SETFL, flags);
    return done;
}

void setTimeout(int fd, int option, std::chrono::milliseconds t) {
    timeval tv{};
    tv.tv_sec = time_t(t.count() / 1000);
    tv.tv_usec = suseconds_t((t.count() % 1000) * 1000);
    ::setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

}  // namespace

bool GuardedServer::process_and_close_socket(socket_t sock) {
    const std::string address = peerAddress(sock);
    Slot slot;
    slot.fd = sock;
    if (!admit(address, slot)) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return false;
    }
    // A TLS record read or written whole blocks in the socket: these bound it.
    setTimeout(sock, SO_RCVTIMEO, m_limits.readTimeout);
    setTimeout(sock, SO_SNDTIMEO, m_limits.writeTimeout);

    bool ok = true;
    SSL* ssl = nullptr;
    if (m_tls) {
        ssl = SSL_new(m_tls);
        ok = ssl && SSL_set_fd(ssl, sock) == 1 && handshake(ssl, sock, Clock::now() + m_limits.headerDeadline);
    }
    if (ok) {
        GuardedStream stream(sock, ssl, address, m_limits);
        t_stream = &stream;
        const auto stopping = [this] { return svr_sock_ == INVALID_SOCKET; };
        const std::function<void(httplib::Request&)> setup = [ssl](httplib::Request& req) { req.ssl = ssl; };
        for (std::size_t left = m_limits.keepAliveCalls; left > 0 && stream.awaitRequest(stopping) && busy(slot);
             --left) {
            stream.beginRequest();
            bool closed = false;
            ok = process_request(stream, left == 1, closed, ssl ? setup : nullptr);
            if (!ok || closed || stream.closing()) break;
            idleAgain(slot);
        }
        t_stream = nullptr;
    }
    if (ssl) {
        if (ok) SSL_shutdown(ssl);
        SSL_free(ssl);
        ERR_clear_error();
    }
    // Off the lists before the descriptor is closed and perhaps reused.
    leave(address, slot);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

SSL_CTX* GuardedServer::newTlsContext(const std::string& certFile, const std::string& keyFile, std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) {
        error = "cannot make a TLS context";
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
    SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // TLS 1.2: ephemeral ECDH key exchange with GCM or ChaCha20-Poly1305 only,
    // no RSA key exchange, no CBC. TLS 1.3's suites are all of that kind.
    const bool suites = SSL_CTX_set_cipher_list(ctx, "ECDHE+AESGCM:ECDHE+CHACHA20:!PSK:!aNULL:!SHA1") == 1;
    if (!suites || SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1 || SSL_CTX_check_private_key(ctx) != 1) {
        error = "cannot load the TLS certificate or key";
        ERR_clear_error();
        SSL_CTX_free(ctx);
        return nullptr;
    }
    return ctx;
}

}  // namespace borvik::service
