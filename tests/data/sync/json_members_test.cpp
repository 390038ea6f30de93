#include "data/sync/json_members.h"

#include "data/sync/lost_edits.h"

#include <gtest/gtest.h>

namespace borvik {
namespace {

using json = nlohmann::json;

// The members read, as one parsed object: a key twice keeps its last value.
json asParsed(const JsonMembers& members) {
    json out = json::object();
    for (std::size_t i = 0; i < members.size(); ++i) {
        out[std::string(members.key(i))] = JsonMembers::parse(members.text(i));
    }
    return out;
}

// Every text reads as a whole parse reads it: the same members with the same
// values, or none when the whole parse finds no object. The texts the scan
// leaves to the whole parse are among them.
TEST(JsonMembers, readsWhatAWholeParseReads) {
    const char* const texts[] = {
        R"({})",
        R"(  { "a" : 1 , "b":"x" }  )",
        R"({"id":"11111111-2222-4333-8444-555555555555","amount":1234500,"rate":12.5,"deleted_at":null,)"
        R"("on":true,"off":false,"neg":-3,"zero":-0,"big":18446744073709551615,"bigger":99999999999999999999})",
        R"({"note":"Ёлка 🎄 «нон» o‘zbek","quote":"a\"b\\c\/d\n\t"})",
        R"({"nested":{"list":[1,[2,{"k":"v"}],{}],"empty":[]},"after":"x"})",
        R"({"schedule":[{"n":1,"due":"2026-01-01"},{"n":2,"due":"2026-02-01"}]})",
        R"({"esc\"key":1,"plain":2})",          // an escape in a key
        R"({"u":"\u00e9\ud83c\udf84","v":1})",  // \u escapes
        R"({"e":1e3,"f":2.5E-2})",              // exponents
        R"({"k":1,"k":2})",                     // a key twice
        R"({"n":1.000000000000000000000000000001})",
        // Not one object.
        "",
        "[]",
        R"("text")",
        R"({"a":1} x)",
        R"({"a":1,})",
        R"({"a":01})",
        R"({"a":tru})",
        R"({"a":"\x"})",
        R"({a:1})",
        "{\"a\":\"\x01\"}",          // a raw control character
        "{\"a\":\"\xC3\x28\"}",      // a broken UTF-8 sequence
        "{\"a\":\"\xED\xA0\x80\"}",  // a surrogate written as UTF-8
        R"({"a":"\ud800"})",         // a lone surrogate escape
        R"({"a":1e400})",
        R"({"a":[1,2})",
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    // Long strings are read eight characters at a time: what ends a run of
    // plain ones (a quote, an escape, a control character, a byte of a
    // multi-byte sequence, good or broken) at each place in the eight.
    for (const char* stop : {"\\\"", "\\n", "\x01", "\x7f", "\xC3\xA9", "\xC3\x28", "\xF0\x9F\x8E\x84"}) {
        for (int at = 0; at < 18; ++at) {
            all.push_back("{\"k\":\"" + std::string(std::size_t(at), 'a') + stop + "0123456789abcdef\",\"v\":1}");
        }
    }
    for (const std::string& text : all) {
        SCOPED_TRACE(text);
        const json whole = json::parse(text, nullptr, false);
        const std::optional<JsonMembers> members = JsonMembers::read(text);
        ASSERT_EQ(members.has_value(), whole.is_object());
        if (!members) continue;
        EXPECT_EQ(asParsed(*members), whole);
        EXPECT_EQ(members->text(), text);
    }
}

TEST(JsonMembers, findsAMemberAndKeepsTheOrderOfTheText) {
    const std::optional<JsonMembers> members = JsonMembers::read(R"({"b":"x","a":[1, 2],"c":null})");
    ASSERT_TRUE(members);
    ASSERT_EQ(members->size(), 3u);
    EXPECT_EQ(members->key(0), "b");
    EXPECT_EQ(members->key(1), "a");
    EXPECT_EQ(members->find("a"), std::optional<std::string_view>("[1, 2]"));
    EXPECT_EQ(members->find("c"), std::optional<std::string_view>("null"));
    EXPECT_EQ(members->find("d"), std::nullopt);

    const JsonMembers written = JsonMembers::of(nlohmann::ordered_json{{"z", 1}, {"y", "\u00e9\n"}});
    EXPECT_EQ(written.text(), R"({"z":1,"y":"é\n"})");
    EXPECT_EQ(written.key(0), "z");
    EXPECT_EQ(JsonMembers::parse(*written.find("y")), json("\u00e9\n"));
    // A control character is written out as a \u escape, which the scan
    // leaves to a whole parse: the members are written out one by one.
    const JsonMembers escaped = JsonMembers::of(nlohmann::ordered_json{{"a", "x\x01"}, {"b", 2}});
    ASSERT_EQ(escaped.size(), 2u);
    EXPECT_EQ(escaped.key(1), "b");
    EXPECT_EQ(JsonMembers::parse(*escaped.find("a")), json("x\x01"));
    EXPECT_EQ(json::parse(escaped.text()), (json{{"a", "x\x01"}, {"b", 2}}));
}

// A stored value compares with the kept one as the two parsed values do,
// whether the text alone tells it or the value is parsed.
TEST(JsonMembers, aStoredValueComparesAsItsParsedValueDoes) {
    struct Case {
        const char* text;
        json other;
        bool same;
    };
    const Case cases[] = {
        {"null", nullptr, true},
        {"0", nullptr, false},
        {R"("")", nullptr, false},
        {"true", true, true},
        {"false", true, false},
        {"1", true, false},
        {"1500", 1500, true},
        {"1500", 1501, false},
        {"1500", 1500u, true},
        {"1500.0", 1500, true},
        {"-7", -7, true},
        {"18446744073709551615", 18446744073709551615u, true},
        {R"("1500")", 1500, false},
        {"null", 0, false},
        {"2.5", 2.5, true},
        {"2", 2.5, false},
        {R"("Ali")", "Ali", true},
        {R"("Ali")", "Vali", false},
        {R"("a\"b")", "a\"b", true},
        {R"("Ёлка")", "Ёлка", true},
        {"12", "12", false},
        {"null", "", false},
        // Instants as instants, whatever form their fraction takes.
        {R"("2026-12-17T10:00:00Z")", "2026-12-17T10:00:00.000Z", true},
        {R"("2026-12-17T10:00:00.000Z")", "2026-12-17T10:00:00Z", true},
        {R"("2026-12-17T10:00:00Z")", "2026-12-17T10:00:01Z", false},
        {R"("Tashkent")", "Toshkent", false},
        {R"x("Tovar 0 (b)")x", "Tovar 0", false},
        {R"("2026-12-17T10:00:00Z")", "Tovar", false},
        {"[1,2]", json::array({1, 2}), true},
        {R"({"a":1})", json{{"a", 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.other.dump());
        const json mine = JsonMembers::parse(c.text);
        EXPECT_EQ(lost_edits_detail::sameValue(mine, c.other), c.same);
        EXPECT_EQ(lost_edits_detail::sameValue(std::string_view(c.text), c.other), c.same);
    }
}

}  // namespace
}  // namespace borvik
