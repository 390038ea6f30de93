#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// The cash book: the owner's own money in wallets, moved by income and
// expense entries. Amounts are whole minor units of their currency (tiyin in
// a so'm wallet, cents in a dollar wallet); so'm values are tiyin. Rates are
// so'm per unit times 100 (12 650 so'm per dollar is 1 265 000).

// Stored "in" and "out"; any text but "in" reads as expense.
enum class CashDirection { income, expense };
QString toName(CashDirection value);
CashDirection parseCashDirection(const QString& text);

// Stored "UZS" and "USD"; any text whose upper case is not "USD" reads as uzs.
enum class Currency { uzs, usd };
QString currencyCode(Currency value);
Currency parseCurrency(const QString& text);

// Stored by name; any text but "card" and "bank" reads as cash.
enum class AccountKind { cash, card, bank };
QString toName(AccountKind value);
AccountKind parseAccountKind(const QString& text);

// The icon that marks a category the balance adjustments go to: entries in it
// move a wallet's balance but no income or expense figure.
inline constexpr const char* kAdjustmentIcon = "adjust";
// The icon of the "Other" category, which asks for a note.
inline constexpr const char* kOtherCategoryIcon = "more_horiz";
// The name and the note of a balance adjustment, stored whatever the language.
inline constexpr const char* kAdjustmentName = "Qoldiq tuzatish";

// The least rate that converts: below 1 000 so'm per unit (or without a rate)
// a foreign entry adds nothing to any so'm figure.
inline constexpr qint64 kMinimumRate = 100000;

// A wallet. Equal by id alone.
struct CashAccount {
    QString id;
    QString name;
    AccountKind kind = AccountKind::cash;
    Currency currency = Currency::uzs;
    QDateTime updatedAt;
    bool operator==(const CashAccount& other) const { return id == other.id; }
};

// A category of one direction. Equal by id alone.
struct CashCategory {
    QString id;
    QString name;
    std::optional<QString> icon;
    bool isOther() const { return icon && *icon == QLatin1String(kOtherCategoryIcon); }
    bool operator==(const CashCategory& other) const { return id == other.id; }
};

// One income or expense. occurredAt is an instant (UTC as read). Equal by id alone.
struct CashEntry {
    QString id;
    QString shopId;
    QString accountId;
    std::optional<QString> categoryId;
    CashDirection direction = CashDirection::expense;
    qint64 amount = 0;
    std::optional<qint64> rateToUzs;
    QDateTime occurredAt;
    std::optional<QString> counterparty;
    std::optional<QString> customerId;  // never set by the cash book; kept by edits
    std::optional<QString> orderId;
    std::optional<QString> note;
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QString> billId;   // the bill it paid
    std::optional<qint64> uzsValue;  // its own so'm figure, when it keeps one
    // A balance adjustment's count of the drawer: the entry is the count's
    // and is changed by counting again, never as an amount.
    std::optional<qint64> counted;
    bool isCount() const { return counted.has_value(); }
    bool operator==(const CashEntry& other) const { return id == other.id; }
};

inline size_t qHash(const CashEntry& entry, size_t seed = 0) { return qHash(entry.id, seed); }

// What a new entry is made of.
struct NewCashEntry {
    QString accountId;
    qint64 amount = 0;
    std::optional<QString> categoryId;
    CashDirection direction = CashDirection::expense;
    std::optional<QString> note;
    QDateTime occurredAt;
    std::optional<qint64> rateToUzs;
    std::optional<QString> counterparty = std::nullopt;
    std::optional<QString> orderId = std::nullopt;
    // A balance adjustment's count: the balance counted, the balance it was
    // made from and a digest of the wallet's entries seen then.
    std::optional<qint64> counted = std::nullopt;
    std::optional<qint64> countedFrom = std::nullopt;
    std::optional<QString> countedBasis = std::nullopt;
    // A count fixes the wallet's balance at its moment: the entries of the
    // week before it that it saw (ids joined by spaces; an entry of that
    // week it did not see is inside it all the same) and the so'm figure of
    // the balance counted.
    std::optional<QString> countedIds = std::nullopt;
    std::optional<qint64> countedUzs = std::nullopt;
    // The bill an expense paid, and the so'm figure it stands for when that
    // is not its amount at its rate (a so'm bill paid from a dollar wallet).
    std::optional<QString> billId = std::nullopt;
    std::optional<qint64> uzsValue = std::nullopt;
};

