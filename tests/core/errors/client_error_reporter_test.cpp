/*
 * Drives ErrorReporter over real HTTP against a loopback server that keeps the bodies and headers
 * it receives. A report travels from report() through the Qt transport to the server's own
 * threads, and the tests read it back as parsed JSON once the returned future has finished.
 * Covered are the shape and limits of a body, the key that holds back repeats, a service that
 * can't be reached, and the hooks that feed errors in without a direct call.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFuture>
#include <QTcpServer>
#include <QTest>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/errors/client_error_reporter.h"
#include "network/qt_http_transport.h"

using namespace borvik;

namespace {

// A stand-in for the shop service that records the error reports it gets.
class FakeService {
public:
    // The port is bound before the thread starts, so m_port is set before url() can be read and
    // needs no lock. The constructor then waits until the server runs, so neither a request nor
    // the destructor's stop() can come ahead of the listening loop.
    FakeService() {
        m_server.Post("/api/v1/client-errors", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_bodies.push_back(nlohmann::json::parse(req.body));
            m_headers.push_back(req.headers);
            res.status = 201;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
    }
    // stop() makes listen_after_bind() return, which lets join() finish. Without the join a still
    // joinable std::thread would end the process when destroyed.
    ~FakeService() {
        m_server.stop();
        m_thread.join();
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port)); }
    // Hands out a copy made under the lock, because the POST handler appends from a server thread
    // while a test may be polling.
    std::vector<nlohmann::json> bodies() {
        std::lock_guard lock(m_mutex);
        return m_bodies;
    }
    bool sawAuthorization() {
        std::lock_guard lock(m_mutex);
        for (const auto& h : m_headers) {
            if (h.count("Authorization")) {
                return true;
            }
        }
        return false;
    }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<nlohmann::json> m_bodies;
    std::vector<httplib::Headers> m_headers;
};

// Turns the event loop while waiting, as the Qt transport needs it to make progress. The ASSERT
// leaves this helper alone on a time-out: the calling test runs on, marked as failed.
void await(QFuture<void> f) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 15000));
}

struct ShopError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Three reports give two bodies because a repeat is judged by the message and the first two stack
// lines. The second stack differs from the first in line three alone, so it counts as the same
// place; the third begins with "#0 x()" and is posted as new.
TEST(ErrorReporter, sameErrorAndPlaceIsPostedOnceAnotherPlaceAgain) {
    FakeService service;
    ErrorReporter reporter(service.url(), qtHttpTransport());
    const auto error = std::make_exception_ptr(ShopError("boom"));
    const QString here = QStringLiteral("#0 a()\n#1 b()\n#2 c()");
    const QString there = QStringLiteral("#0 x()\n#1 b()\n#2 c()");
    // Overlapping reports of the same error send one body.
    auto first = reporter.report(error, here, QStringLiteral("ctx"));
    auto same = reporter.report(error, QStringLiteral("#0 a()\n#1 b()\n#9 other()"), QStringLiteral("ctx"));
    await(first);
    await(same);
    await(reporter.report(error, there, QStringLiteral("ctx")));
    const auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    const auto& b = bodies[0];
    std::vector<std::string> keys;
    for (auto it = b.begin(); it != b.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(b["platform"], "windows");
    EXPECT_EQ(b["message"], "(anonymous namespace)::ShopError: boom");
    EXPECT_EQ(b["stack"], here.toStdString());
    EXPECT_EQ(b["context"], "ctx");
    EXPECT_TRUE(b.contains("app_version"));
    EXPECT_FALSE(service.sawAuthorization());
}

TEST(ErrorReporter, errorWithoutStackIsPostedWithNullAndKeyEndsInNull) {
    FakeService service;
    ErrorReporter reporter(service.url(), qtHttpTransport());
    await(reporter.report(QStringLiteral("StateError"), QStringLiteral("bad"), std::nullopt, QString()));
    const auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_TRUE(bodies[0]["stack"].is_null());
    // A missing stack still gives a complete key, with the word null after the bar. With a stack,
    // the first two lines are joined without a separator, so "l1\nl2\nl3" ends as "l1l2".
    EXPECT_EQ(ErrorReporter::keyOf(QStringLiteral("StateError: bad"), std::nullopt),
              QStringLiteral("StateError: bad|null"));
    EXPECT_EQ(ErrorReporter::keyOf(QStringLiteral("m"), QStringLiteral("l1\nl2\nl3")), QStringLiteral("m|l1l2"));
}

// Each input lies above its limit: 5000 characters of message become 4000, 250 of context become
// 200, and of the 50 stack lines "#0" to "#39" stay.
TEST(ErrorReporter, cutsMessageContextAndStack) {
    FakeService service;
    ErrorReporter reporter(service.url(), qtHttpTransport());
    QStringList lines;
    for (int i = 0; i < 50; ++i) {
        lines << QStringLiteral("#%1").arg(i);
    }
    const QString longText(5000 - 3, QLatin1Char('x'));  // "T: " + text = 5000
    await(reporter.report(QStringLiteral("T"), longText, lines.join(QLatin1Char('\n')),
                          QString(250, QLatin1Char('c'))));
    const auto bodies = service.bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0]["message"].get<std::string>().size(), 4000u);
    EXPECT_EQ(bodies[0]["context"].get<std::string>().size(), 200u);
    EXPECT_EQ(bodies[0]["stack"], lines.mid(0, 40).join(QLatin1Char('\n')).toStdString());
}

TEST(ErrorReporter, unreachableServiceDropsTheReportQuietlyAndNeverRetries) {
    quint16 port = 0;
    {
        QTcpServer probe;  // take a free port, then free it again
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ErrorReporter reporter(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port)), qtHttpTransport());
    await(reporter.report(QStringLiteral("T"), QStringLiteral("x"), std::nullopt, QString()));
    // Already marked as sent: the same error is not tried again.
    auto again = reporter.report(QStringLiteral("T"), QStringLiteral("x"), std::nullopt, QString());
    // Checked without turning the event loop: a held back report must return a future that is
    // already finished.
    EXPECT_TRUE(again.isFinished());
}

TEST(ErrorReporter, installReportsUncaughtAsAsyncAndChainsTheFrameworkHandler) {
    FakeService service;
    ErrorReporter reporter(service.url(), qtHttpTransport());
    int previousCalls = 0;
    // Set before install(), which has to keep the handler it finds and pass framework errors on to
    // it. The count of 1 below shows that the uncaught error doesn't take that way.
    ErrorHooks::setFrameworkHandler([&](const ErrorHooks::FrameworkError&) { ++previousCalls; });
    reporter.install();

    EXPECT_TRUE(ErrorHooks::reportUncaught(std::make_exception_ptr(ShopError("late"))));
    ErrorHooks::presentFrameworkError({std::make_exception_ptr(ShopError("paint")), std::nullopt,
                                       QStringLiteral("widgets library")});
    EXPECT_EQ(previousCalls, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.bodies().size() == 2; }, 15000));
    auto bodies = service.bodies();
    // The two posts run side by side and may arrive in either order; sorting by context puts
    // "async" ahead of "widgets library".
    std::sort(bodies.begin(), bodies.end(),
              [](const auto& x, const auto& y) { return x["context"] < y["context"]; });
    EXPECT_EQ(bodies[0]["context"], "async");
    EXPECT_EQ(bodies[0]["message"], "(anonymous namespace)::ShopError: late");
    EXPECT_EQ(bodies[1]["context"], "widgets library");
    // The hooks would outlive this test, while the handler set above refers to its local
    // previousCalls, so both are cleared before the locals go.
    ErrorHooks::setFrameworkHandler({});
    ErrorHooks::setUncaughtHandler({});
}

TEST(ErrorReporter, appVersionIsTheApplicationVersionOrNone) {
    // The version belongs to the whole process, so it is put back at the end for the other tests.
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_FALSE(ErrorReporter::appVersion().has_value());
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.1+8"));
    EXPECT_EQ(ErrorReporter::appVersion(), QStringLiteral("1.4.1+8"));
    QCoreApplication::setApplicationVersion(saved);
}

// A base address gives the same endpoint whether or not it already ends in the API root, so
// "/api/v1" isn't doubled.
TEST(ErrorReporter, endpointSitsUnderTheApiRoot) {
    EXPECT_EQ(ErrorReporter(QUrl(QStringLiteral("https://s.example/")), qtHttpTransport()).endpoint().toString(),
              QStringLiteral("https://s.example/api/v1/client-errors"));
    EXPECT_EQ(ErrorReporter(QUrl(QStringLiteral("https://s.example/api/v1")), qtHttpTransport()).endpoint().toString(),
              QStringLiteral("https://s.example/api/v1/client-errors"));
}

}  // namespace
