/*
 * Turns debts, instalments and bills into at most a week of morning reminders and words them. The
 * debts are first reduced to dated unpaid amounts; each planned day then sorts those amounts and
 * the unpaid bills by their distance in calendar days from that day. planBody works from the
 * counts and totals of one finished reminder, so it needs neither debts nor bills. planHorizon
 * repeats the window arithmetic of the planning loop and has to change together with it. Nothing
 * is kept between calls.
 */
#include "features/reminders/reminder_plan.h"

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/money.h"
#include "l10n/texts/reminders_texts.h"
#include "l10n/texts/shared_texts.h"

#include <QHash>

#include <algorithm>

namespace borvik {

namespace {

constexpr int kPlanDays = 7;
const QTime kMorning(9, 0);

}  // namespace

QList<OwedDate> owedDates(const QList<Debt>& debts, const QList<Installment>& installments) {
    // Grouping first gives each debt its lines with one lookup; a line whose debt is not in
    // `debts` is left out.
    QHash<QString, QList<Installment>> byDebt;
    for (const Installment& line : installments) byDebt[line.debtId].append(line);
    for (auto& lines : byDebt) {
        // fillSchedule gets the lines in due-date order; the stable sort keeps lines of the same
        // day in the order they came.
        std::stable_sort(lines.begin(), lines.end(),
                         [](const Installment& a, const Installment& b) { return a.dueDate < b.dueDate; });
    }
    QList<OwedDate> owed;
    for (const Debt& debt : debts) {
        const bool live = debt.status == DebtStatus::open || debt.status == DebtStatus::partial;
        // A remainder below 1 is dropped here, which keeps unpaidAmount at 1 or more for debts
        // without a schedule.
        if (!live || debt.remaining < 1) continue;
        const QList<Installment> lines = byDebt.value(debt.id);
        if (lines.isEmpty()) {
            if (debt.dueDate) owed.append({*debt.dueDate, debt.remaining});
            continue;
        }
        // What was paid is the amount less the remainder: 900 with 500 remaining gives 400 to
        // spread over the lines. A line of 300 with 100 of it paid is then owed as 200, and a
        // covered line drops out.
        for (const InstallmentProgress& p : fillSchedule(lines, saturatingSub(debt.amount, debt.remaining))) {
            const qint64 unpaid = p.installment.amount - p.paid;
            if (unpaid > 0) owed.append({p.installment.dueDate, unpaid});
        }
    }
    return owed;
}

QList<PlannedReminder> planReminders(const QList<ScheduledPayment>& bills, const QSet<int>& daysBefore,
                                     const QList<Debt>& debts, const QDateTime& now,
                                     const QList<Installment>& installments, bool repeatOverdue) {
    const QList<OwedDate> owed = owedDates(debts, installments);
    QList<ScheduledPayment> unpaidBills;
    std::copy_if(bills.cbegin(), bills.cend(), std::back_inserter(unpaidBills),
                 [](const ScheduledPayment& b) { return !b.isPaid(); });
    if (owed.isEmpty() && unpaidBills.isEmpty()) return {};

    const QDate start = now.date();
    bool overdueSeen = false;
    QList<PlannedReminder> plan;
    for (int i = 0; i < kPlanDays; ++i) {
        const QDate day = start.addDays(i);
        const QDateTime at(day, kMorning);
        // At exactly 09:00 today is already skipped, which leaves at most six reminders.
        if (now >= at) continue;  // today only before 09:00

        PlannedReminder r;
        r.at = at;
        for (const OwedDate& d : owed) {
            // Negative once the due date has passed: for a part due on the 10th, n is 2 on the 8th
            // and -1 on the 11th. Later days are planned as if nothing were paid in between.
            const qint64 n = AppDate::daysBetween(day, d.dueOn);
            bool counted = false;
            if (n < 0) {
                // Without repeatOverdue, overdue parts count only until one day has had some. The
                // flag is raised after the whole loop over `owed`, so that first day still counts
                // all of its overdue parts.
                counted = repeatOverdue || !overdueSeen;
                r.overdueCount += counted ? 1 : 0;
            } else if (n == 0) {
                counted = daysBefore.contains(0);
                r.dueTodayCount += counted ? 1 : 0;
            } else if (n <= std::numeric_limits<int>::max() && daysBefore.contains(int(n))) {
                // The range check comes before the cast, since a distance too large for int could
                // otherwise turn into an offset that is in the set.
                counted = true;
                ++r.dueSoonCount;
            }
            if (counted) r.debtTotal = saturatingAdd(r.debtTotal, d.unpaidAmount);
        }
        for (const ScheduledPayment& b : unpaidBills) {
            const qint64 k = AppDate::daysBetween(day, b.dueDate);
            // A bill due on the day or earlier counts on every planned day, whatever daysBefore
            // and repeatOverdue say; before that, the bill's own offsets decide.
            if (k < 1 || (k <= std::numeric_limits<int>::max() && b.remindDaysBefore.contains(int(k)))) {
                ++r.billCount;
                // A second bill clears the title again, so it is set only while the count is 1.
                r.billTitle = r.billCount == 1 ? b.title : QString();
                qint64& total = b.isDollar() ? r.billTotalUsd : r.billTotal;
                total = saturatingAdd(total, b.amount);
            }
        }
        if (r.overdueCount > 0) overdueSeen = true;
        // A day with nothing to tell gets no reminder, so the plan may have gaps.
        if (r.overdueCount + r.dueTodayCount + r.dueSoonCount + r.billCount == 0) continue;
        plan.append(r);
    }
    return plan;
}

QDate planHorizon(const QDateTime& now, const QSet<int>& daysBefore) {
    // An empty set has no largest element to dereference, hence the 0. From the 1st with offsets 0
    // and 1, the last planned day is the 7th and the horizon the 8th.
    const int farthest = daysBefore.isEmpty() ? 0 : *std::max_element(daysBefore.cbegin(), daysBefore.cend());
    return now.date().addDays(kPlanDays - 1 + qint64(farthest));
}

QString planBody(const PlannedReminder& r, L10nKind kind) {
    namespace t = texts::reminders;
    const QString som = texts::shared::currencySuffix.in(kind);
    QStringList lines;
    QStringList parts;
    if (r.overdueCount > 0) parts.append(t::planOverdue.in(kind, r.overdueCount));
    if (r.dueTodayCount > 0) parts.append(t::planToday.in(kind, r.dueTodayCount));
    if (r.dueSoonCount > 0) parts.append(t::planSoon.in(kind, r.dueSoonCount));
    if (!parts.isEmpty()) {
        lines.append(parts.join(QStringLiteral(" · ")) + QStringLiteral(" — ") + Money::formatWithSuffix(r.debtTotal, som));
    }
    if (r.billCount != 0) {
        // Each currency on its own: there is no rate here to turn dollars into so'm.
        QStringList sums;
        // The so'm sum is left out only when there is a dollar sum to show, so bills that add up
        // to zero still get an amount.
        if (r.billTotal != 0 || r.billTotalUsd == 0) sums.append(Money::formatWithSuffix(r.billTotal, som));
        if (r.billTotalUsd != 0) sums.append(Money::formatWithSuffix(r.billTotalUsd, t::dollarSuffix.in(kind)));
        // One bill is named: "Internet — 50 000 so'm" says what to pay.
        const QString what = r.billCount == 1 && !r.billTitle.trimmed().isEmpty() ? r.billTitle.trimmed()
                                                                                  : t::planBills.in(kind, r.billCount);
        lines.append(what + QStringLiteral(" — ") + sums.join(QStringLiteral(" + ")));
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace borvik
