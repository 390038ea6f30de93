/*
 * Turns personal items, typed money texts and a given time into what the personal pages show:
 * labels, error messages, sorted tabs, the books' sums and a row's second line. It keeps no state,
 * and the time comes in as `now` instead of being read here, so one call works against one moment.
 * Each money check returns none for an acceptable text, otherwise the message of the first rule it
 * breaks. A tab is made by filtering on status and then sorting; the rows' lines are asked for
 * separately, row by row.
 */
#include "features/personal/personal_rules.h"

#include "core/utils/app_date.h"
#include "core/utils/money.h"
#include "l10n/texts/personal_texts.h"
#include "l10n/texts/shared_texts.h"
#include "shared/widgets/money_field.h"
#include "shared/widgets/money_input_formatter.h"

#include <algorithm>

namespace borvik {

namespace t = texts::personal;

namespace {

// The day must be the user's own, not the UTC one: 22:30 UTC on 31 December is already 1 January
// at UTC+5, which changes both what is overdue and which year's books count.
QDate localToday(const QDateTime& now) { return now.toLocalTime().date(); }

// Earliest first; none last.
bool earlierDay(const std::optional<QDate>& a, const std::optional<QDate>& b) {
    // Two missing days compare false both ways and so count as equal, which the sort needs for a
    // consistent order; items without a day keep their order among themselves.
    if (!a) return false;
    if (!b) return true;
    return *a < *b;
}

}  // namespace

const L10nText& personalKindTitle(PersonalKind kind) {
    switch (kind) {
    case PersonalKind::plan: return t::titlePlan;
    case PersonalKind::book: return t::titleBook;
    case PersonalKind::achievement: return t::titleAchievement;
    case PersonalKind::event: return t::titleEvent;
    }
    // Reached only when `kind` matches no case above. With no default label, a compiler can warn
    // here when a kind is added and left out.
    return t::titlePlan;
}

const L10nText& personalKindNew(PersonalKind kind, bool editing) {
    if (editing) return t::edit;
    switch (kind) {
    case PersonalKind::plan: return t::newPlan;
    case PersonalKind::book: return t::newBook;
    case PersonalKind::achievement: return t::newAchievement;
    case PersonalKind::event: return t::newEvent;
    }
    return t::newPlan;
}

const L10nText& personalTitleLabel(PersonalKind kind) {
    switch (kind) {
    case PersonalKind::plan: return t::fieldPlan;
    case PersonalKind::book: return t::fieldBook;
    case PersonalKind::achievement: return t::fieldAchievement;
    case PersonalKind::event: return t::fieldEvent;
    }
    return t::fieldPlan;
}

const L10nText& personalDateLabel(PersonalKind kind) {
    switch (kind) {
    case PersonalKind::plan: return t::dateDue;
    case PersonalKind::book: return t::dateFinished;
    case PersonalKind::achievement:
    case PersonalKind::event: return t::date;
    }
    return t::date;
}

const L10nText& personalEmptyHint(PersonalKind kind) {
    switch (kind) {
    case PersonalKind::plan: return t::hintPlan;
    case PersonalKind::book: return t::hintBook;
    case PersonalKind::achievement: return t::hintAchievement;
    case PersonalKind::event: return t::hintEvent;
    }
    return t::hintPlan;
}

// None stands for a blank text and also for one that cannot be read, so the two look the same to a
// caller; personalPriceError tells them apart. The sign is not checked here either.
std::optional<qint64> personalPriceOf(const QString& text) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    return MoneyInputFormatter::read(text);
}

std::optional<QString> personalPriceError(const QString& text, L10nKind kind) {
    if (text.trimmed().isEmpty()) return std::nullopt;
    if (std::optional<QString> shape = MoneyField::shapeRule(text, kind)) return shape;
    const std::optional<qint64> price = MoneyInputFormatter::read(text);
    // Zero passes here, unlike in the two checks below, which want at least 1.
    if (!price || *price < 0) return texts::shared::enterAmount.in(kind);
    return std::nullopt;
}

std::optional<QString> repaymentError(const QString& text, qint64 left, L10nKind kind) {
    // A blank text gets no early pass as it does for a book's price, since a repayment must have
    // an amount. With 5000 left, 0 is refused as not positive, 5001 as above the rest, and 5000
    // passes and settles the debt.
    if (std::optional<QString> shape = MoneyField::shapeRule(text, kind)) return shape;
    const std::optional<qint64> amount = MoneyInputFormatter::read(text);
    if (!amount) return texts::shared::enterAmount.in(kind);
    if (*amount < 1) return texts::shared::amountMustBePositive.in(kind);
    if (*amount > left) return t::notAboveLeft.in(kind);
    return std::nullopt;
}

