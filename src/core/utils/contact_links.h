#pragma once

#include <QFuture>
#include <QString>
#include <QUrl>

#include <functional>

namespace borvik {

// Opens a customer's phone as a call, an SMS or a Telegram chat. The platform's
// URL launcher is handed in (this layer links no platform code); its answer
// is the result, and every failure reads as false.
class ContactLinks {
public:
    using Launcher = std::function<QFuture<bool>(const QUrl&)>;

    static constexpr const char* telegramBase = "https://t.me/";

    explicit ContactLinks(Launcher launcher);

    QFuture<bool> call(const QString& phone) const;
    QFuture<bool> sms(const QString& phone) const;
    QFuture<bool> telegram(const QString& phone) const;

    // The phone in its stored form (normalizePhone): "+" and its ASCII
    // digits, with 998 in front of a bare 9-digit local number.
    static QString linkDigits(const QString& phone);

private:
    QFuture<bool> open(const QString& link) const;

    Launcher m_launcher;
};

}  // namespace borvik
