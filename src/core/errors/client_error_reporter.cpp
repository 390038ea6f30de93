/*
 * Passes errors that nobody handled to the shop service. ErrorHooks holds two process-wide handler
 * slots; install() fills them, and from then on presentFrameworkError() and reportUncaught() lead
 * into report(). That turns the exception into a type name and text, drops it if its key is
 * already in m_sent, and otherwise posts a trimmed JSON body through the transport. An exception
 * thrown while a report is being put together ends in a finished future, so reporting an error
 * does not raise a new one.
 */
#include "core/errors/client_error_reporter.h"

#include "core/http/http_transport.h"

#include <QCoreApplication>
#include <QPromise>
#include <QFuture>

#include <cxxabi.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace borvik {

namespace ErrorHooks {

namespace {
FrameworkHandler& frameworkSlot() {
    static FrameworkHandler handler;
    return handler;
}
UncaughtHandler& uncaughtSlot() {
    static UncaughtHandler handler;
    return handler;
}
}  // namespace

FrameworkHandler frameworkHandler() { return frameworkSlot(); }
void setFrameworkHandler(FrameworkHandler handler) { frameworkSlot() = std::move(handler); }
UncaughtHandler uncaughtHandler() { return uncaughtSlot(); }
void setUncaughtHandler(UncaughtHandler handler) { uncaughtSlot() = std::move(handler); }

void presentFrameworkError(const FrameworkError& error) {
    // Runs a copy, so a handler that replaces the slot while running does not destroy itself.
    if (auto handler = frameworkSlot()) {
        handler(error);
    }
}

bool reportUncaught(std::exception_ptr error, const std::optional<QString>& stack) {
    if (auto handler = uncaughtSlot()) {
        return handler(std::move(error), stack);
    }
    return false;
}

}  // namespace ErrorHooks

namespace {

QString demangle(const char* name) {
    int status = 0;
    // __cxa_demangle() allocates with malloc, so the result goes back through free. A name it
    // cannot read is returned as it was.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                               std::free);
    return QString::fromUtf8(status == 0 && out ? out.get() : name);
}

// Cut to at most n UTF-16 code units without splitting a surrogate pair, so
// the JSON text stays valid UTF-8.
QString cut(const QString& text, qsizetype n) {
    if (text.size() <= n) {
        return text;
    }
    qsizetype end = n;
    // With n = 4000 and the first half of a pair at index 3999, the text ends after 3999 units.
    if (end > 0 && text.at(end - 1).isHighSurrogate()) {
        --end;
    }
    return text.left(end);
}

nlohmann::ordered_json textOrNull(const std::optional<QString>& text) {
    if (!text) {
        return nullptr;
    }
    return text->toStdString();
}

}  // namespace

