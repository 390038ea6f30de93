#pragma once

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace borvik {

class HttpTransport;

// The two places where failures nobody handled surface. The crash screen and
// the widget layer call presentFrameworkError for an error caught while
// building or painting; the application's event dispatch calls
// reportUncaught for an exception that escaped a slot, event handler or
// continuation. Each does nothing until a handler is set.
namespace ErrorHooks {

struct FrameworkError {
    std::exception_ptr exception;
    std::optional<QString> stack;  // no value: no stack trace
    QString library;               // which part of the program caught it
};

using FrameworkHandler = std::function<void(const FrameworkError&)>;
// Answers whether the error was handled (and so goes no further).
using UncaughtHandler = std::function<bool(std::exception_ptr, const std::optional<QString>& stack)>;

FrameworkHandler frameworkHandler();
void setFrameworkHandler(FrameworkHandler handler);
UncaughtHandler uncaughtHandler();
void setUncaughtHandler(UncaughtHandler handler);

void presentFrameworkError(const FrameworkError& error);
bool reportUncaught(std::exception_ptr error, const std::optional<QString>& stack = std::nullopt);

}  // namespace ErrorHooks

// Sends every unhandled error to the shop service's "/client-errors", once
// per distinct error (message and first two stack lines) for the life of this
// object; the app keeps one for the whole process. Reports go out through
// `transport` without authorisation, with 5 s time-outs, and their failures
// are swallowed: a lost report must never disturb the user.
//
// @code
//   auto* reporter = new ErrorReporter(serviceBaseUrl, transport, qApp);
//   reporter->install();
// @endcode
class ErrorReporter : public QObject {
    Q_OBJECT
public:
    static constexpr int timeoutMs = 5000;
    static constexpr qsizetype maxMessage = 4000;
    static constexpr qsizetype maxContext = 200;
    static constexpr int maxStackLines = 40;

    // serviceBaseUrl: the service's address; "/api/v1" is added to its path
    // unless the path already ends with it.
    ErrorReporter(const QUrl& serviceBaseUrl, std::shared_ptr<HttpTransport> transport, QObject* parent = nullptr);
    ~ErrorReporter() override;

    // Hooks this reporter into ErrorHooks; the framework handler already set
    // keeps running first.
    void install();

    // Completes when the report is sent, refused or dropped; never fails.
    QFuture<void> report(std::exception_ptr error, const std::optional<QString>& stack,
                         const QString& context);
    QFuture<void> report(const QString& typeName, const QString& text,
                         const std::optional<QString>& stack, const QString& context);

    // "version+build" of the running application, from
    // QCoreApplication::applicationVersion(); none when it is not set.
    static std::optional<QString> appVersion();

    // The runtime type name and text of an exception ("borvik::X", what()).
    static QString typeNameOf(std::exception_ptr error);
    static QString textOf(std::exception_ptr error);

    // The de-duplication key: message, "|", the first two stack lines.
    static QString keyOf(const QString& message, const std::optional<QString>& stack);

    QUrl endpoint() const;

private:
    QUrl m_apiRoot;
    QSet<QString> m_sent;
    std::optional<QString> m_appVersion;
    std::shared_ptr<HttpTransport> m_transport;
};

}  // namespace borvik
