/*
 * Maps cash-book enums to and from text, values amounts in UZS, and totals and groups entries by
 * day. Valuation runs from somValue() through atRate() to convertedAmount(), which reports
 * overflow that atRate() then turns into a limit. The parsers never fail: text they don't
 * recognise becomes a default.
 */
#include "domain/entities/cash_entities.h"

#include "core/utils/checked_math.h"

#include <QSet>

#include <limits>

namespace borvik {

QString toName(CashDirection value) {
    return value == CashDirection::income ? QStringLiteral("in") : QStringLiteral("out");
}

CashDirection parseCashDirection(const QString& text) {
    return text == QLatin1String("in") ? CashDirection::income : CashDirection::expense;
}

QString currencyCode(Currency value) {
    return value == Currency::usd ? QStringLiteral("USD") : QStringLiteral("UZS");
}

Currency parseCurrency(const QString& text) {
    // Upper-casing makes "usd" match too; the other parsers here are case-sensitive.
    return text.toUpper() == QLatin1String("USD") ? Currency::usd : Currency::uzs;
}

QString toName(AccountKind value) {
    switch (value) {
    case AccountKind::cash: return QStringLiteral("cash");
    case AccountKind::card: return QStringLiteral("card");
    case AccountKind::bank: return QStringLiteral("bank");
    }
    return QStringLiteral("cash");
}

AccountKind parseAccountKind(const QString& text) {
    if (text == QLatin1String("card")) return AccountKind::card;
    if (text == QLatin1String("bank")) return AccountKind::bank;
    return AccountKind::cash;
}

std::optional<qint64> convertedAmount(qint64 amount, qint64 rate) {
    qint64 product = 0;
    // The product itself must fit in 64 bits, even where the result after division would.
    if (qMulOverflow(amount, rate, &product)) return std::nullopt;
    // Division truncates toward zero: 250 at rate 1230 gives 3075, 3 at rate 50 gives 1, and -3 at
    // rate 50 gives -1.
    return product / 100;
}

qint64 atRate(qint64 amount, qint64 rate) {
    if (const auto converted = convertedAmount(amount, rate)) return *converted;
    // Overflow needs two non-zero factors, so differing signs mean a negative product, clamped to
    // the minimum.
    return (amount < 0) != (rate < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

qint64 somValue(Currency walletCurrency, qint64 amount, const std::optional<qint64>& rate) {
    if (walletCurrency == Currency::uzs) return amount;
    // Without a usable rate the amount counts as 0 in the totals.
    if (!rate || *rate < kMinimumRate) return 0;
    return atRate(amount, *rate);
}

qint64 CashSummary::totalUzs() const {
    SaturatingSum sum;
    for (const AccountBalance& balance : accounts) sum.add(balance.balanceUzs);
    return sum.value();
}

bool CashSummary::isMixedCurrency() const {
    QSet<Currency> seen;
    for (const AccountBalance& balance : accounts) seen.insert(balance.account.currency);
    return seen.size() > 1;
}

CashQuery CashQuery::copyWith(const Changes& changes) const {
    CashQuery next = *this;
    if (changes.clearAccount) next.accountId.reset();
    else if (changes.accountId) next.accountId = changes.accountId;
    if (changes.clearDirection) next.direction.reset();
    else if (changes.direction) next.direction = changes.direction;
    return next;
}

qint64 CashDayGroup::totalIn() const {
    SaturatingSum sum;
    for (const CashEntryView& view : entries) {
        if (view.entry.direction == CashDirection::income && !view.leftOut()) {
            // A stored value wins even when it is 0; conversion is used only when none is present.
            sum.add(view.entry.uzsValue ? *view.entry.uzsValue
                                        : somValue(view.accountCurrency, view.entry.amount, view.entry.rateToUzs));
        }
    }
    return sum.value();
}

qint64 CashDayGroup::totalOut() const {
    SaturatingSum sum;
    for (const CashEntryView& view : entries) {
        // The exact opposite of the test in totalIn(), so an entry that isn't left out lands in
        // one total, never both.
        if (view.entry.direction != CashDirection::income && !view.leftOut()) {
            sum.add(view.entry.uzsValue ? *view.entry.uzsValue
                                        : somValue(view.accountCurrency, view.entry.amount, view.entry.rateToUzs));
        }
    }
    return sum.value();
}

QList<CashDayGroup> groupByDay(const QList<CashEntryView>& views) {
    QList<CashDayGroup> groups;
    QHash<QDate, qsizetype> index;
    for (const CashEntryView& view : views) {
        // The local day decides: at UTC+5 an entry of 22:00 UTC belongs to the next date.
        const QDate day = view.entry.occurredAt.toLocalTime().date();
        auto found = index.constFind(day);
        if (found == index.constEnd()) {
            // The index keeps positions, since append() may move the groups. The size before
            // appending is the new group's position, and groups stay in order of first appearance.
            found = index.insert(day, groups.size());
            groups.append(CashDayGroup{day, {}});
        }
        groups[*found].entries.append(view);
    }
    return groups;
}

}  // namespace borvik
