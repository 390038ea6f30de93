#pragma once

#include "platform/desktop_notifier.h"
#include "platform/local_notifications.h"

#include <QFuture>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>

namespace borvik {

class SettingsStore;

/**
 * Booked notifications held by the app and shown through the desktop's
 * notification service at their time, the way a platform scheduler would:
 * that service shows a notification at once and keeps none for later.
 *
 * The bookings and the record of what was shown (per identifier and
 * instant) are kept in the settings store, so a booking whose time passed
 * while the app was closed or the machine slept is shown once at the next
 * start or wake-up when it is still of today, and never twice; one of an
 * earlier day is let go unshown. Time is the app's clock: it is looked at
 * when a booking falls due and at least every half minute, which also
 * catches a wake-up and a change of the system clock.
 */
class HeldNotifications : public QObject, public LocalNotifications {
    Q_OBJECT
public:
    // The settings store's keys of a shop's bookings and of what was shown
    // of them: the shop's own, so they leave with the shop and stay out of
    // another shop's backup.
    static QString bookedKey(const QString& shopId);
    static QString shownKey(const QString& shopId);

    // Holds the bookings of the session of `shopId`'s user.
    HeldNotifications(DesktopNotifier* notifier, std::shared_ptr<SettingsStore> store, QString shopId = {},
                      QObject* parent = nullptr);

    // Ready when the desktop's service answers; the kept bookings are read
    // first and what fell due meanwhile is shown.
    QFuture<bool> ensureReady() override;
    QFuture<void> cancel(int id) override;
    QFuture<void> schedule(const LocalNotification& notification) override;

    // Shows each booking whose time has come, once. Runs by itself; call it
    // after moving a test's clock.
    void showDue();
    // The bookings still to be shown, by identifier.
    QList<LocalNotification> held() const { return m_booked.values(); }
    // The session is over: nothing more is shown, booked or kept.
    void stop();

private:
    QFuture<void> load();
    void keepSoon();
    void armNextLook();

    QPointer<DesktopNotifier> m_notifier;
    std::shared_ptr<SettingsStore> m_store;
    QString m_shopId;
    QMap<int, LocalNotification> m_booked;
    QSet<QString> m_shown;
    QFuture<void> m_loading;
    bool m_loaded = false;
    bool m_keepQueued = false;
    bool m_stopped = false;
    QTimer m_nextLook;
};

}  // namespace borvik
