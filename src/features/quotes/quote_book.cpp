/*
 * Chooses the quote for a start and its look. The provider reads the book from the assets
 * directory, pickOpeningQuote parses it, and QuoteOrder turns the number of quotes into an index
 * by reading seed, cursor and length from the preference store, one after the other. The order
 * itself is not stored: it is rebuilt from the seed, and the stored cursor tells how far the cycle
 * has come. The index then also selects the style, the entrance and so the whole appearance of the
 * card. A book that cannot be read or parsed gives no quote, while a failing store fails the
 * future.
 */
#include "features/quotes/quote_book.h"

#include "core/utils/async_step.h"
#include "features/root/preference_storage.h"
#include "features/root/root_providers.h"
#include "platform/engine_context.h"

#include <QFile>
#include <QPromise>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <random>

namespace borvik {

namespace {

// Seed and length are written when a cycle starts, the cursor on each pick. The length is kept to
// notice that the book has changed size, since the same seed then gives another order.
const QString kSeed = QStringLiteral("pref_quote_seed");
const QString kCursor = QStringLiteral("pref_quote_cursor");
const QString kLength = QStringLiteral("pref_quote_length");

// An absent setting and a malformed one give the same empty answer, so the caller handles both as
// a damaged cycle: " 12 " reads as 12, "12a" as none.
std::optional<int> parseInt(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    bool ok = false;
    const int value = text->trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A value that is neither a string nor null is shown as its JSON text, so a number 12 becomes "12"
// instead of throwing.
QString textOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return QString();
    if (found->is_string()) return QString::fromStdString(found->get<std::string>());
    return QString::fromStdString(found->dump());
}

}  // namespace

QString Quote::in(const QString& languageCode) const {
    if (languageCode == QLatin1String("ru")) return ru;
    if (languageCode == QLatin1String("en")) return en;
    return uz;
}

QList<Quote> parseQuotes(const QByteArray& text) {
    const nlohmann::json book = nlohmann::json::parse(text.constData(), text.constData() + text.size());
    if (!book.is_array()) throw std::runtime_error("the quote book is not a JSON array");
    QList<Quote> quotes;
    for (const auto& element : book) {
        // A skipped element takes no index: the length of the cycle is the size of this list, not
        // of the JSON array.
        if (!element.is_object()) continue;
        quotes.append({textOf(element, "uz"), textOf(element, "ru"), textOf(element, "en")});
    }
    return quotes;
}

QuoteOrder::QuoteOrder(std::shared_ptr<PreferenceStorage> storage, SeedSource seeds)
    : m_storage(std::move(storage)), m_seeds(std::move(seeds)), m_context(std::make_unique<QObject>()) {
    if (!m_seeds) {
        // The upper bound of bounded() is exclusive, so this draws 0..2147483647 and the cast to
        // int cannot overflow.
        m_seeds = [] { return int(QRandomGenerator::global()->bounded(quint32(2147483647u) + 1u)); };
    }
}

// The stored cursor is meaningful only while this gives the same order for the same seed, so a
// change to the draws would reshuffle cycles already under way. For n of 0 or less the list is
// empty and the loop does not run.
QList<int> QuoteOrder::permutation(int n, int seed) {
    QList<int> order(qMax(n, 0));
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seed));
    for (int k = n; k >= 2; --k) {
        // Drawn by hand, not with std::uniform_int_distribution, whose
        // results differ between standard libraries.
        const quint32 range = quint32(k);
        // Draws above the limit are thrown away so that each remainder is equally likely. For
        // range 10 the generator's maximum 4294967295 leaves 5, the limit is 4294967289, and the
        // 4294967290 accepted values divide evenly by 10.
        const quint32 limit = generator.max() - (generator.max() % range) - 1;
        quint32 draw = generator();
        while (draw > limit) draw = generator();
        // Position k - 1 gets an element from 0..k-1, itself included, and is not touched again as
        // k falls.
        const int p = int(draw % range);
        std::swap(order[k - 1], order[p]);
    }
    return order;
}

