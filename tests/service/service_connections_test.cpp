// Connections that misbehave: slow, silent or oversized requests must cost
// the service a bounded time and memory and leave every other client served.

#include "service/service_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace borvik::service::test {
namespace {

using namespace std::chrono_literals;

// Sends one byte to each connection every few milliseconds until stopped:
// a client whose every read arrives well within the per-read timeout.
class Trickle {
public:
    Trickle(std::vector<std::unique_ptr<RawConnection>>& connections, std::string bytes)
        : m_thread([this, &connections, bytes = std::move(bytes)] {
              for (size_t i = 0; !m_stop && i < bytes.size() * 1000; ++i) {
                  for (auto& c : connections) c->send(std::string(1, bytes[i % bytes.size()]));
                  std::this_thread::sleep_for(20ms);
              }
          }) {}
    ~Trickle() {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The service as it ships, with its own limits: clients from other addresses
// hold connections open slowly or silently, and a device is still answered at
// once. Silent connections from enough addresses to fill the service's cap
// give way, the longest silent first, to the device.
TEST(ServiceConnections, slowAndSilentClientsLeaveOthersServed) {
    QTemporaryDir dir;
    ServiceProcess service(dir.path().toStdString());
    const Account a = registerShop(service, 1);

    struct Case {
        const char* name;
        std::string start;    // sent at once
        std::string trickle;  // then a byte at a time
        int connections;
        int addresses = 1;    // spread over this many client addresses
    };
    const std::string push = "POST /api/v1/sync/push HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                             "Content-Length: 100000\r\n\r\n";
    const Case cases[] = {
        {"headers a line at a time", "GET /api/v1/auth/me HTTP/1.1\r\n", "X-Slow: aaaaaaaa\r\n", 8},
        {"a body a byte at a time", push, "{\"changes\":[", 8},
        {"silent connections", "", "", 300},
        {"silent connections filling the cap", "", "", 135, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < c.connections; ++i) {
            const std::string source = c.addresses == 1 ? "127.0.0.2" : "127.0.1." + std::to_string(1 + i % c.addresses);
            held.push_back(std::make_unique<RawConnection>(service, source));
            if (!c.start.empty()) held.back()->send(c.start);
        }
        std::unique_ptr<Trickle> trickle;
        if (!c.trickle.empty()) trickle = std::make_unique<Trickle>(held, c.trickle);

        httplib::Client device(service.host(), service.port());
        device.set_read_timeout(10, 0);
        device.set_connection_timeout(3, 0);
        const httplib::Result me = device.Get("/api/v1/auth/me", {{"Authorization", "Bearer " + a.access}});
        ASSERT_TRUE(me) << "no answer while others hold connections";
        EXPECT_EQ(me->status, 200);
        if (c.addresses > 1) {
            EXPECT_TRUE(held.front()->waitClosed(5'000)) << "the longest silent connection stayed";
        }
    }
}

ConnectionLimits smallLimits() {
    ConnectionLimits limits;
    limits.headerDeadline = 300ms;
    limits.bodyDeadline = 300ms;
    // Longer than the test waits: only the total deadlines can end the requests.
    limits.readTimeout = 30s;
    limits.keepAliveIdle = 300ms;
    limits.maxConnectionsPerAddress = 3;
    limits.maxRequestBytes = 64 * 1024;
    return limits;
}

// A request whose headers or body keep coming slowly is cut at its deadline,
// however regularly its bytes arrive; an idle kept-alive connection is closed.
TEST(ServiceConnections, endsRequestsAtTheirDeadlinesAndIdleConnections) {
    InProcessService service({}, smallLimits());
    struct Case {
        const char* name;
        std::string start;
        std::string trickle;
        const char* answer;  // expected in what arrives before the close, if anything
    };
    const Case cases[] = {
        {"headers", "GET /api/v1/auth/me HTTP/1.1\r\n", "X-Slow: a\r\n", nullptr},
        {"body", "POST /api/v1/client-errors HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n",
         "{\"message\":\"", "408"},
        {"idle after an answer", "GET /api/v1/nothing HTTP/1.1\r\nHost: x\r\n\r\n", "", "404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<RawConnection>> one;
        one.push_back(std::make_unique<RawConnection>(service, "127.0.0.2"));
        one.back()->send(c.start);
        std::unique_ptr<Trickle> trickle;
        if (!c.trickle.empty()) trickle = std::make_unique<Trickle>(one, c.trickle);
        EXPECT_TRUE(one.back()->waitClosed(10'000)) << "still open";
        if (c.answer) {
            EXPECT_NE(one.back()->received.find(c.answer), std::string::npos) << one.back()->received;
        }
    }
}

// One address holds at most its share of connections; the next is closed at
// once, and other addresses are still let in.
TEST(ServiceConnections, capsTheConnectionsOfOneAddress) {
    ConnectionLimits limits = smallLimits();
    // Nothing but the cap closes a connection while the test runs.
    limits.headerDeadline = limits.keepAliveIdle = 30s;
    InProcessService service({}, limits);
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawConnection>(service, "127.0.0.2"));
        held.back()->send("GET /api/v1/nothing HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(held.back()->waitFor("HTTP/1.1 404", 5'000));  // admitted, and now idle
    }
    RawConnection extra(service, "127.0.0.2");
    EXPECT_TRUE(extra.waitClosed(5'000)) << "a fourth connection from one address was kept";
    EXPECT_TRUE(extra.received.empty());
    EXPECT_EQ(service.callFrom("127.0.0.3", "GET", "/api/v1/auth/me").status, 401);
}

// Every body is bounded, whatever the method, path or framing: a body no route
// reads is answered without being read and its connection closed, and a request
// that never ends its line or its headers is cut at the byte bound.
TEST(ServiceConnections, answersBodiesNoRouteTakesWithoutReadingThem) {
    QTemporaryDir dir;
    ServiceProcess service(dir.path().toStdString());
    struct Case {
        const char* name;
        std::string head;
        const char* status;
    };
    const Case cases[] = {
        {"chunked PUT", "PUT /api/v1/anything HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "404"},
        {"chunked DELETE", "DELETE /api/v1/sync/push HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "404"},
        {"PUT with a length", "PUT /api/v1/x HTTP/1.1\r\nHost: x\r\nContent-Length: 4000000\r\n\r\n", "404"},
        {"chunked GET", "GET /api/v1/auth/me HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(service);
        ASSERT_TRUE(connection.send(c.head));
        // The answer comes while the body has not been sent.
        EXPECT_TRUE(connection.waitFor(std::string("HTTP/1.1 ") + c.status, 5'000)) << connection.received;
        EXPECT_TRUE(connection.waitClosed(5'000));
    }
}

// A request line or a header that never ends grows no buffer past the bound.
TEST(ServiceConnections, cutsARequestPastItsByteBound) {
    ConnectionLimits limits = smallLimits();
    limits.headerDeadline = 30s;  // only the byte bound can end these
    InProcessService service({}, limits);
    const std::string starts[] = {"GET /", "GET /api/v1/auth/me HTTP/1.1\r\nX-Long: "};
    for (const std::string& start : starts) {
        SCOPED_TRACE(start);
        std::vector<std::unique_ptr<RawConnection>> one;
        one.push_back(std::make_unique<RawConnection>(service, "127.0.0.2"));
        one.back()->send(start + std::string(128 * 1024, 'a'));
        Trickle more(one, "a");
        EXPECT_TRUE(one.back()->waitClosed(10'000)) << "still reading";
    }
}

}  // namespace
}  // namespace borvik::service::test
