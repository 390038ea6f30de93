/*
 * Builds the texts, tones and field checks of the cash book out of entities and typed text,
 * without touching widgets or the database. Figures pass through the same few helpers: a
 * saturating difference, `sizeOf` for its magnitude, then the money format, with the sign or the
 * wording chosen separately. Stored names go through `shownCashName` before they are shown or
 * compared. The rule functions return none when the text is accepted, otherwise the message to
 * show.
 */
#include "features/cash/cash_labels.h"

#include "shared/widgets/money_field.h"

#include "core/utils/app_date.h"
#include "core/utils/checked_math.h"
#include "core/utils/money.h"
#include "l10n/texts/cash_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/money_input_formatter.h"

#include <QStringList>

#include <cmath>
#include <limits>

namespace borvik {

namespace t = texts::cash;

QString somText(qint64 tiyin) { return Money::formatWithSuffix(tiyin, texts::shared::currencySuffix()); }

QString amountInCurrency(qint64 amount, Currency currency) {
    if (currency == Currency::uzs) return Money::format(amount);
    return Money::format(amount) + QLatin1Char(' ') + currencyCode(currency);
}

QString signedAmount(CashDirection direction, const QString& unsignedAmount) {
    return (direction == CashDirection::income ? QStringLiteral("+") : QStringLiteral("\u2212")) + unsignedAmount;
}

qint64 sizeOf(qint64 amount) {
    // The smallest qint64 has no positive counterpart and negating it would overflow, so it
    // becomes the largest value, one short of its true size.
    if (amount == std::numeric_limits<qint64>::min()) return std::numeric_limits<qint64>::max();
    return amount < 0 ? -amount : amount;
}

// Works on the magnitude: 0.125 and -0.125 both become 12.5 and then "13%". The caller has to say
// in words or by an arrow which way the change went.
QString percentText(const std::optional<double>& fraction) {
    if (!fraction) return {};
    // std::round takes halves away from zero; the size drops the sign of -0.
    const double whole = std::round(std::fabs(*fraction) * 100.0);
    return QString::number(whole, 'f', 0) + QLatin1Char('%');
}

SpendingVerdict spendingVerdict(const SpendingComparison& comparison) {
    // The subtraction saturates, so extreme totals stop at the 64-bit limits and keep the right
    // sign instead of wrapping round.
    const qint64 diff = saturatingSub(comparison.currentExpense, comparison.previousExpense);
    const CashTone tone = diff < 1 ? CashTone::advance : CashTone::debt;
    // Tested before the percentage is asked for, since a change from zero has no percentage. This
    // case stays plain and without an arrow, whatever was spent now.
    if (comparison.previousExpense == 0) return {t::noPreviousExpense(), CashTone::plain, std::nullopt};
    if (diff == 0) return {t::sameAsLast(), tone, std::nullopt};
    // The sign is dropped because the sentence itself says less or more. With 80 000 now against
    // 100 000 before, the difference is -20 000: the text names 20 000, the tone is advance and
    // the arrow points down. Both places are filled by one `arg` call, so the "%" of the
    // percentage is not read as a place marker.
    const QString amount = somText(sizeOf(diff));
    const QString percent = percentText(comparison.expensePercent());
    if (diff < 0) return {t::lessThanLast().arg(amount, percent), tone, true};
    return {t::moreThanLast().arg(amount, percent), tone, false};
}

QString spendingTitle(SpendingPeriod period) {
    return period == SpendingPeriod::week ? t::spentThisWeek() : t::spentThisMonth();
}

ComparisonChange comparisonChange(const CategoryComparison& row, bool higherIsWorse) {
    if (row.current == row.previous) return {QStringLiteral("="), CashTone::muted};
    const qint64 diff = saturatingSub(row.current, row.previous);
    // Expense rows pass true and income rows false for the same arithmetic. A rise from 50 000 to
    // 70 000 shows "+" and 20 000 either way, in the debt tone when higher is worse and in the
    // advance tone otherwise.
    const bool worse = higherIsWorse ? diff > 0 : diff < 0;
    const QString sign = row.current < row.previous ? QStringLiteral("\u2212") : QStringLiteral("+");
    return {sign + Money::format(sizeOf(diff)), worse ? CashTone::debt : CashTone::advance};
}

// The status is handed in rather than worked out from a clock here, so the line agrees with the
// status the caller already has, whichever `billStatus` made it.
QString billSubtitle(const ScheduledPaymentView& view, const BillStatus& status, const QString& localeTag) {
    QString subtitle = AppDate::dayShort(view.payment.dueDate, localeTag) + QStringLiteral(" · ") + status.text;
    if (view.categoryName) subtitle += QStringLiteral(" · ") + *view.categoryName;
    return subtitle;
}

BillStatus billStatus(const ScheduledPayment& bill, const QDateTime& now) {
    // Paid is tested first, so a settled bill with a past due date never reads as overdue. After
    // that the sign of the days decides: -3 gives "overdue" with 3, 0 is today, 5 is due in 5.
    if (bill.isPaid()) return {t::paid(), CashTone::advance};
    const qint64 days = bill.daysUntil(now);
    if (days < 0) return {t::billOverdue(-days), CashTone::debt};
    if (days == 0) return {t::today(), CashTone::warning};
    return {t::billDueIn(days), CashTone::plain};
}

BillStatus billStatus(const ScheduledPaymentView& view, const QDateTime& now) {
    // The warnings go from the most particular to the plain status: a payment made after deletion
    // hides the rest, and more than one payment is mentioned just while the bill is paid. Moving
    // the plain status up would hide both behind "paid".
    if (view.paidAfterDeleted) {
        return {view.deletedHere ? t::paidAfterDeletedHere() : t::paidAfterDeleted(), CashTone::warning};
    }
    if (view.payment.isPaid() && view.paidMoreThanOnce) return {t::paidMoreThanOnce(), CashTone::warning};
    return billStatus(view.payment, now);
}

QString shownCashName(const QString& stored) {
    // A balance adjustment's category and note are stored in one language for
    // every device; the row speaks the app's.
    return stored == QLatin1String(kAdjustmentName) ? t::adjustmentName() : stored;
}

QString entryTitle(const CashEntryView& view) {
    // A note of spaces alone counts as no note, so the title falls through to the category and
    // then the wallet.
    const QString note = view.entry.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) return shownCashName(note);
    if (view.categoryName) return shownCashName(*view.categoryName);
    return view.accountName;
}

