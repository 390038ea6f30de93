#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace borvik {

// Money the owner borrowed, with what was repaid of it.
struct Borrowing {
    QString id;
    QString lenderName;
    qint64 amount = 0;
    qint64 repaid = 0;
    QString currency = QStringLiteral("UZS");
    std::optional<QDate> dueDate;

    qint64 rest() const { return amount - repaid; }
    bool isOverdue(const QDateTime& now) const;
};

// One of the owner's own dated items (a birthday, a special day, a plan).
struct PersonalItem {
    QString id;
    QString kind;    // "event" for birthdays and special days
    QString title;
    QString status;  // "birthday" marks a birthday
    std::optional<QDate> date;
    bool repeatYearly = false;

    bool isEvent() const { return kind == QLatin1String("event"); }
    // Its date in now's year for a yearly item (the next year once that day
    // passed); else its date while not past; else none.
    std::optional<QDate> nextOccurrence(const QDateTime& now) const;
};

}  // namespace borvik
