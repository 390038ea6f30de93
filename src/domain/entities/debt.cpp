/*
 * Does the arithmetic behind debts: quantities in thousandths, labels, due days and payment
 * schedules. A schedule drafted by splitMonthly adds up to its amount exactly, which is the
 * equality scheduleFits tests on the stored parts. How much of each part is paid is not stored
 * there: fillSchedule works it out from one paid total.
 */
#include "domain/entities/debt.h"
#include "domain/entities/schedule_fit.h"

#include <QtNumeric>

#include <algorithm>
#include <cmath>

namespace borvik {

qint64 DebtItem::qtyToMilli(double quantity) {
    return qint64(std::llround(quantity * 1000.0));
}

QString DebtItem::qtyLabel() const {
    const qint64 whole = qtyMilli / 1000;
    qint64 rest = qtyMilli % 1000;
    if (rest < 0) rest += 1000;
    if (rest == 0) {
        return QString::number(whole);
    }
    // Padding to three digits keeps the place value: 5 becomes "005" and stays so, while 500 is
    // cut to "5".
    QString digits = QStringLiteral("%1").arg(rest, 3, 10, QLatin1Char('0'));
    while (digits.endsWith(QLatin1Char('0'))) digits.chop(1);
    return QString::number(whole) + QLatin1Char(',') + digits;
}

std::optional<QString> Debt::label() const {
    if (!number) return std::nullopt;
    return QStringLiteral("N-") + QStringLiteral("%1").arg(*number, 6, 10, QLatin1Char('0'));
}

std::optional<qint64> Debt::daysUntilDue(const QDate& today) const {
    if (!dueDate) return std::nullopt;
    return today.daysTo(*dueDate);
}

QDate addMonths(const QDate& date, int n) {
    // Counting months from 0 lets the division carry the year: December plus 2 gives 13, so one
    // year on and month 2.
    const int m = date.month() - 1 + n;
    const int year = date.year() + m / 12;
    const int month = m % 12 + 1;
    const int last = QDate(year, month, 1).daysInMonth();
    return QDate(year, month, std::min(date.day(), last));
}

QList<InstallmentDraft> splitMonthly(qint64 amount, int count, const QDate& first) {
    QList<InstallmentDraft> parts;
    if (count < 1 || amount < 1) return parts;
    const qint64 base = amount / count;
    parts.reserve(count);
    for (int i = 0; i < count; ++i) {
        // 100 in 3 parts gives 33, 33 and 34.
        const qint64 part = i == count - 1 ? amount - base * (count - 1) : base;
        // Counted from the first date, not the previous part, so a start on 31 January returns to
        // the 31st in March after the shorter February.
        parts.append(InstallmentDraft{addMonths(first, i), part});
    }
    return parts;
}

QList<InstallmentProgress> fillSchedule(const QList<Installment>& installments, qint64 paid) {
    qint64 pool = std::max<qint64>(paid, 0);
    QList<InstallmentProgress> out;
    out.reserve(installments.size());
    for (const Installment& part : installments) {
        // Earlier parts fill up first: 150 paid against two parts of 100 covers 100, then 50.
        // Anything paid beyond the last part is dropped.
        const qint64 covered = std::max<qint64>(0, std::min(part.amount, pool));
        out.append(InstallmentProgress{part, covered});
        pool -= covered;
    }
    return out;
}

bool scheduleFits(const Debt& debt) {
    if (debt.installments.isEmpty()) return true;
    qint64 total = 0;
    for (const Installment& part : debt.installments) {
        // A sum beyond 64 bits cannot equal the debt's amount, so it counts as not fitting.
        if (qAddOverflow(total, part.amount, &total)) return false;
    }
    return total == debt.amount;
}

}  // namespace borvik
