/*
 * Turns a reminder's text and a customer's phone into the link that opens the chosen channel.
 * uriFor() cleans the phone through normalizePhone() first, so the channel branches can count on a
 * number that holds a "+".
 */
#include "features/reminders/message_links.h"

namespace borvik::MessageLinks {

QString normalizePhone(const QString& text) {
    QString kept;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) kept.append(c);
    }
    // "90 123" is kept as "90123" and leaves as "+99890123"; text with no digit or "+" stays
    // empty, which uriFor() takes as no phone.
    if (kept.isEmpty() || kept.startsWith(QLatin1Char('+'))) return kept;
    if (kept.startsWith(QLatin1String("998"))) return QLatin1Char('+') + kept;
    return QStringLiteral("+998") + kept;
}

std::optional<QUrl> uriFor(const QString& text, MessageChannel channel, const std::optional<QString>& phone) {
    if (channel == MessageChannel::copy) return std::nullopt;
    const QString number = phone ? normalizePhone(*phone) : QString();
    if (number.isEmpty()) return std::nullopt;
    // A URI component: everything but letters, digits and - _ . ! ~ * ' ( )
    // as %XX, so a line feed is %0A and a blank %20.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()"));
    QString link;
    switch (channel) {
    case MessageChannel::telegram: link = QStringLiteral("https://t.me/share/url?url=&text=") + encoded; break;
    case MessageChannel::sms: link = QStringLiteral("sms:") + number + QStringLiteral("?body=") + encoded; break;
    case MessageChannel::whatsapp: {
        QString digits = number;
        // WhatsApp's link takes the number in international form without the "+".
        digits.remove(digits.indexOf(QLatin1Char('+')), 1);
        link = QStringLiteral("https://wa.me/") + digits + QStringLiteral("?text=") + encoded;
        break;
    }
    case MessageChannel::copy: return std::nullopt;
    }
    // Strict parsing refuses a malformed link instead of repairing it, and the caller then gets
    // none.
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

}  // namespace borvik::MessageLinks
