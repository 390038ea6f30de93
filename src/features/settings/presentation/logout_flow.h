#pragma once

#include "features/auth/unsent_changes.h"

#include <QFuture>
#include <QtGlobal>

class QWidget;

namespace borvik {

class ProviderContainer;

/**
 * The confirmed log-out of Settings and More: waits for the real count of
 * unsent changes (a count that cannot be read is shown as 0), asks "Log out of
 * your account?" or "N entries haven't been sent yet. Log out anyway?", and
 * signs out only on confirmation. Completes with whether it signed out.
 */
QFuture<bool> confirmLogout(QWidget* anchor, ProviderContainer& container,
                            const UnsentCountSource& pending = countUnsentChanges);

// The question the dialog asks for a count.
QString logoutQuestion(qint64 pending);

}  // namespace borvik
