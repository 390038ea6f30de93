#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace borvik::testing {

// A test name made from free text, in the characters gtest accepts (letters,
// digits, '_'): words are joined in camel case ("no app library" ->
// "noAppLibrary"), any other ASCII mark becomes '_', and any other character
// is spelled as its code ("u00A0"), so two rows that differ only in an
// invisible character still get two names. Empty text is "empty".
std::string testNameOf(const QString& text);
inline std::string testNameOf(std::string_view utf8) {
    return testNameOf(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
}
inline std::string testNameOf(const char* utf8) { return testNameOf(std::string_view(utf8 ? utf8 : "")); }
inline std::string testNameOf(const std::string& utf8) { return testNameOf(std::string_view(utf8)); }

// Names the rows of a table after their `name`, so ctest lists
// "Table/Validators.check/nullIsMissing" and one row can be rerun by name:
// @code
//   INSTANTIATE_TEST_SUITE_P(Table, Validators, ::testing::ValuesIn(kCases), borvik::testing::rowName);
// @endcode
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return testNameOf(info.param.name);
    }
};
inline constexpr RowName rowName{};

// Names the rows of a table by what `describe` makes of each (usually its input):
// @code
//   INSTANTIATE_TEST_SUITE_P(Table, MoneyParse, ::testing::ValuesIn(kCases),
//                            borvik::testing::rowNamedBy([](const ParseCase& c) { return c.text; }));
// @endcode
// gtest refuses two rows of one table with the same name when the suite starts.
template <class Describe>
auto rowNamedBy(Describe describe) {
    return [describe](const auto& info) { return testNameOf(describe(info.param)); };
}

}  // namespace borvik::testing
