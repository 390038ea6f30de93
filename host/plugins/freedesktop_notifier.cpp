/*
 * Shows desktop notifications over the D-Bus connection it is given, using asynchronous calls
 * whose answers settle the futures handed out. show() first asks the service what it supports,
 * then send() posts the notification and files the returned id under the caller's key in m_keys.
 * The two signal slots read that map: a click turns the id back into the key for activated(), and
 * a close drops the entry. Answers arrive through watcher signals, so the object's thread must run
 * an event loop.
 */
#include "plugins/freedesktop_notifier.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPromise>
#include <QVariantMap>

#include <memory>
#include <stdexcept>

namespace borvik {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kBus = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// The bus itself uses the same string as service name and interface, hence kBus in both places.
QDBusMessage busCall(const QString& method) { return QDBusMessage::createMethodCall(kBus, kBusPath, kBus, method); }

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus) : m_bus(std::move(bus)) {
    // Without a bus the object stays usable: isReady() answers false and show() returns a failed
    // future.
    if (!m_bus.isConnected()) return;
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

QFuture<bool> FreedesktopNotifier::isReady() {
    if (!m_bus.isConnected()) return QtFuture::makeReadyFuture(false);
    // Running now, or startable by the bus on the first notification.
    auto promise = std::make_shared<QPromise<bool>>();
    // QPromise can't be copied, so the nested callbacks share it through the pointer; it lives
    // until the last of them is gone.
    promise->start();
    QFuture<bool> answer = promise->future();
    QDBusMessage owner = busCall(QStringLiteral("NameHasOwner"));
    owner << kService;
    auto* running = new QDBusPendingCallWatcher(m_bus.asyncCall(owner, 5000), this);
    connect(running, &QDBusPendingCallWatcher::finished, this, [this, promise](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<bool> reply = *call;
        // An error or a timeout counts like "not running" and falls through to the second
        // question. A service that is installed but idle gives false here, then true from the list
        // of activatable names.
        if (!reply.isError() && reply.value()) {
            promise->addResult(true);
            promise->finish();
            return;
        }
        auto* startable = new QDBusPendingCallWatcher(m_bus.asyncCall(busCall(QStringLiteral("ListActivatableNames")), 5000), this);
        connect(startable, &QDBusPendingCallWatcher::finished, this, [promise](QDBusPendingCallWatcher* names) {
            names->deleteLater();
            const QDBusPendingReply<QStringList> list = *names;
            promise->addResult(!list.isError() && list.value().contains(kService));
            promise->finish();
        });
    });
    return answer;
}

QFuture<void> FreedesktopNotifier::show(int key, const QString& title, const QString& body) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> done = promise->future();
    if (!m_bus.isConnected()) {
        // The failure travels in the future; nothing is thrown at the caller of show().
        promise->setException(std::make_exception_ptr(std::runtime_error("no session bus")));
        promise->finish();
        return done;
    }
    // A service that reads markup in the body would take a bill's "&" or
    // "<" for markup and show the text broken or not at all: it gets the
    // text escaped. The summary is plain text to every service.
    QDBusMessage capabilities =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* asked = new QDBusPendingCallWatcher(m_bus.asyncCall(capabilities, 5000), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this,
            [this, promise, key, title, body](QDBusPendingCallWatcher* watcher) {
                watcher->deleteLater();
                const QDBusPendingReply<QStringList> reply = *watcher;
                // If the question fails, the body goes out unescaped, as for a service without
                // markup.
                const bool markup = !reply.isError() && reply.value().contains(QStringLiteral("body-markup"));
                send(promise, key, title, markup ? body.toHtmlEscaped() : body);
            });
    return done;
}

void FreedesktopNotifier::send(std::shared_ptr<QPromise<void>> promise, int key, const QString& title,
                               const QString& body) {
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // The "default" action is the click on the notification itself.
    const QStringList actions = {QStringLiteral("default"), title};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("borvik"));
    // The argument types must match the method's D-Bus signature, hence the explicit uint and int.
    // The 0 means that no earlier notification is replaced, so showing the same key twice gives
    // two ids that both map to it; -1 leaves the display time to the service.
    notify << QStringLiteral("Borvik") << uint(0) << QString() << title << body << actions << hints << int(-1);
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(notify, 10000), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, promise, key](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            promise->setException(std::make_exception_ptr(std::runtime_error(reply.error().message().toStdString())));
        } else {
            // The id is known once the service replies, so a failed call leaves no entry behind.
            m_keys.insert(reply.value(), key);
        }
        promise->finish();
    });
}

void FreedesktopNotifier::onActionInvoked(uint id, const QString& action) {
    const auto key = m_keys.constFind(id);
    // The service's signals can also concern other programs' notifications, whose ids aren't in
    // the map. The lookup is tested before the key is dereferenced below.
    if (key == m_keys.cend() || action != QLatin1String("default")) return;
    Q_EMIT activated(*key);
}

// Keeps the map from growing with each notification shown; a click reported after the close finds
// no key and is ignored.
void FreedesktopNotifier::onClosed(uint id, uint) { m_keys.remove(id); }

} // namespace borvik
