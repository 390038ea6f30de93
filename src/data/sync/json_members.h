#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace borvik {

// A JSON object as it is stored, read member by member: each member's value
// stays text until it is asked for. The outbox keeps a change and the row it
// was made from as JSON text, and a pulled row that meets a queued change
// needs only the few values the two hold apart: parsing both texts whole was
// a fifth of a pull's time when it met thousands of queued changes.
//
// A text the scan does not take (an escape in a key, a key twice, a \u
// escape, an exponent, a number too long to be exact) is parsed whole
// instead, and its members are the parsed object's, each written out again:
// either way a member's text parses to what a whole parse of the object
// gives for it.
//
// @code
//   if (const std::optional<JsonMembers> row = JsonMembers::read(stored)) {
//       if (const std::optional<std::string_view> amount = row->find("amount")) {
//           const nlohmann::json value = JsonMembers::parse(*amount);
//       }
//   }
// @endcode
class JsonMembers {
public:
    // The members of `text`; none when it is not one JSON object.
    static std::optional<JsonMembers> read(std::string text);
    // The members of an object already parsed (written out once).
    static JsonMembers of(const nlohmann::ordered_json& object);
    static JsonMembers of(const nlohmann::json& object);

    std::size_t size() const { return m_members.size(); }
    std::string_view key(std::size_t i) const { return view(m_members[i].key); }
    // The value's text, as stored.
    std::string_view text(std::size_t i) const { return view(m_members[i].value); }
    // The text of the value under `key`, none without one.
    std::optional<std::string_view> find(std::string_view key) const;
    // The object's whole text.
    const std::string& text() const { return m_text; }

    // A member's value. Only for a member's text: it is well-formed.
    static nlohmann::json parse(std::string_view text);

private:
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    struct Member {
        Span key;
        Span value;
        std::uint32_t hash = 0;  // of the key
    };
    std::string_view view(Span span) const;
    // Reads m_text's members; false when the scan does not take it.
    bool scanned();
    template <class Json>
    static JsonMembers ofParsed(const Json& object);
    // Each member written out apart, for a text the scan does not take.
    template <class Json>
    static JsonMembers written(const Json& object);

    std::string m_text = "{}";
    // A text the scan did not take: its members written out again, each
    // key and value one after the other; the spans are into this.
    std::string m_written;
    bool m_inWritten = false;
    std::vector<Member> m_members;
};

}  // namespace borvik
