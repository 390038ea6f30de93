#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "domain/entities/debt.h"

namespace borvik {

enum class ReminderGroup { overdue, today, soon };

// How a reminder message left the app; stored by name in message_logs.
enum class MessageChannel { telegram, sms, whatsapp, copy };
QString toName(MessageChannel channel);
// "telegram", "whatsapp", "copy"; any other text reads as sms.
MessageChannel parseMessageChannel(const QString& text);

// One reminder item: a debt without a schedule, or one unpaid instalment line.
struct DueDebt {
    Debt debt;
    QString customerName;  // "—" when the customer row is missing
    std::optional<InstallmentProgress> progress;  // set for an instalment line

    // What is still due: the line less its paid part, or the debt's remaining.
    qint64 amount() const;
    std::optional<QDate> dueDate() const;
    // Whole calendar days from today to the due day; negative once past.
    std::optional<qint64> daysUntilDue(const QDate& today) const;
};

// A whole group, however many of its items a list shows.
struct ReminderTally {
    qint64 count = 0;  // debts and unpaid instalment lines
    qint64 owed = 0;   // what they still owe, as DueDebt::amount counts it

    bool operator==(const ReminderTally&) const = default;
};

struct ReminderSection {
    ReminderGroup group = ReminderGroup::overdue;
    QList<DueDebt> items;  // the earliest by due date; the repository lists at most 300
    // The whole group as the database counts it, past the listed items. A
    // section built by hand from a full list leaves it empty.
    std::optional<ReminderTally> tally;

    // The group's figures: the tally when there is one, else the listed items'.
    qint64 count() const;
    qint64 total() const;
};

// A reminder text with the placeholders {name}, {amount}, {due_date}, {shop}.
struct MessageTemplate {
    QString text;

    // The built-in Uzbek template.
    static MessageTemplate builtIn();

    // Replaces {name}, then {amount}, then {due_date}, then {shop}, each
    // literally and everywhere.
    QString render(const QString& amount, const QString& dueDate, const QString& name,
                   const QString& shop) const;

    bool operator==(const MessageTemplate&) const = default;
};

struct MessageLogEntry {
    MessageChannel channel = MessageChannel::sms;
    QString body;
    QDateTime sentAt;  // UTC
};

}  // namespace borvik
