#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace borvik {

// The bytes as one gzip member (RFC 1952) at zlib's default level, for an
// HTTP body sent with "Content-Encoding: gzip"; none when zlib fails.
std::optional<std::string> gzipCompressed(std::string_view bytes);

} // namespace borvik
