/*
 * Turns the typed text of the debt form into quantities, prices, totals and instalment dates.
 * Goods lines go through qtyMilli and priceTiyin to total, which the sums build on; schedule rows
 * are read with the same money reader and then summed, checked or turned into drafts. The
 * functions hold no state and work in whole integers, with overflow checked where amounts are
 * multiplied or summed.
 */
#include "features/ledger/debt_form_rules.h"

#include "core/utils/money.h"
#include "shared/widgets/money_input_formatter.h"

#include <algorithm>
#include <cmath>

namespace borvik {

qint64 ItemLineInput::qtyMilli() const {
    QString text = quantity.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Beyond a trillion units the thousandths no longer fit an exact double.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e12) return 0;
    return DebtItem::qtyToMilli(value);
}

qint64 ItemLineInput::priceTiyin() const {
    return MoneyInputFormatter::read(price).value_or(0);
}

bool ItemLineInput::isComplete() const {
    return !name.trimmed().isEmpty() && qtyMilli() > 0 && priceTiyin() > 0;
}

// For example, 1.5 units at 2000 give 1500 x 2000 = 3000000, and 3000000 / 1000 = 3000. A tiny
// complete line can total 0: 0.001 units at 500 give 500 / 1000 = 0, which is still a value and
// not none.
std::optional<qint64> ItemLineInput::total() const {
    if (!isComplete()) return std::nullopt;
    qint64 product = 0;
    if (__builtin_mul_overflow(qtyMilli(), priceTiyin(), &product)) return std::nullopt;
    return product / 1000;
}

// Does not check completeness: an unreadable quantity or price arrives as 0, so the caller has to
// test the line first. A blank unit leaves the draft's own default in place.
DebtItemDraft ItemLineInput::toDraft() const {
    DebtItemDraft draft;
    draft.name = name.trimmed();
    draft.qtyMilli = qtyMilli();
    draft.price = priceTiyin();
    const QString trimmedUnit = unit.trimmed();
    if (!trimmedUnit.isEmpty()) draft.unit = trimmedUnit;
    return draft;
}

qint64 itemsTotal(const QList<ItemLineInput>& lines) {
    qint64 sum = 0;
    for (const ItemLineInput& line : lines) {
        if (const auto total = line.total()) {
            // One overflow discards the whole sum instead of returning a partial one.
            if (__builtin_add_overflow(sum, *total, &sum)) return 0;
        }
    }
    return sum;
}

bool hasCompleteItem(const QList<ItemLineInput>& lines) {
    for (const ItemLineInput& line : lines) {
        // Asks total() rather than isComplete(), so a line whose product overflows does not count,
        // in step with itemsTotal.
        if (line.total()) return true;
    }
    return false;
}

qint64 scheduleTotal(const QList<ScheduleRowInput>& rows) {
    qint64 sum = 0;
    for (const ScheduleRowInput& row : rows) {
        const qint64 part = MoneyInputFormatter::read(row.amount).value_or(0);
        // -1 marks an overflow; it equals no amount of zero or more, so scheduleMismatch then
        // reports a mismatch.
        if (__builtin_add_overflow(sum, part, &sum)) return -1;
    }
    return sum;
}

bool scheduleMismatch(const QList<ScheduleRowInput>& rows, const QString& amountText) {
    if (rows.isEmpty()) return false;
    const auto amount = MoneyInputFormatter::read(amountText);
    if (!amount) return true;
    return scheduleTotal(rows) != *amount;
}

QList<int> invalidScheduleRows(const QList<ScheduleRowInput>& rows) {
    QList<int> invalid;
    for (int i = 0; i < rows.size(); ++i) {
        const auto part = MoneyInputFormatter::read(rows[i].amount);
        // Collects positions in the given list, counted from 0, so they hold only until rows are
        // added, removed or moved.
        if (!part || *part <= 0) invalid.append(i);
    }
    return invalid;
}

QList<InstallmentDraft> scheduleDrafts(const QList<ScheduleRowInput>& rows) {
    QList<InstallmentDraft> drafts;
    drafts.reserve(rows.size());
    for (const ScheduleRowInput& row : rows) {
        // An unreadable amount becomes a part of 0 here; invalidScheduleRows is the check that
        // finds such rows beforehand.
        drafts.append({row.dueDate, MoneyInputFormatter::read(row.amount).value_or(0)});
    }
    return drafts;
}

QList<InstallmentDraft> monthlySchedule(const QString& amountText, int months, const std::optional<QDate>& dueDate,
                                        const QDate& debtDate) {
    const qint64 amount = MoneyInputFormatter::read(amountText).value_or(0);
    if (months <= 0 || amount <= 0) return {};
    const QDate start = dueDate ? *dueDate : debtDate.addDays(30);
    return splitMonthly(amount, months, start);
}

QDate scheduleBaseDate(const QList<ScheduleRowInput>& rows, const std::optional<QDate>& dueDate,
                       const QDate& debtDate) {
    if (!rows.isEmpty()) return rows.last().dueDate;
    return dueDate ? *dueDate : debtDate;
}

QDate nextScheduleDate(const QList<ScheduleRowInput>& rows, const std::optional<QDate>& dueDate,
                       const QDate& debtDate) {
    const QDate base = scheduleBaseDate(rows, dueDate, debtDate);
    int day = base.day();
    // Only a base on its month's last day may have been clamped, so only then is the first row's
    // day considered. With rows on 30 January and 28 February 2025, day becomes max(28, 30) = 30
    // and the next date is 30 March; without this it would stay on the 28th.
    if (!rows.isEmpty() && day == base.daysInMonth()) day = std::max(day, rows.first().dueDate.day());
    // Stepping from the 1st moves exactly one month; the day is then clamped to that month's
    // length.
    const QDate first = QDate(base.year(), base.month(), 1).addMonths(1);
    return QDate(first.year(), first.month(), std::min(day, first.daysInMonth()));
}

std::optional<QList<InstallmentDraft>> changedSchedule(const QList<InstallmentDraft>& drafts,
                                                       const QList<Installment>& stored) {
    if (drafts.size() != stored.size()) return drafts;
    // Compares by position, so the same instalments in another order count as changed.
    for (int i = 0; i < drafts.size(); ++i) {
        if (drafts[i].amount != stored[i].amount || drafts[i].dueDate != stored[i].dueDate) return drafts;
    }
    return std::nullopt;
}

QList<qint64> coveredParts(const QList<qint64>& amounts, qint64 paid) {
    QList<qint64> covered;
    covered.reserve(amounts.size());
    // The pool is what is still to be spread. With amounts 100, 50 and 80 and 120 paid, the parts
    // are 100, 20 and 0. A negative payment counts as 0, and anything paid beyond the sum of the
    // amounts appears in no part.
    qint64 pool = std::max<qint64>(paid, 0);
    for (qint64 amount : amounts) {
        const qint64 part = std::max<qint64>(std::min(pool, amount), 0);
        covered.append(part);
        pool -= part;
    }
    return covered;
}

}  // namespace borvik
