/*
 * Builds a tel:, sms: or t.me link from a phone's stored form and passes it through one private
 * opener to the launcher, so the public calls differ only in their prefix.
 */
#include "core/utils/contact_links.h"

#include "core/utils/async_step.h"
#include "core/utils/phone.h"

#include <QFuture>

namespace borvik {

ContactLinks::ContactLinks(Launcher launcher) : m_launcher(std::move(launcher)) {}

QString ContactLinks::linkDigits(const QString& phone) {
    // The stored form of the phone: a bare 9-digit local number gets the
    // country code, so that "90 123 45 67" dials +998 90 and not +90.
    return normalizePhone(phone);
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
    // The launcher can fail in two ways: by throwing before it returns a future, which the catch
    // turns into false, or later inside the future, which the failure handler answers.
    try {
        return onFailedOn(m_launcher(url), nullptr, [] { return false; });
    } catch (...) {
        return QtFuture::makeReadyFuture(false);
    }
}

}  // namespace borvik
