/*
 * Follows a quote from the JSON book to the card that covers the window at the start. Parsing and
 * the index-based look are plain functions and are checked with fixed values. The order of quotes
 * is kept in preferences as a seed, a cursor and a length; those tests use a fake storage and a
 * counting seed source, so each new cycle can be seen. The gate tests replace the opening quote
 * with a ready value and watch the card appear, go away and stay away for the rest of the run.
 */
#include "core/state/state_test_support.h"
#include "features/quotes/presentation/quote_card.h"
#include "features/quotes/quote_book.h"
#include "features/root/fake_preference_storage.h"
#include "features/root/preference_storage.h"
#include "l10n/app_l10n.h"
#include "shared/widget_test_support.h"

#include <QFile>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace borvik {
namespace {

using testing::FakePreferenceStorage;

TEST(QuoteBook, parsesObjectsAndSkipsTheRest) {
    // Entries that are not objects (7 and "text") are left out, which leaves two of four. Inside
    // an object a null or absent language becomes an empty string, a number becomes its text, and
    // unknown keys such as "tag" are ignored.
    const auto quotes = parseQuotes(R"([{"uz":"a","ru":"б","en":"c","tag":"x"}, 7, {"ru":null,"en":12}, "text"])");
    ASSERT_EQ(quotes.size(), 2);
    EXPECT_EQ(quotes[0], (Quote{QStringLiteral("a"), QStringLiteral("б"), QStringLiteral("c")}));
    EXPECT_EQ(quotes[1], (Quote{QString(), QString(), QStringLiteral("12")}));
    // A single bad entry is forgiven, but input that is not a JSON array as a whole throws.
    for (const char* bad : {"{\"uz\":\"a\"}", "not json", ""}) {
        EXPECT_ANY_THROW(parseQuotes(QByteArray(bad))) << bad;
    }
    EXPECT_EQ(quotes[0].in(QStringLiteral("ru")), QStringLiteral("б"));
    EXPECT_EQ(quotes[0].in(QStringLiteral("en")), QStringLiteral("c"));
    // A language the book does not have falls back to the Uzbek text.
    EXPECT_EQ(quotes[0].in(QStringLiteral("de")), QStringLiteral("a"));
}

TEST(QuoteBook, theShippedBookHasEveryQuoteInAllThreeLanguages) {
    QFile file(QStringLiteral(BORVIK_SOURCE_DIR "/assets/quotes/quotes.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto quotes = parseQuotes(file.readAll());
    EXPECT_GE(quotes.size(), 8);
    for (const Quote& q : quotes) {
        EXPECT_FALSE(q.uz.isEmpty() || q.ru.isEmpty() || q.en.isEmpty()) << q.en.toStdString();
    }
}

TEST(QuoteBook, permutationIsAStableShuffleOfEveryIndex) {
    // If the sorted order is 0, 1, ... n - 1, each index occurs exactly once. The sizes 0 and 1
    // are there because a shuffle has nothing to swap in them.
    for (int n : {0, 1, 2, 7, 24}) {
        const QList<int> order = QuoteOrder::permutation(n, 12345);
        QList<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < n; ++i) EXPECT_EQ(sorted[i], i) << n;
        // The settings keep the seed and not the order itself, so the same seed must rebuild the
        // same order at the next start.
        EXPECT_EQ(order, QuoteOrder::permutation(n, 12345)) << n;
    }
    // Compared at 24 because short orders coincide easily: with two quotes there are only two
    // orders to choose from.
    EXPECT_NE(QuoteOrder::permutation(24, 1), QuoteOrder::permutation(24, 2));
}

TEST(QuoteBook, styleEntranceAndSizeFollowTheIndexAndLength) {
    struct Case {
        int index;
        QColor from;
        QuoteEntrance entrance;
    };
    // Indexes 9 and 41 share a colour but not an entrance, so the two are not chosen by one common
    // rule.
    const Case cases[] = {{0, QColor(0xFF4F46E5u), QuoteEntrance::fadeUp},
                          {9, QColor(0xFF0EA5E9u), QuoteEntrance::zoom},
                          {41, QColor(0xFF0EA5E9u), QuoteEntrance::fadeUp},
                          {31, QColor(0xFF2563EBu), QuoteEntrance::typewriter}};
    for (const Case& c : cases) {
        EXPECT_EQ(quoteStyleFor(c.index).from, c.from) << c.index;
        EXPECT_EQ(quoteEntranceFor(c.index), c.entrance) << c.index;
    }
    // 90 characters is the last length that gets the large size; the 91st drops it to 22.
    EXPECT_EQ(quoteFontSize(QString(90, QLatin1Char('a'))), 27);
    EXPECT_EQ(quoteFontSize(QString(91, QLatin1Char('a'))), 22);
    EXPECT_EQ(QuoteCard::typewriterCount(10, 0.25), 3);  // 2.5 rounds up
    EXPECT_EQ(QuoteCard::typewriterCount(10, 0.0), 0);
    EXPECT_EQ(QuoteCard::typewriterCount(10, 1.0), 10);
}

class QuoteOrderTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePreferenceStorage> prefs = std::make_shared<FakePreferenceStorage>();
    int nextSeed = 100;
    // Declared after the storage and the counter because it uses both. Each seed drawn raises
    // nextSeed by one, which lets a test tell whether a new cycle began.
    QuoteOrder order{prefs, [this] { return nextSeed++; }};

    std::optional<int> next(int count) {
        auto f = order.next(count);
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. result()
        // rethrows if the future failed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 2000));
        return f.result();
    }
    QString pref(const char* key) { return prefs->values.value(QString::fromLatin1(key)); }
};

TEST_F(QuoteOrderTest, eachStartShowsTheNextQuoteAndACycleShowsEveryQuoteOnce) {
    // An empty book gives no index and must leave the settings untouched.
    EXPECT_EQ(next(0), std::nullopt);
    EXPECT_TRUE(prefs->writes.empty());
    QSet<int> seen;
    for (int start = 0; start < 5; ++start) {
        const auto index = next(5);
        ASSERT_TRUE(index.has_value());
        // The first seed drawn is 100, and the start-th call takes the entry at that place in its
        // order. The cursor saved afterwards is the place of the next quote, hence start + 1.
        EXPECT_EQ(*index, QuoteOrder::permutation(5, 100).at(start));
        seen.insert(*index);
        EXPECT_EQ(pref("pref_quote_cursor"), QString::number(start + 1));
    }
    EXPECT_EQ(seen.size(), 5);
    EXPECT_EQ(pref("pref_quote_seed"), QStringLiteral("100"));
    EXPECT_EQ(pref("pref_quote_length"), QStringLiteral("5"));
    // The cursor is now 5, equal to the length, so the sixth call draws seed 101, takes the first
    // entry of the new order and saves 1.
    next(5);
    EXPECT_EQ(pref("pref_quote_seed"), QStringLiteral("101")) << "start n + 1 begins a new cycle";
    EXPECT_EQ(pref("pref_quote_cursor"), QStringLiteral("1"));
}

// Damaged or out-of-range settings start a new cycle, never an index outside the order.
TEST_F(QuoteOrderTest, damagedSettingsStartANewCycle) {
    struct Case {
        const char* what;
        const char* seed;
        const char* cursor;
        const char* length;
        bool newCycle;
    };
    // The book always has 4 quotes here, so a stored length of 3 no longer fits and cursor 9 lies
    // outside. An unreadable cursor is milder than a negative one: seed and length still hold, so
    // the cycle is kept and no seed is drawn.
    const Case cases[] = {
        {"kept cycle", "7", "2", "4", false},
        {"book grew", "7", "2", "3", true},
        {"bad seed", "x", "2", "4", true},
        {"bad length", "7", "2", "", true},
        {"negative cursor", "7", "-3", "4", true},
        {"cursor past the end", "7", "9", "4", true},
        {"bad cursor restarts", "7", "zz", "4", false},
    };
    for (const Case& c : cases) {
        prefs->values = {{QStringLiteral("pref_quote_seed"), QString::fromLatin1(c.seed)},
                         {QStringLiteral("pref_quote_cursor"), QString::fromLatin1(c.cursor)},
                         {QStringLiteral("pref_quote_length"), QString::fromLatin1(c.length)}};
        const int seedBefore = nextSeed;
        const auto index = next(4);
        ASSERT_TRUE(index.has_value()) << c.what;
        EXPECT_GE(*index, 0) << c.what;
        EXPECT_LT(*index, 4) << c.what;
        EXPECT_EQ(nextSeed != seedBefore, c.newCycle) << c.what;
    }
}

TEST_F(QuoteOrderTest, aFailingStoreGivesNoQuote) {
    // The error of a failed read travels through the future and is thrown by result(). The call
    // below has an empty book on the same storage and ends with no quote instead of an exception.
    prefs->failReads = true;
    auto f = order.next(3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.isFinished(); }, 2000));
    EXPECT_ANY_THROW(f.result());
    auto none = pickOpeningQuote("[]", order);
    ASSERT_TRUE(QTest::qWaitFor([&] { return none.isFinished(); }, 2000));
    EXPECT_EQ(none.result(), std::nullopt);
}