// Reads the three settings in nested steps, then decides whether the cycle goes on. The future
// finishes after the writes, so a caller that gets an index knows the cursor has moved on.
QFuture<std::optional<int>> QuoteOrder::next(int count) {
    if (count <= 0) return QtFuture::makeReadyFuture(std::optional<int>());
    auto storage = m_storage;
    auto seeds = m_seeds;
    auto promise = std::make_shared<QPromise<std::optional<int>>>();
    promise->start();
    auto fail = [promise](std::exception_ptr error) {
        promise->setException(error);
        promise->finish();
    };
    // Every step runs on the thread of the order's context (the UI thread),
    // whichever thread the store answers on.
    QObject* ctx = m_context.get();
    thenOn(storage->read(kSeed), ctx, [=](QFuture<std::optional<QString>> seedRead) {
        // Each step needs its own try: the callback runs after the enclosing block has been left,
        // and an exception not caught here would leave the promise unfinished.
        try {
            const auto seed = parseInt(seedRead.result());
            thenOn(storage->read(kCursor), ctx, [=](QFuture<std::optional<QString>> cursorRead) {
                try {
                    const int cursor = parseInt(cursorRead.result()).value_or(0);
                    thenOn(storage->read(kLength), ctx, [=](QFuture<std::optional<QString>> lengthRead) {
                        try {
                            const auto length = parseInt(lengthRead.result());
                            int useSeed = seed.value_or(0);
                            int useCursor = cursor;
                            QList<QFuture<void>> writes;
                            // A cursor equal to count means the cycle is used up. With 3 quotes,
                            // cursors 0, 1 and 2 are served; the stored 3 then brings a new seed
                            // and starts again at 0. A missing length compares unequal to count
                            // and does the same.
                            const bool keep = seed && length == count && cursor >= 0 && cursor < count;
                            if (!keep) {
                                useSeed = seeds();
                                useCursor = 0;
                                writes << storage->write(kSeed, QString::number(useSeed));
                                writes << storage->write(kLength, QString::number(count));
                            }
                            const int index = permutation(count, useSeed).at(useCursor);
                            writes << storage->write(kCursor, QString::number(useCursor + 1));
                            thenOn(whenAllOn(writes, ctx), ctx, [promise, index, fail](QList<QFuture<void>> done) {
                                try {
                                    // Rethrows the exception of a failed write, which then fails
                                    // the whole pick.
                                    for (auto& w : done) w.waitForFinished();
                                    promise->addResult(std::optional<int>(index));
                                    promise->finish();
                                } catch (...) {
                                    fail(std::current_exception());
                                }
                            });
                        } catch (...) {
                            fail(std::current_exception());
                        }
                    });
                } catch (...) {
                    fail(std::current_exception());
                }
            });
        } catch (...) {
            fail(std::current_exception());
        }
    });
    return promise->future();
}

// The order must outlive the returned future's work, because its steps run on the context object
// it owns.
QFuture<std::optional<OpeningQuote>> pickOpeningQuote(const QByteArray& bookText, QuoteOrder& order) {
    QList<Quote> quotes;
    try {
        quotes = parseQuotes(bookText);
    } catch (...) {
        return QtFuture::makeReadyFuture(std::optional<OpeningQuote>());
    }
    return andThen(order.next(int(quotes.size())), [quotes](std::optional<int> index) -> std::optional<OpeningQuote> {
        if (!index) return std::nullopt;
        return OpeningQuote{quotes.at(*index), *index};
    });
}

// An unreadable file leaves the text empty, which fails to parse and so ends as no quote.
const FutureProvider<std::optional<OpeningQuote>> openingQuoteProvider("openingQuote", [](Ref& ref) {
    QByteArray text;
    try {
        QFile file(ref.read(engineContextProvider)->paths().assetsDir + QStringLiteral("/quotes/quotes.json"));
        if (file.open(QIODevice::ReadOnly)) text = file.readAll();
    } catch (...) {
        text.clear();  // no asset, no quote
    }
    auto order = std::make_shared<QuoteOrder>(ref.read(preferenceStorageProvider));
    // The last step passes the quote on unchanged; it is there to hold the order, and with it the
    // context of the pending steps, until the pick is done.
    return andThen(pickOpeningQuote(text, *order), [order](std::optional<OpeningQuote> quote) { return quote; });
});

const Provider<bool> quoteSplashEnabledProvider("quoteSplashEnabled",
                                               [](Ref&) { return std::make_shared<bool>(true); });

const Provider<QuoteShownFlag> quoteShownProvider("quoteShown",
                                                 [](Ref&) { return std::make_shared<QuoteShownFlag>(); });

// The second addition and modulo bring negative indexes into range: -1 gives 7, and 8 gives 0
// again. The reference stays valid for the life of the program.
const QuoteStyle& quoteStyleFor(int index) {
    static const QuoteStyle styles[] = {
        {QColor(0xFF4F46E5u), QColor(0xFF7C3AEDu), QString(), 700, false, 0.0},
        {QColor(0xFF0EA5E9u), QColor(0xFF14B8A6u), QStringLiteral("serif"), 600, true, 0.2},
        {QColor(0xFFF97316u), QColor(0xFFEC4899u), QString(), 800, false, -0.3},
        {QColor(0xFF059669u), QColor(0xFF84CC16u), QStringLiteral("serif"), 500, false, 0.4},
        {QColor(0xFF1E293Bu), QColor(0xFF475569u), QStringLiteral("monospace"), 600, false, 0.0},
        {QColor(0xFFDB2777u), QColor(0xFF9333EAu), QString(), 600, true, 0.1},
        {QColor(0xFFF59E0Bu), QColor(0xFFEF4444u), QStringLiteral("serif"), 700, false, 0.0},
        {QColor(0xFF2563EBu), QColor(0xFF06B6D4u), QString(), 500, false, 0.6},
    };
    return styles[((index % 8) + 8) % 8];
}

// The entrance changes every 8 quotes, once the styles have gone round, so style and entrance
// repeat together after 40. Index 17 gives 17 / 8 = 2, the word by word entrance.
QuoteEntrance quoteEntranceFor(int index) {
    static const QuoteEntrance entrances[] = {QuoteEntrance::fadeUp, QuoteEntrance::zoom, QuoteEntrance::wordByWord,
                                              QuoteEntrance::typewriter, QuoteEntrance::swing};
    return entrances[((index / 8) % 5 + 5) % 5];
}

int quoteFontSize(const QString& text) { return text.size() <= 90 ? 27 : 22; }

}  // namespace borvik
