#pragma once

#include <QFuture>
#include <QtGlobal>

namespace borvik {

class ProviderContainer;

// The signed-in shop's changes still waiting to reach the service (refused
// ones included): what a sign-out or an account's removal would leave
// unsent. Another shop's queued rows on this device wait for their own shop
// and are not counted; without a session the count is 0.
QFuture<qint64> countUnsentChanges(ProviderContainer& container);

}  // namespace borvik
