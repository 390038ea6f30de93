#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace borvik {

// Links the service hands the app to open (the bot's deep link, an update's
// download page) are outside input: only an https address with a host, or
// Telegram's own "tg:" form, is handed to the desktop. Anything else (plain
// http, file:, a program's custom scheme, a scheme-less text) gives none, and
// the caller tells the user instead of launching it.
std::optional<QUrl> launchableServiceLink(const QString& link);

}  // namespace borvik
