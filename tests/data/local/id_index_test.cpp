#include "data/local/id_index.h"

#include <gtest/gtest.h>

#include <string>

namespace borvik {
namespace {

// Every id added is found with its own value, whatever the collisions and
// wrap-arounds of the table; ids that only share a prefix, differ in length,
// or were never added are not confused with one another.
TEST(IdIndex, findsEveryAddedIdAndNothingElse) {
    for (const int count : {0, 1, 2, 3, 100, 5000}) {
        SCOPED_TRACE(count);
        IdIndex<qint64> index;
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) ids.push_back("customer-" + std::to_string(i));
        if (count > 0) ids.push_back("");  // an empty id is an id too
        for (size_t i = 0; i < ids.size(); ++i) index.add(ids[i], qint64(i) * 7 - 3);
        index.seal();
        for (size_t i = 0; i < ids.size(); ++i) {
            const qint64* value = index.find(ids[i]);
            ASSERT_NE(value, nullptr) << ids[i];
            EXPECT_EQ(*value, qint64(i) * 7 - 3) << ids[i];
        }
        for (const std::string absent : {"customer-", "customer-1x", "Customer-1", "customer-99999", "x"}) {
            EXPECT_EQ(index.find(absent), nullptr) << absent;
        }
    }
}

}  // namespace
}  // namespace borvik
