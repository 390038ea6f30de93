#pragma once

#include "domain/entities/personal.h"
#include "l10n/l10n_kind.h"
#include "l10n/l10n_text.h"
#include "shared/widgets/record_kind.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace borvik {

// The labels of a kind: the page title, the add button's and the form's
// title, the title field's and the date field's labels, an empty tab's hint.
const L10nText& personalKindTitle(PersonalKind kind);
// "Edit" for an existing item, whatever the kind.
const L10nText& personalKindNew(PersonalKind kind, bool editing = false);
const L10nText& personalTitleLabel(PersonalKind kind);
const L10nText& personalDateLabel(PersonalKind kind);
const L10nText& personalEmptyHint(PersonalKind kind);

// The price of a book: none for a blank text; a text that does not read as
// an amount of 0 or more is an error ("Enter an amount"), never a price
// quietly dropped.
std::optional<QString> personalPriceError(const QString& text, L10nKind kind);
std::optional<qint64> personalPriceOf(const QString& text);

// The repayment dialog's check against what is left: unreadable, below
// 1 tiyin, above `left`, in that order.
std::optional<QString> repaymentError(const QString& text, qint64 left, L10nKind kind);

// The borrowing form's amount check: the money field's own rule, then, for
// a borrowing with repayments, not below what was repaid (the form and the
// write both refuse it: what is left would be negative).
std::optional<QString> borrowingAmountError(const QString& text, qint64 repaid, L10nKind kind);

// A tab's order: events by their next occurrence and plans by date (those
// without one last); books and achievements as the query gives them.
QList<PersonalItem> sortedForTab(PersonalKind kind, QList<PersonalItem> items, const QDateTime& now);

// The books panel: the prices of the books dated in now's local year or not
// dated, and the "read" count of those dated in now's year (a book read on
// no known day was not read this year).
struct BookSpending {
    qint64 spent = 0;
    int read = 0;
};
BookSpending bookSpending(const QList<PersonalItem>& books, const QDateTime& now);

// An item row's second line (empty: none).
QString personalItemLine(const PersonalItem& item, const QDateTime& now, L10nKind kind, const QString& localeTag);

// One status tab: the kind's items of that status in the tab's order. The
// rows' lines are made when a row is first drawn (personalItemLine), not
// here: a long list shows only a screenful of them.
QList<PersonalItem> personalTabItems(PersonalKind kind, const QString& status, const QList<PersonalItem>& items,
                                     const QDateTime& now);

}  // namespace borvik
