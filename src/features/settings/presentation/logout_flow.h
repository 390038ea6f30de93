#pragma once

#include <QFuture>
#include <QtGlobal>

#include <functional>

class QWidget;

namespace borvik {

class ProviderContainer;

// The number of queued, unsent changes; the default counts the signed-in
// shop's outbox entries (countUnsentChanges).
using PendingCountSource = std::function<QFuture<qint64>(ProviderContainer&)>;
QFuture<qint64> countPendingChanges(ProviderContainer& container);

/**
 * The confirmed log-out of Settings and More: waits for the real count of
 * unsent changes (a count that cannot be read is shown as 0), asks "Log out of
 * your account?" or "N entries haven't been sent yet. Log out anyway?", and
 * signs out only on confirmation. Completes with whether it signed out.
 */
QFuture<bool> confirmLogout(QWidget* anchor, ProviderContainer& container,
                            PendingCountSource pending = countPendingChanges);

// The question the dialog asks for a count.
QString logoutQuestion(qint64 pending);

}  // namespace borvik
