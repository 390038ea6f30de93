/*
 * Checks 64-bit addition and subtraction at the ends of the range, in three forms: one that
 * returns no value on overflow, one that clamps to the nearest end, and a running sum that clamps
 * only when read.
 */
#include <gtest/gtest.h>

#include "core/utils/checked_math.h"

#include <initializer_list>
#include <limits>
#include <optional>

using namespace borvik;

namespace {

constexpr qint64 kTop = std::numeric_limits<qint64>::max();
constexpr qint64 kBottom = std::numeric_limits<qint64>::min();

TEST(CheckedMath, addsAndSubtractsOrSaysItDoesNotFit) {
    const struct {
        const char* name;
        qint64 a, b;
        std::optional<qint64> sum, difference;
        qint64 clampedSum, clampedDifference;
    } cases[] = {
        {"small", 5, 3, 8, 2, 8, 2},
        {"toTheTopExactly", kTop - 1, 1, kTop, kTop - 2, kTop, kTop - 2},
        {"pastTheTop", kTop, 1, std::nullopt, kTop - 1, kTop, kTop - 1},
        {"pastTheBottom", kBottom, -1, std::nullopt, kBottom + 1, kBottom, kBottom + 1},
        {"subtractingTheBottom", 0, kBottom, kBottom, std::nullopt, kBottom, kTop},
        {"bottomMinusOne", kBottom, 1, kBottom + 1, std::nullopt, kBottom + 1, kBottom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkedAdd(c.a, c.b), c.sum);
        EXPECT_EQ(checkedSub(c.a, c.b), c.difference);
        EXPECT_EQ(saturatingAdd(c.a, c.b), c.clampedSum);
        EXPECT_EQ(saturatingSub(c.a, c.b), c.clampedDifference);
    }
}

// The running total must be able to pass the 64-bit range and come back: kTop + 10 - kTop reads
// 10, where clamping at each step would give 0. Likewise -1 - kBottom is exactly kTop and needs no
// clamping, while 0 - kBottom is one too many and clamps to the same value.
TEST(SaturatingSum, isExactWhileTheTotalFitsAndClampsOnlyAtTheEnd) {
    const struct {
        const char* name;
        std::initializer_list<qint64> added;
        std::initializer_list<qint64> subtracted;
        qint64 value;
    } cases[] = {
        {"nothing", {}, {}, 0},
        {"plainTerms", {100, -30, 7}, {2}, 75},
        {"overTheTopAndBack", {kTop, kTop, -kTop}, {}, kTop},
        {"overTheTopAndBackBySubtracting", {kTop, 10}, {kTop}, 10},
        {"overTheTopStays", {kTop, 1}, {}, kTop},
        {"underTheBottomStays", {kBottom, -1}, {}, kBottom},
        {"subtractingTheBottom", {-1}, {kBottom}, kTop},
        {"subtractingTheBottomFromZero", {}, {kBottom}, kTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaturatingSum sum;
        for (const qint64 term : c.added) sum.add(term);
        for (const qint64 term : c.subtracted) sum.subtract(term);
        EXPECT_EQ(sum.value(), c.value);
    }
}

}  // namespace
