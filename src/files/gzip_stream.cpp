#include "files/gzip_stream.h"

namespace {

// A window of up to 2^15 bytes; +32 reads a gzip or a zlib header, which
// ever comes.
constexpr int WINDOW_BITS = 15 + 32;

const char *reason_of(const z_stream &zlib, int status)
{
    return zlib.msg != nullptr ? zlib.msg : zError(status);
}

} // namespace

bool has_gzip_magic(const uint8_t *data, size_t n)
{
    return n >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

const char *start_gzip(gzip_stream *stream)
{
    *stream = {};
    const int status = inflateInit2(&stream->zlib, WINDOW_BITS);
    if (status != Z_OK)
        return reason_of(stream->zlib, status);
    stream->started = true;
    return nullptr;
}

void give_gzip_input(gzip_stream *stream, const uint8_t *data, size_t n)
{
    stream->zlib.next_in = const_cast<Bytef *>(data);
    stream->zlib.avail_in = static_cast<uInt>(n);
}

inflate_outcome inflate_gzip(gzip_stream *stream, uint8_t *out, size_t n, size_t *produced, const char **reason)
{
    z_stream &zlib = stream->zlib;
    zlib.next_out = out;
    zlib.avail_out = static_cast<uInt>(n);
    inflate_outcome outcome = inflate_outcome::output_full;
    while (zlib.avail_out > 0) {
        if (zlib.avail_in == 0) {
            outcome = inflate_outcome::needs_input;
            break;
        }
        // Bytes after a member's end are the next member.
        if (stream->member_ended) {
            inflateReset(&zlib);
            stream->member_ended = false;
        }
        const int status = inflate(&zlib, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            stream->member_ended = true;
        } else if (status != Z_OK) {
            *reason = reason_of(zlib, status);
            outcome = inflate_outcome::failed;
            break;
        }
    }
    *produced = n - zlib.avail_out;
    return outcome;
}

bool gzip_complete(const gzip_stream &stream)
{
    return stream.member_ended && stream.zlib.avail_in == 0;
}

void end_gzip(gzip_stream *stream)
{
    if (stream->started)
        inflateEnd(&stream->zlib);
    stream->started = false;
}
