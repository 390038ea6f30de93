#include "core/utils/contact_links.h"

#include <QFuture>

namespace borvik {

ContactLinks::ContactLinks(Launcher launcher) : m_launcher(std::move(launcher)) {}

QString ContactLinks::linkDigits(const QString& phone) {
    QString out;
    for (const QChar c : phone) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+')) {
            out.append(c);
        }
    }
    if (!out.startsWith(QLatin1Char('+'))) {
        out.prepend(QLatin1Char('+'));
    }
    return out;
}

QFuture<bool> ContactLinks::call(const QString& phone) const {
    return open(QStringLiteral("tel:") + linkDigits(phone));
}

QFuture<bool> ContactLinks::sms(const QString& phone) const {
    return open(QStringLiteral("sms:") + linkDigits(phone));
}

QFuture<bool> ContactLinks::telegram(const QString& phone) const {
    return open(QLatin1String(telegramBase) + linkDigits(phone));
}

QFuture<bool> ContactLinks::open(const QString& link) const {
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || !m_launcher) {
        return QtFuture::makeReadyFuture(false);
    }
    try {
        return m_launcher(url).onFailed([] { return false; });
    } catch (...) {
        return QtFuture::makeReadyFuture(false);
    }
}

}  // namespace borvik
