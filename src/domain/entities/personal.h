#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace borvik {

// The owner's own records of four kinds, stored by name.
enum class PersonalKind { plan, book, achievement, event };

QString toName(PersonalKind kind);
// Any text that names no kind reads as a plan.
PersonalKind parsePersonalKind(const QString& name);

// The status texts of each kind, in order; the first is a new item's. For an
// event the status is the sort of day ("birthday", "important").
namespace PersonalStatus {
QStringList of(PersonalKind kind);
QString initial(PersonalKind kind);
}  // namespace PersonalStatus

// Money the owner borrowed, with what was repaid of it. Every borrowing is
// in so'm; `currency` is the column's value, kept for the reminders' wording.
struct Borrowing {
    QString id;
    QString lenderName;
    qint64 amount = 0;
    // The sum of the live repayments; computed by the query, never stored.
    qint64 repaid = 0;
    QString currency = QStringLiteral("UZS");
    std::optional<QDate> dueDate;
    std::optional<QString> lenderPhone;
    QDate borrowedDate;
    std::optional<QString> note;
    // Deleted on this device, it came back for a repayment recorded on
    // another: that repayment's amount, until the user has seen it.
    std::optional<qint64> cameBackFor;

    // What is still owed, as stored: negative when the amount was edited
    // below the repayments, or when two devices repaid the same rest.
    qint64 rest() const { return amount - repaid; }
    // What is still owed, as shown: never below 0.
    qint64 left() const { return rest() > 0 ? rest() : 0; }
    bool isClosed() const { return rest() < 1; }
    // Open, with a due day before now's local day.
    bool isOverdue(const QDateTime& now) const;
    // Calendar days from now's local day to the due day (negative once past);
    // none without a due day.
    std::optional<qint64> daysUntilDue(const QDateTime& now) const;
};

// One repayment of a borrowing.
struct BorrowingRepayment {
    QString id;
    qint64 amount = 0;
    QDate paidDate;
};

// One of the owner's items: a plan, a book, an achievement or a special day.
struct PersonalItem {
    QString id;
    QString kind;    // the kind's name, as toName gives it
    QString title;
    QString status;  // "birthday" marks a birthday
    std::optional<QDate> date;
    bool repeatYearly = false;
    std::optional<QString> subtitle;  // a book's author
    std::optional<qint64> amount;     // a book's price, in tiyin
    std::optional<QString> note;

    PersonalKind personalKind() const { return parsePersonalKind(kind); }
    bool isEvent() const { return kind == QLatin1String("event"); }
    PersonalItem copyWith(const QString& newStatus) const;

    // The date's month and day in `year`; a day the month lacks falls on its
    // last day (29 February on 28 February).
    static QDate onYear(const QDate& date, int year);
    // Its date in now's local year for a yearly item (the next year once that
    // day passed); else its date while not past; else none.
    std::optional<QDate> nextOccurrence(const QDateTime& now) const;
    // The whole years from the date's year to day's year, for a yearly item
    // dated 1900 or later; none when that is not above 0.
    std::optional<int> ageOn(const QDate& day) const;
};

}  // namespace borvik
