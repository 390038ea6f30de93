#pragma once

#include <QString>

class QWidget;

namespace borvik {

class ProviderContainer;

// Hands a link that came from the service (a bot's deep link, a download
// page) to the desktop when it is one the app opens (launchableServiceLink);
// anything else is not launched and the info snackbar over `anchor` says
// so. The desktop's own answer is not shown. True when the link was handed over.
bool openServiceLink(QWidget* anchor, ProviderContainer& container, const QString& link);

}  // namespace borvik
