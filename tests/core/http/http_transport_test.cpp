/*
 * Checks the Qt transport against a real loopback server: what is sent and received, when a
 * redirect is followed, and what happens when the owner of a call goes away. The tests build an
 * HttpCall, and exchange() sends it with an owner object and turns the event loop until the
 * callback has stored the answer. The server answers on threads of its own, so it can be slow
 * without blocking the client's loop.
 */
#include <gtest/gtest.h>

#include <QObject>
#include <QTest>

#include <httplib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "network/qt_http_transport.h"

using namespace borvik;

namespace {

// A loopback server with a few fixed answers.
class Server {
public:
    Server() {
        // Returns the Content-Type it received in X-Seen-Type, so one answer shows that headers
        // went through in both directions.
        m_server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
            res.set_content(req.body, "text/plain");
        });
        m_server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/there", 302); });
        m_server.Get("/there", [](const httplib::Request&, httplib::Response& res) { res.set_content("there", "text/plain"); });
        m_server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // The delay leaves time to destroy the owner while its request is still waiting for an
            // answer.
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            res.set_content("late", "text/plain");
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) std::this_thread::yield();
    }
    // stop() ends the listening loop, and only then can join() return; the thread uses m_server,
    // so it must be finished before the members are destroyed.
    ~Server() {
        m_server.stop();
        m_thread.join();
    }
    QUrl url(const char* path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(path))); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Sends `call` and waits for its answer.
std::optional<HttpAnswer> exchange(HttpTransport& transport, const HttpCall& call) {
    QObject owner;
    std::optional<HttpAnswer> answer;
    transport.send(call, &owner, [&](HttpAnswer a) { answer = std::move(a); });
    EXPECT_FALSE(answer) << "answered inside send()";
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 15000));
    return answer;
}

HttpCall post(const QUrl& url) {
    HttpCall call;
    call.method = "POST";
    call.url = url;
    call.headers = {{"Content-Type", "application/json"}};
    call.body = QByteArray("{\"a\":1}");
    return call;
}

}  // namespace

// Headers, body and status go both ways as they are.
TEST(QtHttpTransport, sendsTheRequestAsGiven) {
    Server server;
    const std::optional<HttpAnswer> answer = exchange(*qtHttpTransport(), post(server.url("/echo")));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->failure, HttpTransportFailure::none) << answer->error.toStdString();
    EXPECT_EQ(answer->status, 201);
    EXPECT_EQ(answer->body, QByteArray("{\"a\":1}"));
    EXPECT_TRUE(answer->headers.contains(qMakePair(QByteArray("X-Seen-Type"), QByteArray("application/json"))));
}

// A redirect is only followed when the call asks for it: the service
// client's calls carry a token that must not travel to another address.
TEST(QtHttpTransport, followsARedirectOnlyWhenAsked) {
    Server server;
    struct Case {
        bool follow;
        int status;
        QByteArray body;
    };
    // A redirect that isn't followed is still a proper answer: status 302 with no transport
    // failure. When followed, the caller sees just the final 200 and its body. The method is left
    // at its default, which has to be GET for these routes.
    for (const Case& c : {Case{false, 302, {}}, Case{true, 200, "there"}}) {
        HttpCall call;
        call.url = server.url("/moved");
        call.followSafeRedirects = c.follow;
        const std::optional<HttpAnswer> answer = exchange(*qtHttpTransport(), call);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->failure, HttpTransportFailure::none) << c.follow;
        EXPECT_EQ(answer->status, c.status) << c.follow;
        if (c.follow) {
            EXPECT_EQ(answer->body, c.body);
        }
    }
}

// Destroying the owner aborts its request: the answer never arrives for an
// object that no longer exists.
TEST(QtHttpTransport, anOwnerDestroyedMidRequestGetsNoAnswer) {
    Server server;
    bool called = false;
    auto owner = std::make_unique<QObject>();
    HttpCall call;
    call.url = server.url("/slow");
    qtHttpTransport()->send(call, owner.get(), [&](HttpAnswer) { called = true; });
    // The owner is destroyed after about 100 ms, the server answers at about 400 ms, and the
    // second wait lasts until about 700 ms. An answer that was wrongly delivered would thus arrive
    // while the test is still watching.
    QTest::qWait(100);
    owner.reset();
    QTest::qWait(600);
    EXPECT_FALSE(called);
    // The transport still serves other owners.
    call.url = server.url("/there");
    const std::optional<HttpAnswer> answer = exchange(*qtHttpTransport(), call);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, QByteArray("there"));
}
