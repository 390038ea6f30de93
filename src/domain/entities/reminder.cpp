/*
 * Turns message channels to and from their stored names, works out what a reminder item owes and
 * when, and fills in the message text. An item takes its figures from its instalment line when it
 * has one, else from the debt. A section adds up its items only when it carries no tally.
 */
#include "domain/entities/reminder.h"

#include "core/utils/checked_math.h"

namespace borvik {

QString toName(MessageChannel channel) {
    switch (channel) {
    case MessageChannel::telegram:
        return QStringLiteral("telegram");
    case MessageChannel::sms:
        return QStringLiteral("sms");
    case MessageChannel::whatsapp:
        return QStringLiteral("whatsapp");
    case MessageChannel::copy:
        break;
    }
    return QStringLiteral("copy");
}

MessageChannel parseMessageChannel(const QString& text) {
    if (text == QLatin1String("telegram")) {
        return MessageChannel::telegram;
    }
    if (text == QLatin1String("whatsapp")) {
        return MessageChannel::whatsapp;
    }
    if (text == QLatin1String("copy")) {
        return MessageChannel::copy;
    }
    // "sms" has no test of its own and arrives here with the unknown texts, whereas toName falls
    // back to "copy".
    return MessageChannel::sms;
}

qint64 DueDebt::amount() const {
    // This must choose the same source as dueDate(), so that the sum and the day describe one
    // line: an instalment of 300 with 100 paid gives 200, whatever the whole debt has remaining.
    if (progress) {
        return saturatingSub(progress->installment.amount, progress->paid);
    }
    return debt.remaining;
}

std::optional<QDate> DueDebt::dueDate() const {
    if (progress) {
        return progress->installment.dueDate;
    }
    return debt.dueDate;
}

std::optional<qint64> DueDebt::daysUntilDue(const QDate& today) const {
    const auto due = dueDate();
    if (!due) {
        return std::nullopt;
    }
    return today.daysTo(*due);
}

qint64 ReminderSection::count() const {
    // With 300 items listed out of a tally of 450, this gives 450.
    return tally ? tally->count : items.size();
}

qint64 ReminderSection::total() const {
    if (tally) return tally->owed;
    SaturatingSum sum;
    for (const DueDebt& item : items) {
        sum.add(item.amount());
    }
    return sum.value();
}

MessageTemplate MessageTemplate::builtIn() {
    return {QStringLiteral("Assalomu alaykum, {name}!\n"
                           "{shop} dan eslatma: qarzingiz {amount}.\n"
                           "To'lov muddati: {due_date}.\n"
                           "Rahmat!")};
}

QString MessageTemplate::render(const QString& amount, const QString& dueDate, const QString& name,
                                const QString& shop) const {
    // The replacements work on a copy, so one template serves many customers. A placeholder absent
    // from the text simply leaves its value unused.
    QString out = text;
    out.replace(QStringLiteral("{name}"), name);
    out.replace(QStringLiteral("{amount}"), amount);
    out.replace(QStringLiteral("{due_date}"), dueDate);
    out.replace(QStringLiteral("{shop}"), shop);
    return out;
}

}  // namespace borvik
