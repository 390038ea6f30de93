/*
 * Compresses the whole input with a single deflate call into a buffer sized beforehand from zlib's
 * own bound, so there is no output loop.
 */
#include "core/utils/gzip.h"

#include <zlib.h>

namespace borvik {

std::optional<std::string> gzipCompressed(std::string_view bytes) {
    z_stream stream{};
    // 15 + 16: a gzip wrapper rather than a bare zlib stream.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        return std::nullopt;
    }
    std::string out(deflateBound(&stream, uLong(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Under Z_FINISH, only Z_STREAM_END means that the stream was completed; Z_OK would mean the
    // output space ran out.
    if (status != Z_STREAM_END) return std::nullopt;
    return out;
}

} // namespace borvik
