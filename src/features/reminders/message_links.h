#pragma once

#include "domain/entities/reminder.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace borvik {

// The links a reminder message leaves the app by.
namespace MessageLinks {

// Digits and "+" only; a number without a country code gets Uzbekistan's
// (+998), one that starts with 998 just the "+".
QString normalizePhone(const QString& text);

// The channel's link carrying `text`: Telegram's share page, an "sms:" link
// or WhatsApp's chat page. None for copy, and none without a phone (Telegram
// does not put the phone in its link, but a message goes to a customer one
// can reach).
std::optional<QUrl> uriFor(const QString& text, MessageChannel channel, const std::optional<QString>& phone);

}  // namespace MessageLinks

}  // namespace borvik