// The so'm value of a stored amount: the amount itself in a so'm wallet,
// amount x rate / 100 (truncated) with a rate of at least kMinimumRate,
// else 0. The queries apply the same rule in SQL.
qint64 somValue(Currency walletCurrency, qint64 amount, const std::optional<qint64>& rate);
// amount x rate / 100 when it fits in 64 bits; nothing when it does not.
std::optional<qint64> convertedAmount(qint64 amount, qint64 rate);
// The same for a stored figure, which cannot be refused: beyond 64 bits it
// stands at the nearest end of the range.
qint64 atRate(qint64 amount, qint64 rate);

// A wallet with its balance in its own currency and in so'm.
struct AccountBalance {
    CashAccount account;
    qint64 balance = 0;
    qint64 balanceUzs = 0;
    // Two or more counts of the drawer made from the same balance that
    // disagree, ascending; the latest of them is in the balance.
    QList<qint64> disagreeingCounts;
};

// The head figures of the cash book: the live wallets and this month's
// income and expense in so'm (balance adjustments left out).
struct CashSummary {
    QList<AccountBalance> accounts;
    qint64 monthIn = 0;
    qint64 monthOut = 0;

    // The sum of the so'm balances (clamped to 64 bits).
    qint64 totalUzs() const;
    // Wallets of more than one currency.
    bool isMixedCurrency() const;
};

// A note typed before, offered to prefill a new entry.
struct RecentNote {
    std::optional<QString> categoryId;
    QString note;
    bool operator==(const RecentNote&) const = default;
};

// The filter of the entry list; all empty lists every entry.
struct CashQuery {
    std::optional<QString> accountId;
    std::optional<CashDirection> direction;
    std::optional<QString> orderId;

    struct Changes {
        std::optional<QString> accountId = std::nullopt;
        bool clearAccount = false;
        std::optional<CashDirection> direction = std::nullopt;
        bool clearDirection = false;
    };
    // Keeps the order; a cleared field is empty, a given one replaces it.
    CashQuery copyWith(const Changes& changes) const;
    bool operator==(const CashQuery&) const = default;
};

inline size_t qHash(const CashQuery& query, size_t seed = 0) {
    return qHashMulti(seed, query.accountId.value_or(QString()), query.accountId.has_value(),
                      query.direction ? int(*query.direction) : -1, query.orderId.value_or(QString()),
                      query.orderId.has_value());
}

// One row of the entry list: the entry with the names it shows.
struct CashEntryView {
    CashEntry entry;
    QString accountName;
    Currency accountCurrency = Currency::uzs;
    std::optional<QString> categoryName;
    std::optional<QString> orderTitle;
    std::optional<QDate> billDue;  // the due day of the bill it paid
    // A balance adjustment that a later count of the drawer made from the
    // same entries (on another device) stands for: it is not in the balance.
    bool countedAgain = false;
    // An entry dated before a count of its wallet that the count did not see
    // (it came later, from another device or typed in afterwards): the
    // drawer counted then was already without it, so it is inside that
    // count and not in the balance again. The count's moment.
    std::optional<QDateTime> insideCountAt = std::nullopt;
    // Whether the wallet's balance and the day's figures leave it out.
    bool leftOut() const { return countedAgain || insideCountAt.has_value(); }
};

// The entries of one local calendar day, newest first.
struct CashDayGroup {
    QDate day;
    QList<CashEntryView> entries;

    // The so'm values of the income and of the other entries, by the rate
    // rule: a foreign entry without a usable rate adds nothing, as in every
    // other so'm figure, never its cents taken for tiyin.
    qint64 totalIn() const;
    qint64 totalOut() const;
};

// The cash screen's list loads whole local days a page at a time, newest
// first: a window is every day from the top down to and including `through`
// (none: nothing yet), then the days that hold the next `pageSize` entries,
// the last of them whole. A page boundary never splits a day, so a day's
// totals are always of all its entries.
struct CashWindow {
    static constexpr int kPageSize = 200;
    std::optional<QDate> through = std::nullopt;
    int pageSize = kPageSize;
};

struct CashDayPage {
    QList<CashDayGroup> groups;
    bool more = false;  // older days exist below the last one

    std::optional<QDate> lastKey() const {
        if (groups.isEmpty()) return std::nullopt;
        return groups.last().day;
    }
};

// Groups views, given newest first, by the local day of their moment, in
// the order the days are first seen.
QList<CashDayGroup> groupByDay(const QList<CashEntryView>& views);

}  // namespace borvik