std::optional<QString> borrowingAmountError(const QString& text, qint64 repaid, L10nKind kind) {
    // The money field's own rule first, in `kind`'s language.
    if (std::optional<QString> shape = MoneyField::shapeRule(text, kind)) return shape;
    const std::optional<qint64> amount = MoneyInputFormatter::read(text);
    if (!amount) return texts::shared::enterAmount.in(kind);
    if (*amount <= 0) return texts::shared::amountMustBePositive.in(kind);
    // Equal is allowed: with 3000 repaid, an amount of 3000 leaves nothing to pay, while 2999 is
    // refused. With nothing repaid this line cannot fail, as the amount is above 0 by now.
    if (*amount < repaid) return t::notBelowRepaid.in(kind);
    return std::nullopt;
}

QList<PersonalItem> sortedForTab(PersonalKind kind, QList<PersonalItem> items, const QDateTime& now) {
    if (kind == PersonalKind::event) {
        // Each item's occurrence once, not once per comparison, against one
        // local now rather than a zone conversion per item.
        const QDateTime localNow = now.toLocalTime();
        QList<std::pair<std::optional<QDate>, PersonalItem>> keyed;
        keyed.reserve(items.size());
        for (PersonalItem& item : items) {
            std::optional<QDate> next = item.nextOccurrence(localNow);
            // The occurrence is worked out before this move, which empties `item`; the two steps
            // cannot change places. `items` is this function's own list, so the caller's stays
            // whole.
            keyed.append({next, std::move(item)});
        }
        // Stable, so events on the same day, or with no occurrence, stay in the order they came
        // in.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto& a, const auto& b) { return earlierDay(a.first, b.first); });
        QList<PersonalItem> out;
        out.reserve(keyed.size());
        for (auto& pair : keyed) out.append(std::move(pair.second));
        return out;
    }
    if (kind == PersonalKind::plan) {
        std::stable_sort(items.begin(), items.end(),
                         [](const PersonalItem& a, const PersonalItem& b) { return earlierDay(a.date, b.date); });
    }
    return items;
}

BookSpending bookSpending(const QList<PersonalItem>& books, const QDateTime& now) {
    const int year = localToday(now).year();
    BookSpending out;
    for (const PersonalItem& book : books) {
        if (book.date && book.date->year() != year) continue;
        out.spent += book.amount.value_or(0);
        // The year was checked above, so having a date is enough. With now in 2025, a read book of
        // 2025 at 300 and an undated read one at 200 give spent 500 and read 1; one dated 2024
        // adds nothing.
        if (book.date && book.status == QLatin1String("read")) ++out.read;
    }
    return out;
}

QString personalItemLine(const PersonalItem& item, const QDateTime& now, L10nKind kind, const QString& localeTag) {
    const QString dot = QStringLiteral(" · ");
    const QDate today = localToday(now);
    switch (item.personalKind()) {
    case PersonalKind::plan: {
        if (!item.date) return item.subtitle.value_or(QString());
        QString line = t::dateDue.in(kind) + QStringLiteral(": ") + AppDate::day(*item.date, localeTag);
        // A plan due today is not overdue yet, and a done one is never marked, however late.
        if (item.status != QLatin1String("done") && *item.date < today) line += dot + t::overdue.in(kind);
        return line;
    }
    case PersonalKind::book: {
        // A price of 0 is treated as no price: the line is the subtitle alone.
        if (!item.amount || *item.amount <= 0) return item.subtitle.value_or(QString());
        const QString price = Money::formatWithSuffix(*item.amount, texts::shared::currencySuffix.in(kind));
        return item.subtitle ? *item.subtitle + dot + price : price;
    }
    case PersonalKind::achievement:
        return item.date ? AppDate::day(*item.date, localeTag) : item.subtitle.value_or(QString());
    case PersonalKind::event: {
        const std::optional<QDate> next = item.nextOccurrence(now);
        if (!next) return item.subtitle.value_or(QString());
        const qint64 days = AppDate::daysBetween(today, *next);
        QStringList parts{AppDate::day(*next, localeTag), days == 0 ? t::today.in(kind) : t::inDays.in(kind, days)};
        // The age is asked for the day of the occurrence, not for today, and is left out when
        // there is none to give.
        if (const std::optional<int> age = item.ageOn(*next)) parts.append(t::turns.in(kind).arg(*age));
        return parts.join(dot);
    }
    }
    return {};
}

QList<PersonalItem> personalTabItems(PersonalKind kind, const QString& status, const QList<PersonalItem>& items,
                                     const QDateTime& now) {
    QList<PersonalItem> ofStatus;
    for (const PersonalItem& item : items) {
        // Only the status is compared, so `items` must already be of the one `kind`; that argument
        // just picks the sort.
        if (item.status == status) ofStatus.append(item);
    }
    return sortedForTab(kind, std::move(ofStatus), now);
}

}  // namespace borvik
