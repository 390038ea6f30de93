#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>

namespace borvik::service {

// A JSON string as nlohmann's writer gives it: UTF-8 as it is, the quote,
// the backslash and control characters escaped. Most texts need no escape,
// and the writer goes a character at a time. The text is UTF-8 already: it
// came from a parsed body or from the service itself.
inline void appendJsonText(std::string& out, const std::string& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
        return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
    if (!plain) {
        out += nlohmann::ordered_json(text).dump();
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

}  // namespace borvik::service
