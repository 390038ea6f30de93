#pragma once

#include "core/state/provider.h"
#include "l10n/l10n_kind.h"

#include <QColor>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace borvik {

class PreferenceStorage;

// One quote of the book in the three languages (missing texts are empty).
struct Quote {
    QString uz;
    QString ru;
    QString en;

    // "ru" and "en" take their own text; anything else the Uzbek one.
    QString in(const QString& languageCode) const;
    bool operator==(const Quote&) const = default;
};

// The quote book: a JSON array of objects with "uz", "ru" and "en" (other
// keys ignored); elements that are not objects are skipped. Throws when the
// text is not JSON or not an array.
QList<Quote> parseQuotes(const QByteArray& text);

/**
 * The shuffled cycle through the quote book, kept across starts in
 * "pref_quote_seed", "pref_quote_cursor" and "pref_quote_length": each start
 * shows the next quote of the order, and no quote comes back before all the
 * others were shown. A damaged or out-of-range setting starts a new cycle
 * (a negative cursor too, so nothing is ever read outside the order).
 */
class QuoteOrder {
public:
    using SeedSource = std::function<int()>;  // uniform in 0..2147483647

    QuoteOrder(std::shared_ptr<PreferenceStorage> storage, SeedSource seeds = {});

    // The index to show next, or none when there are no quotes.
    QFuture<std::optional<int>> next(int count);
    // The cycle's order: 0..n-1 shuffled from the end by Fisher–Yates with a
    // generator seeded with `seed`; the same inputs give the same order.
    static QList<int> permutation(int n, int seed);

private:
    std::shared_ptr<PreferenceStorage> m_storage;
    SeedSource m_seeds;
    std::unique_ptr<QObject> m_context;
};

struct OpeningQuote {
    Quote quote;
    int index = 0;
};

// Picks the opening quote from the book's text: none when the text cannot be
// parsed or holds no quotes; a failing store fails the future.
QFuture<std::optional<OpeningQuote>> pickOpeningQuote(const QByteArray& bookText, QuoteOrder& order);

// The quote of this start, computed once per process on first read.
extern const FutureProvider<std::optional<OpeningQuote>> openingQuoteProvider;
// Always yes.
extern const Provider<bool> quoteSplashEnabledProvider;
// Whether the card has been shown in this run (it shows at most once).
struct QuoteShownFlag {
    bool shown = false;
};
extern const Provider<QuoteShownFlag> quoteShownProvider;

// The look of a card, by quote index modulo 8.
struct QuoteStyle {
    QColor from;
    QColor to;
    QString family;  // empty: the theme's
    int weight;
    bool italic;
    qreal letterSpacing;
};
enum class QuoteEntrance { fadeUp, zoom, wordByWord, typewriter, swing };

const QuoteStyle& quoteStyleFor(int index);
// The entrance at (index / 8) modulo 5.
QuoteEntrance quoteEntranceFor(int index);
// 27 for texts of at most 90 UTF-16 units, else 22.
int quoteFontSize(const QString& text);

}  // namespace borvik
