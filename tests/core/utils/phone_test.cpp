#include <gtest/gtest.h>

#include "core/utils/phone.h"
#include "support/test_names.h"

using namespace borvik;

namespace {

struct NormalizeCase {
    QString input;
    QString expected;
};

class NormalizePhone : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizePhone, givesTheStoredForm) {
    EXPECT_EQ(normalizePhone(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, NormalizePhone,
    ::testing::Values(NormalizeCase{QStringLiteral("90-123-45-67"), QStringLiteral("+998901234567")},
                      NormalizeCase{QStringLiteral("+998 90 123 45 67"), QStringLiteral("+998901234567")},
                      NormalizeCase{QStringLiteral("+7 912 345 67 89"), QStringLiteral("+79123456789")},
                      NormalizeCase{QStringLiteral("12345"), QStringLiteral("+12345")},
                      NormalizeCase{QString(), QStringLiteral("+")},
                      NormalizeCase{QString::fromUtf8("٩٠ 1"), QStringLiteral("+1")}),
    borvik::testing::rowNamedBy([](const NormalizeCase& c) { return c.input; }));

struct PhoneFormatCase {
    QString typed;
    QString expected;
};

class PhoneFormatter : public ::testing::TestWithParam<PhoneFormatCase> {};

TEST_P(PhoneFormatter, shapesTheFieldAndPutsTheCaretAtTheEnd) {
    const auto v = UzPhoneInputFormatter::format(GetParam().typed);
    EXPECT_EQ(v.text, GetParam().expected);
    EXPECT_EQ(v.cursor, GetParam().expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhoneFormatter,
    ::testing::Values(PhoneFormatCase{QStringLiteral("9"), QStringLiteral("+998 9")},
                      PhoneFormatCase{QStringLiteral("90"), QStringLiteral("+998 90")},
                      PhoneFormatCase{QStringLiteral("901"), QStringLiteral("+998 90 1")},
                      PhoneFormatCase{QStringLiteral("901234"), QStringLiteral("+998 90 123 4")},
                      PhoneFormatCase{QStringLiteral("9012345"), QStringLiteral("+998 90 123 45")},
                      PhoneFormatCase{QStringLiteral("90123456"), QStringLiteral("+998 90 123 45 6")},
                      PhoneFormatCase{QStringLiteral("+998 90 123 45 67 89"),
                                 QStringLiteral("+998 90 123 45 67")},
                      PhoneFormatCase{QStringLiteral("+998 "), QString()},
                      PhoneFormatCase{QStringLiteral("+99"), QStringLiteral("+99")},
                      PhoneFormatCase{QStringLiteral("+998"), QStringLiteral("+998")},
                      PhoneFormatCase{QStringLiteral("+9989"), QStringLiteral("+998 9")},
                      PhoneFormatCase{QStringLiteral("+"), QStringLiteral("+")},
                      PhoneFormatCase{QStringLiteral("+7"), QStringLiteral("+998 7")},
                      PhoneFormatCase{QStringLiteral("abc"), QString()}),
    borvik::testing::rowNamedBy([](const PhoneFormatCase& c) { return c.typed; }));

// A field shaped after every key, as the forms do it.
QString typeKeyByKey(const QString& keys) {
    QString field;
    for (const QChar key : keys) field = UzPhoneInputFormatter::format(field + key).text;
    return field;
}

TEST(PhoneFormatterTyping, keepsTheNumberTypedWithOrWithoutItsCountryCode) {
    EXPECT_EQ(typeKeyByKey(QStringLiteral("+998901234567")), QStringLiteral("+998 90 123 45 67"));
    EXPECT_EQ(typeKeyByKey(QStringLiteral("901234567")), QStringLiteral("+998 90 123 45 67"));
    EXPECT_EQ(typeKeyByKey(QStringLiteral("+998991234567")), QStringLiteral("+998 99 123 45 67"));
    EXPECT_EQ(typeKeyByKey(QStringLiteral("991234567")), QStringLiteral("+998 99 123 45 67"));
}

}  // namespace

namespace {

struct DisplayCase {
    QString stored;
    QString shown;
};

class DisplayPhone : public ::testing::TestWithParam<DisplayCase> {};

// Every screen shows a phone the way the form groups it as it is typed.
TEST_P(DisplayPhone, groupsAnUzbekNumberAsTheFormDoesAndLeavesOthers) {
    EXPECT_EQ(displayPhone(GetParam().stored), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DisplayPhone,
    ::testing::Values(DisplayCase{QStringLiteral("+998935551234"), QStringLiteral("+998 93 555 12 34")},
                      DisplayCase{QStringLiteral("+998 93 555 12 34"), QStringLiteral("+998 93 555 12 34")},
                      DisplayCase{QStringLiteral("998901112233"), QStringLiteral("+998 90 111 22 33")},
                      DisplayCase{QStringLiteral("+79123456789"), QStringLiteral("+79123456789")},
                      DisplayCase{QStringLiteral("+9989012345"), QStringLiteral("+9989012345")},
                      DisplayCase{QStringLiteral("+99890123456789"), QStringLiteral("+99890123456789")},
                      DisplayCase{QString(), QString()}),
    borvik::testing::rowNamedBy([](const DisplayCase& c) { return c.stored; }));

}  // namespace