class QuoteGateTest : public ::testing::Test {
protected:
    std::optional<OpeningQuote> quote =
        OpeningQuote{{QStringLiteral("Sabr"), QStringLiteral("Терпение"), QStringLiteral("Patience")}, 9};
    // The container stands before the window, so the window and the gates inside it are destroyed
    // first.
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<QWidget> window;

    QWidget* page = nullptr;

    // Can be called more than once on one container, which is how a rebuilt root is imitated. The
    // window owns the gates, and page points to the page of the newest one.
    QuoteSplashGate* makeGate() {
        page = new QWidget;
        auto* gate = new QuoteSplashGate(*container, page, window.get());
        gate->resize(800, 600);
        gate->show();
        testing::drainEvents();
        return gate;
    }
    void start() {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
            overrideWith(openingQuoteProvider, [this](Ref& ref) {
                // Reads the fixture's quote when the provider is first used, so a test may change
                // it before start(). The future is already finished, so no book or storage takes
                // part.
                auto controller = std::make_shared<AsyncController<std::optional<OpeningQuote>>>();
                controller->load(ref, QtFuture::makeReadyFuture(quote));
                return controller;
            })});
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
    }
};

TEST_F(QuoteGateTest, theCardShowsOncePerRunAndATapHidesIt) {
    AppL10n::setActive(L10nKind::ru);
    start();
    QuoteSplashGate* gate = makeGate();
    ASSERT_TRUE(testing::waitUntil([&] { return gate->card() != nullptr; }));
    EXPECT_EQ(gate->card()->shownText(), QStringLiteral("Терпение"));
    EXPECT_EQ(gate->card()->index(), 9);
    QTest::mouseClick(gate->card(), Qt::LeftButton);
    // The card counts as hidden at once, but the widget itself is gone only after the pending
    // events have run.
    EXPECT_FALSE(gate->isCardVisible());
    testing::drainEvents();
    EXPECT_EQ(gate->card(), nullptr);
    QuoteSplashGate* again = makeGate();  // the root rebuilt
    // The new gate shares just the container with the old one, so the fact that the card was seen
    // is kept there and not in the widget.
    EXPECT_FALSE(again->isCardVisible());
    // The active language is shared by the whole process, so it must not stay Russian for the
    // tests that follow.
    AppL10n::setActive(L10nKind::uz);
}

TEST_F(QuoteGateTest, withoutAQuoteNothingCoversTheProgram) {
    quote = std::nullopt;
    start();
    QuoteSplashGate* gate = makeGate();
    // True even without a card: it tells that the layer has not been dismissed yet, not that a
    // quote can be seen.
    EXPECT_TRUE(gate->isCardVisible());
    EXPECT_EQ(gate->card(), nullptr);
    EXPECT_EQ(gate->childAt(100, 100), page) << "the empty layer lets input through";
    gate->hideCard();
    EXPECT_FALSE(gate->isCardVisible());
}

}  // namespace
}  // namespace borvik