QString countMoment(const QDateTime& countAt, const QDateTime& rowAt, const QString& localeTag) {
    // The row sits under its own day: a count of another day says which.
    const QString clock = AppDate::clock(countAt, localeTag);
    // Both moments are turned to local time before their dates are compared, since the user's
    // midnight decides the day. A count at 23:30 and a row at 00:15 the next morning differ by 45
    // minutes, yet the day is added.
    if (countAt.toLocalTime().date() == rowAt.toLocalTime().date()) return clock;
    return AppDate::dayShort(countAt.toLocalTime().date(), localeTag) + QLatin1Char(' ') + clock;
}

QString entrySubtitle(const CashEntryView& view, const QString& localeTag) {
    const CashEntry& entry = view.entry;
    QStringList parts{AppDate::clock(entry.occurredAt, localeTag)};
    // Which bill a payment paid: a monthly bill's payments are alike but for it.
    if (view.billDue) parts << t::billDueShort().arg(AppDate::dayShort(*view.billDue, localeTag));
    // At most one count remark is shown; `countedAgain` wins when the row also carries the moment
    // of a count.
    if (view.countedAgain) parts << t::countedAgain();
    else if (view.insideCountAt) parts << t::insideCount().arg(countMoment(*view.insideCountAt, entry.occurredAt, localeTag));
    // The category beside a note, unless the note already says it (a
    // balance adjustment's note is its category's name).
    const bool hasNote = !entry.note.value_or(QString()).trimmed().isEmpty();
    // The category is translated before the comparison because `entryTitle` returns a translated
    // name; comparing the stored name would repeat an adjustment's category in other languages.
    if (hasNote && view.categoryName && shownCashName(*view.categoryName) != entryTitle(view)) {
        parts << shownCashName(*view.categoryName);
    }
    parts << view.accountName;
    if (entry.counterparty && !entry.counterparty->trimmed().isEmpty()) parts << *entry.counterparty;
    if (view.orderTitle) parts << *view.orderTitle;
    return parts.join(QStringLiteral(" · "));
}

QString approximateSom(const CashEntry& entry) {
    // The figure every total counts: an entry that keeps a so'm figure of its
    // own (a so'm bill paid from dollars) shows it, not its rounded dollars
    // at the rate.
    if (entry.uzsValue) return QStringLiteral("≈ ") + Money::format(*entry.uzsValue);
    // A rate under the minimum is treated like a missing one, the same limit `rateRule` sets for
    // typed rates.
    if (!entry.rateToUzs || *entry.rateToUzs < kMinimumRate) return {};
    return QStringLiteral("≈ ") + Money::format(atRate(entry.amount, *entry.rateToUzs));
}

QString orderStatusName(OrderStatus status) {
    switch (status) {
    case OrderStatus::open: return t::statusOpen();
    case OrderStatus::done: return t::statusDone();
    case OrderStatus::cancelled: return t::statusCancelled();
    }
    // Reached just by a value outside the enumerators. Leaving `default` out of the switch lets
    // the compiler warn when a status is added.
    return t::statusOpen();
}

std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

std::optional<QString> rateRule(const QString& text) {
    // The shape is checked first so that malformed text gets its own message, and `enterRate` is
    // left for text that has the shape but yields no number. The minimum is compared with the
    // scaled value, not with the typed figure.
    if (const std::optional<QString> shape = MoneyField::shapeRule(text)) return shape;
    const std::optional<qint64> rate = MoneyInputFormatter::read(text);
    if (!rate) return t::enterRate();
    if (*rate < kMinimumRate) return t::rateTooSmall();
    return std::nullopt;
}

std::optional<QString> agreedAmountRule(const QString& text) {
    // Blank text has to pass before the shape is checked, because the amount is optional. A typed
    // 0 passes as well; just negative figures are turned away.
    if (text.trimmed().isEmpty()) return std::nullopt;
    if (const std::optional<QString> shape = MoneyField::shapeRule(text)) return shape;
    const std::optional<qint64> amount = MoneyInputFormatter::read(text);
    if (!amount) return texts::shared::enterAmount();
    if (*amount < 0) return texts::shared::amountMustBePositive();
    return std::nullopt;
}

QString statisticsCategoryName(const QString& name) {
    return name.isEmpty() ? t::uncategorised() : shownCashName(name);
}

std::optional<QString> otherNoteRule(bool otherChosen, const QString& note) {
    // Spaces do not count as a note. For other categories the note stays optional.
    if (otherChosen && note.trimmed().isEmpty()) return t::otherNeedsNote();
    return std::nullopt;
}

}  // namespace borvik
