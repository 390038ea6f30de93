#pragma once

#include "domain/entities/cash_entities.h"
#include "domain/entities/cash_order.h"
#include "domain/entities/cash_statistics.h"
#include "domain/entities/scheduled_payment.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace borvik {

// The words and figures the cash book's screens show, in the active
// language; kept apart from the widgets so that each rule is tested alone.

// The colour a figure takes, named by meaning.
enum class CashTone { plain, muted, advance, debt, warning };

// "1 250 000 so'm" (the Russian suffix is "сум").
QString somText(qint64 tiyin);
// "100,00 USD"; a so'm amount without a code.
QString amountInCurrency(qint64 amount, Currency currency);
// A category's name in the statistics; the entries without one are "Uncategorised".
QString statisticsCategoryName(const QString& name);
// "+" before income, "−" (U+2212) before expense, then the unsigned amount.
QString signedAmount(CashDirection direction, const QString& unsignedAmount);
// The size of an amount: its value without the sign, clamped to 64 bits.
qint64 sizeOf(qint64 amount);

// A fraction as a whole percentage: the size times 100, halves away from
// zero, then "%"; nothing gives the empty text.
QString percentText(const std::optional<double>& fraction);

// The verdict line of the spending card, and how it looks.
struct SpendingVerdict {
    QString text;
    CashTone tone = CashTone::plain;
    // None, or whether the arrow points down (spent less).
    std::optional<bool> arrowDown;
};
SpendingVerdict spendingVerdict(const SpendingComparison& comparison);
// "Spent this week" or "Spent this month".
QString spendingTitle(SpendingPeriod period);

// How a category row of the comparison marks its change: "=" or the signed
// size, in the debt colour when it went the bad way (more spent, less
// earned), the advance colour the other way, muted when equal.
struct ComparisonChange {
    QString text;
    CashTone tone = CashTone::muted;
};
ComparisonChange comparisonChange(const CategoryComparison& row, bool higherIsWorse);

// A bill's status by its days until due: paid, overdue, today or ahead.
struct BillStatus {
    QString text;
    CashTone tone = CashTone::plain;
};
BillStatus billStatus(const ScheduledPayment& bill, const QDateTime& now);
// As above; a bill paid more than once says so, as a warning.
BillStatus billStatus(const ScheduledPaymentView& view, const QDateTime& now);
// A bill row's second line: its day, its status and its category, by " · ".
QString billSubtitle(const ScheduledPaymentView& view, const BillStatus& status, const QString& localeTag);

// A category's or note's stored name as the rows show it: a balance
// adjustment's in the app's language.
QString shownCashName(const QString& stored);
// The title of an entry row: its note, else its category, else its wallet.
QString entryTitle(const CashEntryView& view);
// Time, the category (beside a note), the wallet, whom, the order, by " · ".
QString entrySubtitle(const CashEntryView& view, const QString& localeTag);
// The moment of the count a row is inside: its clock, with its day when
// that is not the row's day.
QString countMoment(const QDateTime& countAt, const QDateTime& rowAt, const QString& localeTag);
// The second line of a foreign entry: "≈ " and its so'm value at its own
// rate; nothing without a usable rate, whose cents are no so'm (the rateless
// warning names those entries).
QString approximateSom(const CashEntry& entry);

QString orderStatusName(OrderStatus status);

// The text trimmed, or none when nothing is left: how optional texts are stored.
std::optional<QString> trimmedOrNone(const QString& text);

// The checks of the rate field (the rate is stored times 100).
std::optional<QString> rateRule(const QString& text);
// Of an order's agreed amount: empty is 0; text that is no amount (such as
// "1.000.000") or a negative one is refused, never stored as 0 over the
// price the order had.
std::optional<QString> agreedAmountRule(const QString& text);
// Of the note of an entry whose category is "Other".
std::optional<QString> otherNoteRule(bool otherChosen, const QString& note);

}  // namespace borvik
