#include "data/sync/json_members.h"

#include <array>
#include <charconv>
#include <cstring>
#include <cstdint>

namespace borvik {

namespace {

// Deeper values than this are parsed whole: no stored row nests so deep,
// and the scan's recursion stays bounded.
constexpr int kDeepest = 64;

// The characters a string holds as they are: not its quote, not an escape,
// not a control character, not part of a multi-byte sequence.
constexpr auto kPlain = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[std::size_t(c)] = c != '"' && c != '\\';
    return plain;
}();

// Whether all eight characters at `at` are plain (kPlain): none is a quote,
// a backslash, below 0x20 or above 0x7F. As a yes or no, each test below is
// exact: a borrow can only mark a byte above one already marked.
bool plainEight(const char* at) {
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    std::uint64_t v = 0;
    std::memcpy(&v, at, sizeof v);
    const auto below = [&](std::uint64_t x, std::uint64_t n) { return (x - ones * n) & ~x & highs; };
    return ((v & highs) | below(v, 0x20) | below(v ^ (ones * '"'), 1) | below(v ^ (ones * '\\'), 1)) == 0;
}

// Reads the JSON grammar over a text without building anything. It fails
// on what it does not take (see JsonMembers), never accepts what a whole
// parse refuses: a member it passes parses alone as it would in the whole.
class Scan {
public:
    explicit Scan(std::string_view text) : m_s(text) {}

    std::size_t at() const { return m_i; }
    bool atEnd() {
        space();
        return m_i == m_s.size();
    }
    bool take(char c) {
        space();
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    bool peek(char c) {
        space();
        return m_i < m_s.size() && m_s[m_i] == c;
    }
    // A string; `escaped` tells whether it holds an escape.
    bool string(bool& escaped) {
        space();
        if (m_i >= m_s.size() || m_s[m_i] != '"') return false;
        ++m_i;
        while (m_i < m_s.size()) {
            // Runs of plain characters go eight at a time, then at a table
            // look-up each.
            while (m_i + 8 <= m_s.size() && plainEight(m_s.data() + m_i)) m_i += 8;
            while (m_i < m_s.size() && kPlain[static_cast<unsigned char>(m_s[m_i])]) ++m_i;
            if (m_i >= m_s.size()) return false;
            const auto c = static_cast<unsigned char>(m_s[m_i]);
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                escaped = true;
                if (m_i + 1 >= m_s.size()) return false;
                // A \u escape must pair its surrogates as the whole parse
                // checks them: left to that parse.
                switch (m_s[m_i + 1]) {
                case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                    m_i += 2;
                    continue;
                default:
                    return false;
                }
            }
            if (c < 0x80) {
                ++m_i;
                continue;
            }
            if (!utf8()) return false;
        }
        return false;
    }
    bool value(int depth) {
        space();
        if (m_i >= m_s.size() || depth > kDeepest) return false;
        switch (m_s[m_i]) {
        case '{': {
            ++m_i;
            if (take('}')) return true;
            do {
                bool escaped = false;
                if (!string(escaped) || !take(':') || !value(depth + 1)) return false;
            } while (take(','));
            return take('}');
        }
        case '[': {
            ++m_i;
            if (take(']')) return true;
            do {
                if (!value(depth + 1)) return false;
            } while (take(','));
            return take(']');
        }
        case '"': {
            bool escaped = false;
            return string(escaped);
        }
        case 't': return word("true");
        case 'f': return word("false");
        case 'n': return word("null");
        default: return number();
        }
    }

    void space() {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r')) ++m_i;
    }
private:
    bool word(std::string_view w) {
        if (m_s.substr(m_i, w.size()) != w) return false;
        m_i += w.size();
        return true;
    }
    bool digits() {
        const std::size_t from = m_i;
        while (m_i < m_s.size() && m_s[m_i] >= '0' && m_s[m_i] <= '9') ++m_i;
        return m_i > from;
    }
    // -?(0|[1-9][0-9]*)(.[0-9]+)? A number with an exponent, or longer than
    // any exact one, is left to the whole parse, which refuses what it
    // cannot hold finite.
    bool number() {
        const std::size_t from = m_i;
        if (m_i < m_s.size() && m_s[m_i] == '-') ++m_i;
        if (m_i >= m_s.size()) return false;
        if (m_s[m_i] == '0') ++m_i;
        else if (!digits()) return false;
        if (m_i < m_s.size() && m_s[m_i] == '.') {
            ++m_i;
            if (!digits()) return false;
        }
        if (m_i < m_s.size() && (m_s[m_i] == 'e' || m_s[m_i] == 'E')) return false;
        return m_i - from <= 24;
    }
    // One UTF-8 sequence as RFC 3629 allows it.
    bool utf8() {
        const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(m_s[m_i + k]); };
        const auto c = byte(0);
        int more = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c == 0xE0) more = 2, low = 0xA0;
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) more = 2;
        else if (c == 0xED) more = 2, high = 0x9F;
        else if (c == 0xF0) more = 3, low = 0x90;
        else if (c >= 0xF1 && c <= 0xF3) more = 3;
        else if (c == 0xF4) more = 3, high = 0x8F;
        else return false;
        if (m_i + std::size_t(more) >= m_s.size()) return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = byte(std::size_t(k));
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return false;
        }
        m_i += std::size_t(more) + 1;
        return true;
    }

    std::string_view m_s;
    std::size_t m_i = 0;
};

