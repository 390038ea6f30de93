#include "core/utils/money.h"

#include <gtest/gtest.h>

#include "core/utils/qt_print.h"
#include "support/test_names.h"

#include <limits>

using borvik::Money;

namespace {

class ShowTiyin {
public:
    explicit ShowTiyin(bool on) : m_old(Money::showTiyin()) { Money::setShowTiyin(on); }
    ~ShowTiyin() { Money::setShowTiyin(m_old); }

private:
    bool m_old;
};

struct FormatCase {
    qint64 amount;
    bool tiyin;
    const char* text;
};

class MoneyFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(MoneyFormat, writesGroupsAndTiyin) {
    const FormatCase c = GetParam();
    ShowTiyin flag(c.tiyin);
    EXPECT_EQ(Money::format(c.amount), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyFormat, ::testing::Values(
    FormatCase{0, false, "0"},
    FormatCase{0, true, "0,00"},
    FormatCase{100, false, "1"},
    FormatCase{150, false, "1,50"},
    FormatCase{150, true, "1,50"},
    FormatCase{-5, false, "-0,05"},
    FormatCase{125000000, false, "1 250 000"},
    FormatCase{125000000, true, "1 250 000,00"},
    FormatCase{123456789, false, "1 234 567,89"},
    FormatCase{-100000, false, "-1 000"},
    FormatCase{99900, false, "999"},
    FormatCase{std::numeric_limits<qint64>::max(), false, "92 233 720 368 547 758,07"},
    FormatCase{std::numeric_limits<qint64>::min(), false, "-92 233 720 368 547 758,08"}),
    borvik::testing::rowNamedBy([](const FormatCase& c) {
        return QString::number(c.amount) + (c.tiyin ? QStringLiteral(" with tiyin") : QString());
    }));

TEST(MoneyFormatWithSuffix, appendsSuffixAfterSpace) {
    ShowTiyin flag(false);
    EXPECT_EQ(Money::formatWithSuffix(150000, QStringLiteral("so'm")), QStringLiteral("1 500 so'm"));
}

struct ParseCase {
    const char* text;
    std::optional<qint64> amount;
};

class MoneyParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(MoneyParse, readsOrRefuses) {
    const ParseCase c = GetParam();
    EXPECT_EQ(Money::parse(QString::fromUtf8(c.text)), c.amount) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyParse, ::testing::Values(
    ParseCase{"1 250 000,5", 125000050},
    ParseCase{"1\u00a0250\u00a0000,5", 125000050},
    ParseCase{"12.34", 1234},
    ParseCase{"12,345", 1234},
    ParseCase{"5,", 500},
    ParseCase{"1,5", 150},
    ParseCase{"-3,5", -350},
    ParseCase{"-0,5", -50},
    ParseCase{"-3,05", -305},
    ParseCase{"+7", 700},
    ParseCase{"0", 0},
    ParseCase{"1.2.3", std::nullopt},
    ParseCase{"", std::nullopt},
    ParseCase{"   ", std::nullopt},
    ParseCase{"abc", std::nullopt},
    ParseCase{",5", std::nullopt},
    ParseCase{"-,5", std::nullopt},
    ParseCase{"-", std::nullopt},
    ParseCase{"1,5a", std::nullopt},
    ParseCase{"1,-5", std::nullopt},
    ParseCase{"1,+5", std::nullopt},
    ParseCase{"0x10", std::nullopt},
    ParseCase{"1e5", std::nullopt},
    // Arabic-Indic and full-width digits are digits to Unicode, not amounts here.
    ParseCase{"\u0661\u0662", std::nullopt},
    ParseCase{"12,\u0665", std::nullopt},
    ParseCase{"\uff11\uff12", std::nullopt},
    // The largest amounts that fit, and the first that do not.
    ParseCase{"92233720368547758,07", std::numeric_limits<qint64>::max()},
    ParseCase{"92233720368547758,08", std::nullopt},
    ParseCase{"-92233720368547758,08", std::numeric_limits<qint64>::min()},
    ParseCase{"-92233720368547758,09", std::nullopt},
    ParseCase{"92233720368547759", std::nullopt},
    ParseCase{"99999999999999999999999", std::nullopt}),
    borvik::testing::rowNamedBy([](const ParseCase& c) { return c.text; }));

TEST(MoneyParse, roundTripsFormattedText) {
    ShowTiyin flag(true);
    for (qint64 amount : {qint64(0), qint64(7), qint64(-123456789), qint64(100000000000)}) {
        EXPECT_EQ(Money::parse(Money::format(amount)), amount);
    }
}

struct ShortCase {
    qint64 amount;
    const char* text;
};

class MoneyShort : public ::testing::TestWithParam<ShortCase> {};

TEST_P(MoneyShort, compactsWithUzbekSuffixes) {
    const ShortCase c = GetParam();
    EXPECT_EQ(Money::shortText(c.amount, QStringLiteral("mln"), QStringLiteral("ming")), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Table, MoneyShort, ::testing::Values(
    ShortCase{99900, "999"},
    ShortCase{150000, "1,5 ming"},
    ShortCase{450000000, "4,5 mln"},
    ShortCase{125000000000, "1 250 mln"},
    ShortCase{25000000, "250 ming"},
    ShortCase{300000000, "3 mln"},
    ShortCase{25000000000, "250 mln"},
    ShortCase{-50, "-0"},
    ShortCase{-150000, "-1,5 ming"},
    ShortCase{std::numeric_limits<qint64>::min(), "-92 233 720 369 mln"}),
    borvik::testing::rowNamedBy([](const ShortCase& c) { return QString::number(c.amount); }));

}  // namespace
