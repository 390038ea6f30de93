#pragma once

#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace borvik {

class ProviderContainer;

// The signed-in user's changes still waiting to reach the service (refused
// ones included): what a sign-out or an account's removal would leave
// unsent. Another user's on this computer wait for that user. Another shop's queued rows on this device wait for their own shop
// and are not counted; without a session the count is 0.
QFuture<qint64> countUnsentChanges(ProviderContainer& container);

// Where a flow takes its count from; tests give their own.
using UnsentCountSource = std::function<QFuture<qint64>(ProviderContainer&)>;

/**
 * Waits for the real count before a flow that ends the local data asks
 * anything, so a queue of unsent work is never announced as empty. A count
 * that cannot be read is reported and given as none: never as 0, which
 * would skip the question. `next` runs with the count while `anchor` is
 * still shown; otherwise `gone` runs instead.
 */
void whenUnsentCounted(QWidget* anchor, ProviderContainer& container, const UnsentCountSource& source,
                       std::function<void(QPointer<QWidget>, std::optional<qint64>)> next, std::function<void()> gone);

}  // namespace borvik