// FNV-1a: keys compared by their hashes first, as a key twice is rare.
std::uint32_t hashOf(std::string_view key) {
    std::uint32_t hash = 2166136261U;
    for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    return hash;
}

}  // namespace

bool JsonMembers::scanned() {
    m_members.reserve(32);
    const std::string_view s = m_text;
    Scan scan(s);
    if (!scan.take('{')) return false;
    if (!scan.take('}')) {
        do {
            bool escaped = false;
            if (!scan.peek('"')) return false;
            const std::size_t keyAt = scan.at() + 1;
            if (!scan.string(escaped) || escaped) return false;
            const Span key{keyAt, scan.at() - 1 - keyAt};
            const std::uint32_t hash = hashOf(s.substr(key.at, key.size));
            if (!scan.take(':')) return false;
            scan.space();
            const std::size_t valueAt = scan.at();
            if (!scan.value(1)) return false;
            const Span value{valueAt, scan.at() - valueAt};
            // A key twice keeps its last value in a whole parse.
            for (const Member& member : m_members) {
                if (member.hash == hash && s.substr(member.key.at, member.key.size) == s.substr(key.at, key.size)) {
                    return false;
                }
            }
            m_members.push_back({key, value, hash});
        } while (scan.take(','));
        if (!scan.take('}')) return false;
    }
    return scan.atEnd();
}

std::optional<JsonMembers> JsonMembers::read(std::string text) {
    JsonMembers out;
    out.m_text = std::move(text);
    if (out.scanned()) return out;
    const nlohmann::ordered_json object = nlohmann::ordered_json::parse(out.m_text, nullptr, false);
    if (!object.is_object()) return std::nullopt;
    JsonMembers parsed = written(object);
    parsed.m_text = std::move(out.m_text);
    return parsed;
}

JsonMembers JsonMembers::of(const nlohmann::ordered_json& object) { return ofParsed(object); }

JsonMembers JsonMembers::of(const nlohmann::json& object) { return ofParsed(object); }

template <class Json>
JsonMembers JsonMembers::ofParsed(const Json& object) {
    // Written out once and read as any stored text; only a text the scan
    // does not take is written out member by member.
    JsonMembers out;
    out.m_text = object.dump();
    if (out.scanned()) return out;
    return written(object);
}

template <class Json>
JsonMembers JsonMembers::written(const Json& object) {
    JsonMembers out;
    out.m_text = object.dump();
    out.m_inWritten = true;
    for (auto it = object.begin(); it != object.end(); ++it) {
        Member member;
        member.key = {out.m_written.size(), it.key().size()};
        member.hash = hashOf(it.key());
        out.m_written += it.key();
        const std::string value = it.value().dump();
        member.value = {out.m_written.size(), value.size()};
        out.m_written += value;
        out.m_members.push_back(member);
    }
    return out;
}

std::string_view JsonMembers::view(Span span) const {
    return std::string_view(m_inWritten ? m_written : m_text).substr(span.at, span.size);
}

std::optional<std::string_view> JsonMembers::find(std::string_view key) const {
    const std::uint32_t hash = hashOf(key);
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (m_members[i].hash == hash && this->key(i) == key) return text(i);
    }
    return std::nullopt;
}

nlohmann::json JsonMembers::parse(std::string_view text) {
    // Most values are a plain string or a whole number: read directly.
    if (text.size() >= 2 && text.front() == '"' && text.find('\\') == std::string_view::npos) {
        return nlohmann::json(std::string(text.substr(1, text.size() - 2)));
    }
    if (!text.empty() && text.find_first_not_of("-0123456789") == std::string_view::npos) {
        std::int64_t whole = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
        if (error == std::errc() && end == text.data() + text.size()) return nlohmann::json(whole);
    }
    return nlohmann::json::parse(text);
}

}  // namespace borvik
