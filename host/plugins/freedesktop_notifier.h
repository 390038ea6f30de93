#pragma once

#include "platform/desktop_notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QPromise>

#include <memory>

namespace borvik {

// Notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus): ready only while that
// service runs or the bus can start it. Where there is no session bus (a
// kiosk, a service account) it is never ready.
class FreedesktopNotifier final : public DesktopNotifier {
    Q_OBJECT
public:
    explicit FreedesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    QFuture<bool> isReady() override;
    QFuture<void> show(int key, const QString& title, const QString& body) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onClosed(uint id, uint reason);

private:
    void send(std::shared_ptr<QPromise<void>> promise, int key, const QString& title, const QString& body);

    QDBusConnection m_bus;
    QHash<uint, int> m_keys;  // the service's notification id -> the app's key
};

} // namespace borvik