ErrorReporter::ErrorReporter(const QUrl& serviceBaseUrl, std::shared_ptr<HttpTransport> transport, QObject* parent)
    : QObject(parent), m_apiRoot(serviceBaseUrl), m_transport(std::move(transport)) {
    QString path = m_apiRoot.path();
    // Trailing slashes go first, so "/shop/" becomes "/shop/api/v1" and "/api/v1/" is recognised
    // as already complete.
    while (path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    if (!path.endsWith(QStringLiteral("/api/v1"))) {
        path += QStringLiteral("/api/v1");
    }
    m_apiRoot.setPath(path);
}

ErrorReporter::~ErrorReporter() = default;

QUrl ErrorReporter::endpoint() const {
    QUrl url = m_apiRoot;
    url.setPath(m_apiRoot.path() + QStringLiteral("/client-errors"));
    return url;
}

void ErrorReporter::install() {
    ErrorHooks::FrameworkHandler previous = ErrorHooks::frameworkHandler();
    // Both handlers hold a bare this, so the reporter must live as long as they can be called.
    // Running install() again chains this reporter to itself, and m_sent then stops the second
    // report of the same error.
    ErrorHooks::setFrameworkHandler([this, previous](const ErrorHooks::FrameworkError& e) {
        if (previous) {
            previous(e);
        }
        report(e.exception, e.stack, e.library);
    });
    ErrorHooks::setUncaughtHandler(
        [this](std::exception_ptr error, const std::optional<QString>& stack) {
            report(std::move(error), stack, QStringLiteral("async"));
            return true;
        });
}

QString ErrorReporter::typeNameOf(std::exception_ptr error) {
    if (!error) {
        return QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (...) {
        // The current exception's type can be asked for only inside a handler, which is why the
        // pointer is rethrown first.
        const std::type_info* type = abi::__cxa_current_exception_type();
        return type ? demangle(type->name()) : QStringLiteral("unknown");
    }
}

QString ErrorReporter::textOf(std::exception_ptr error) {
    if (!error) {
        return QStringLiteral("null");
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        // Something thrown that is no std::exception has no text, so its type name stands in: a
        // thrown int is reported as "int: int".
        return typeNameOf(error);
    }
}

QString ErrorReporter::keyOf(const QString& message, const std::optional<QString>& stack) {
    QString tail = QStringLiteral("null");
    if (stack) {
        const QStringList lines = stack->split(QLatin1Char('\n'));
        // The two lines are joined with nothing between: message "E: x" with stack lines "a", "b",
        // "c" gives "E: x|ab"; without a stack the key ends in "|null".
        tail = lines.mid(0, 2).join(QString());
    }
    return message + QLatin1Char('|') + tail;
}

std::optional<QString> ErrorReporter::appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty()) {
        return std::nullopt;
    }
    return version;
}

QFuture<void> ErrorReporter::report(std::exception_ptr error, const std::optional<QString>& stack,
                                    const QString& context) {
    QString typeName;
    QString text;
    try {
        typeName = typeNameOf(error);
        text = textOf(error);
    } catch (...) {
        return QtFuture::makeReadyFuture();
    }
    return report(typeName, text, stack, context);
}

QFuture<void> ErrorReporter::report(const QString& typeName, const QString& text,
                                    const std::optional<QString>& stack, const QString& context) {
    try {
        const QString message = typeName + QStringLiteral(": ") + text;
        // The key uses the message before it is cut, so two messages that differ only past
        // maxMessage are still reported separately.
        const QString key = keyOf(message, stack);
        if (m_sent.contains(key)) {
            return QtFuture::makeReadyFuture();
        }
        // Marked before anything is sent: a report that fails is not retried,
        // and an overlapping report of the same error sends nothing.
        m_sent.insert(key);

        // Looked up again until a version is found, so one set after this object was built is
        // still used.
        if (!m_appVersion) {
            m_appVersion = appVersion();
        }

        std::optional<QString> stackText;
        if (stack) {
            stackText = stack->split(QLatin1Char('\n')).mid(0, maxStackLines).join(QLatin1Char('\n'));
        }
        nlohmann::ordered_json body;
        body["platform"] = "windows";
        body["message"] = cut(message, maxMessage).toStdString();
        body["stack"] = textOrNull(stackText);
        body["app_version"] = textOrNull(m_appVersion);
        body["context"] = cut(context, maxContext).toStdString();
        // The replace handler substitutes bytes that are not valid UTF-8, where dump() would by
        // default throw and lose the report.
        const QByteArray payload = QByteArray::fromStdString(
            body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));

        HttpCall call;
        call.method = "POST";
        call.url = endpoint();
        call.headers = {{"Content-Type", "application/json"}};
        call.body = payload;
        call.connectTimeoutMs = timeoutMs;
        call.receiveTimeoutMs = timeoutMs;
        call.followSafeRedirects = true;

        // QPromise can be moved but not copied, so shared ownership lets the callback be copied
        // and keeps the promise alive until the answer comes.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> done = promise->future();
        // The answer is not read: success, refusal and failure end alike.
        m_transport->send(call, this, [promise](HttpAnswer) { promise->finish(); });
        return done;
    } catch (...) {
        return QtFuture::makeReadyFuture();
    }
}

}  // namespace borvik

#include "moc_client_error_reporter.cpp"
