// gzip by zlib, member after member as `gzip -dc` reads them. Only a gzip
// member may follow a member: zlib set up for gzip alone never takes a
// zlib stream there for another member. Zero bytes after the last member
// are padding, as tape archives and some writers leave them.
#include "formats/formats.h"
#include "formats/gzip_members.h"

#include <zlib.h>

namespace {

// A window of up to 2^15 bytes; +16 reads gzip headers only.
constexpr int WINDOW_BITS = 15 + 16;

struct zlib_gzip {
    z_stream zlib;
    bool started;
    gzip_members members;
};

const char *reason_of(const z_stream &zlib, int status)
{
    return zlib.msg != nullptr ? zlib.msg : zError(status);
}

bool open_zlib(decoder_state *state, uint64_t offset, unsigned, decode_failure *failure)
{
    zlib_gzip *gzip = decoder_as<zlib_gzip>(state);
    *gzip = {};
    gzip->members.offset = offset;
    const int status = inflateInit2(&gzip->zlib, WINDOW_BITS);
    if (status != Z_OK) {
        *failure = {reason_of(gzip->zlib, status), false, 0};
        return false;
    }
    gzip->started = true;
    return true;
}

void give_zlib_input(decoder_state *state, const uint8_t *data, size_t n)
{
    zlib_gzip *gzip = decoder_as<zlib_gzip>(state);
    gzip->zlib.next_in = const_cast<Bytef *>(data);
    gzip->zlib.avail_in = static_cast<uInt>(n);
}

decode_step decode_zlib(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure)
{
    zlib_gzip *gzip = decoder_as<zlib_gzip>(state);
    z_stream &zlib = gzip->zlib;
    zlib.next_out = out;
    zlib.avail_out = static_cast<uInt>(n);
    decode_step step = decode_step::output_full;
    while (zlib.avail_out > 0) {
        if (gzip->members.between) {
            const member_next next = after_member(&gzip->members, &zlib.next_in, &zlib.avail_in, failure);
            if (next == member_next::failed) {
                step = decode_step::failed;
                break;
            }
            if (next == member_next::needs_input) {
                step = decode_step::needs_input;
                break;
            }
            inflateReset(&zlib);
            // A member's magic byte that ended the last input.
            if (gzip->members.held) {
                const Bytef held = 0x1f;
                const Bytef *rest = zlib.next_in;
                const uInt left = zlib.avail_in;
                zlib.next_in = const_cast<Bytef *>(&held);
                zlib.avail_in = 1;
                inflate(&zlib, Z_NO_FLUSH);
                zlib.next_in = const_cast<Bytef *>(rest);
                zlib.avail_in = left;
                gzip->members.held = false;
            }
        }
        if (zlib.avail_in == 0) {
            step = decode_step::needs_input;
            break;
        }
        const uInt before = zlib.avail_in;
        const int status = inflate(&zlib, Z_NO_FLUSH);
        gzip->members.offset += before - zlib.avail_in;
        if (status == Z_STREAM_END) {
            gzip->members.between = true;
            gzip->members.ended = gzip->members.offset;
        } else if (status != Z_OK) {
            *failure = {reason_of(zlib, status), false, 0};
            step = decode_step::failed;
            break;
        }
    }
    *produced = n - zlib.avail_out;
    return step;
}

bool finish_zlib(decoder_state *state, decode_failure *failure)
{
    return members_complete(decoder_as<zlib_gzip>(state)->members, failure);
}

void close_zlib(decoder_state *state)
{
    zlib_gzip *gzip = decoder_as<zlib_gzip>(state);
    if (gzip->started)
        inflateEnd(&gzip->zlib);
    gzip->started = false;
}

} // namespace

const decoder_kind gzip_by_zlib = {"zlib", false, open_zlib, give_zlib_input, decode_zlib, finish_zlib, close_zlib};
