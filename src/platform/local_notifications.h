#pragma once

#include "platform/platform_export.h"

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QStringList>

namespace borvik {

struct LocalNotification {
    int id = 0;
    QString title;
    QString body;
    QDateTime when;      // local time
    QByteArray image;    // optional picture (PNG/JPEG bytes)
    // A body that counts the hours to an instant (a bill's due moment):
    // countdown[h - 1] reads "h hours" left. One shown late, after a start
    // or a wake-up, counts from that instant rather than from its booking.
    QDateTime countsTo{};
    QStringList countdown{};
    // Under an hour left it counts minutes: minuteCountdown[m - 1] reads
    // "m minutes" left.
    QStringList minuteCountdown{};
};

// Notifications booked with the operating system for a later local time. The
// desktop host registers no such service; the app uses
// UnavailableLocalNotifications, whose readiness check answers false.
class BORVIK_PLATFORM_EXPORT LocalNotifications {
public:
    virtual ~LocalNotifications();

    virtual QFuture<bool> ensureReady() = 0;
    virtual QFuture<void> cancel(int id) = 0;
    virtual QFuture<void> schedule(const LocalNotification& notification) = 0;
};

class BORVIK_PLATFORM_EXPORT UnavailableLocalNotifications final : public LocalNotifications {
public:
    QFuture<bool> ensureReady() override;
    QFuture<void> cancel(int id) override;
    QFuture<void> schedule(const LocalNotification& notification) override;
};

} // namespace borvik
