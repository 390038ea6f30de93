/*
 * Tests a list that grows by widening its query instead of appending pages. The fixture starts the
 * controller with a factory that records the feeds it hands over, and the test then plays the
 * database by calling deliver() or fail() on them. Through those records it can see which window
 * was asked for and whether the controller has already destroyed a feed. A last test covers
 * ProviderFamily, which keeps one provider per key.
 */
#include "core/state/paged_list_controller.h"
#include "core/state/provider_family.h"

#include <QPointer>
#include <QStringList>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace borvik {
namespace {

// A page of names; its key is the last name.
struct NamePage {
    QStringList rows;
    bool more = false;
    // An empty page has no key, and without one loadMore() cannot describe a larger window even
    // when more is true.
    std::optional<QString> lastKey() const {
        return rows.isEmpty() ? std::nullopt : std::optional<QString>(rows.last());
    }
};

struct NameWindow {
    std::optional<QString> through = std::nullopt;
};

// A live query the test answers by hand.
class NameFeed : public QObject {
    Q_OBJECT
public:
    explicit NameFeed(NameWindow window) : window(std::move(window)) {}
    const NamePage& value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }

    // The value is stored before the signal goes out, because a slot reads it back through value()
    // while the signal is being delivered.
    void deliver(NamePage page) {
        m_value = std::move(page);
        Q_EMIT updated();
    }
    // Leaves m_value as it was, so the feed still holds its last good page.
    void fail(const char* why) {
        m_error = std::make_exception_ptr(std::runtime_error(why));
        Q_EMIT failed();
    }

    const NameWindow window;

Q_SIGNALS:
    void updated();
    void failed();

private:
    NamePage m_value;
    std::exception_ptr m_error;
};

using NameListController = PagedListController<NamePage, NameWindow, NameFeed>;

class PagedListControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        controller.start([this](const NameWindow& window) {
            auto feed = std::make_unique<NameFeed>(window);
            // The controller takes ownership of the feed, so only a QPointer is kept. It turns
            // null when the feed is destroyed, which is how the tests see that a query has ended.
            opened.emplace_back(feed.get());
            return feed;
        });
    }
    // Needs a value in the state, so call it only after a first deliver().
    QStringList shown() const { return controller.state().value()->rows; }

    NameListController controller;
    std::vector<QPointer<NameFeed>> opened;
};

TEST_F(PagedListControllerTest, theLargerWindowTakesOverOnlyWithItsFirstResult) {
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0]->window.through.has_value()) << "the first page";
    opened[0]->deliver({{"a", "b"}, true});
    EXPECT_EQ(shown(), (QStringList{"a", "b"}));

    controller.loadMore();
    ASSERT_EQ(opened.size(), 2u);
    // The new window reaches through b, the last row shown, and so covers the old rows as well as
    // new ones.
    EXPECT_EQ(opened[1]->window.through, QStringLiteral("b"));
    EXPECT_TRUE(controller.isLoadingMore());
    controller.loadMore();
    EXPECT_EQ(opened.size(), 2u) << "no third window while the second is on its way";

    // A write meanwhile: the shown window still follows it.
    opened[0]->deliver({{"a", "a2", "b"}, true});
    EXPECT_EQ(shown(), (QStringList{"a", "a2", "b"}));

    // This result holds all rows from the start, not just c, so it can replace the smaller
    // window's rows outright.
    opened[1]->deliver({{"a", "a2", "b", "c"}, false});
    EXPECT_EQ(shown(), (QStringList{"a", "a2", "b", "c"}));
    EXPECT_FALSE(controller.isLoadingMore());
    EXPECT_TRUE(opened[0].isNull()) << "the smaller window's query stops";
    controller.loadMore();
    EXPECT_EQ(opened.size(), 2u) << "the page says there is no more";
}

TEST_F(PagedListControllerTest, asksForNoMoreBeforeTheFirstPageOrAfterTheLast) {
    controller.loadMore();
    EXPECT_EQ(opened.size(), 1u) << "no value yet";
    // Claims there is more although it has no rows, so only the missing key can stop the next
    // call.
    opened[0]->deliver({{}, true});
    controller.loadMore();
    EXPECT_EQ(opened.size(), 1u) << "an empty page has no key to go on from";
}

TEST_F(PagedListControllerTest, aFailureKeepsTheShownRowsUntilTheNextResult) {
    opened[0]->deliver({{"a"}, false});
    opened[0]->fail("disk gone");
    ASSERT_TRUE(controller.state().hasError());
    EXPECT_EQ(shown(), QStringList{"a"});
    // The same feed goes on after its failure; a good result clears the error without a restart.
    opened[0]->deliver({{"a", "b"}, false});
    EXPECT_FALSE(controller.state().hasError());
    EXPECT_EQ(shown(), (QStringList{"a", "b"}));
}

TEST_F(PagedListControllerTest, stopEndsBothQueriesAndKeepsTheValue) {
    opened[0]->deliver({{"a"}, true});
    controller.loadMore();
    // Stopped while the second window is still waiting, so there are two feeds to destroy.
    controller.stop();
    EXPECT_TRUE(opened[0].isNull());
    EXPECT_TRUE(opened[1].isNull());
    EXPECT_EQ(shown(), QStringList{"a"});
    controller.loadMore();
    EXPECT_EQ(opened.size(), 2u) << "a stopped list opens nothing";
}

TEST(ProviderFamilyTest, oneHolderPerKeyBuiltFromItsKey) {
    std::vector<int> builtFor;
    const ProviderFamily<int, int> squares("squares", [&](Ref&, const int& key) {
        builtFor.push_back(key);
        return std::make_shared<int>(key * key);
    });
    // Equal keys give the very same provider object, not just an equal one.
    EXPECT_EQ(&squares(3), &squares(3));
    EXPECT_NE(&squares(3), &squares(4));
    ProviderContainer container;
    EXPECT_EQ(*container.read(squares(3)), 9);
    EXPECT_EQ(*container.read(squares(4)), 16);
    EXPECT_EQ(*container.read(squares(3)), 9);
    // The second read of key 3 found the value made by the first, so it left no entry.
    EXPECT_EQ(builtFor, (std::vector<int>{3, 4})) << "each member is built once in a container";
}

}  // namespace
}  // namespace borvik

#include "paged_list_controller_test.moc"
