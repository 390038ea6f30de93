/*
 * Implements a notification service that books nothing and returns futures that are already
 * finished.
 */
#include "platform/local_notifications.h"

namespace borvik {

LocalNotifications::~LocalNotifications() = default;

QFuture<bool> UnavailableLocalNotifications::ensureReady() {
    return QtFuture::makeReadyFuture(false);
}

QFuture<void> UnavailableLocalNotifications::cancel(int) {
    return QtFuture::makeReadyFuture();
}

// Succeeds although the notification is dropped; only ensureReady() reveals that.
QFuture<void> UnavailableLocalNotifications::schedule(const LocalNotification&) {
    return QtFuture::makeReadyFuture();
}

} // namespace borvik
