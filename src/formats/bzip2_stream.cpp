// bzip2 by libbz2: stream after stream as `bzip2 -dc` reads them.
#include "formats/formats.h"

#ifdef VTL_HAVE_BZ2
#include <bzlib.h>

namespace {

struct bzip2_stream {
    // libbz2 keeps a pointer back to this struct and refuses a call through a copy, so the state
    // must stay at one address while a stream is open.
    bz_stream bz;
    bool started;
    bool stream_ended; // the last stream ended; more input starts another
};

const char *reason_of(int status)
{
    switch (status) {
    case BZ_MEM_ERROR:
        return "cannot allocate memory";
    case BZ_DATA_ERROR:
        return "compressed data is corrupt";
    case BZ_DATA_ERROR_MAGIC:
        return "the bytes after the last stream are not a bzip2 stream";
    default:
        return "internal error";
    }
}

// Expects bz zeroed: null allocator fields make libbz2 use malloc and free. `started` is set only
// on success, so that each BZ2_bzDecompressEnd() has an init to undo.
bool start_stream(bzip2_stream *bzip2, decode_failure *failure)
{
    const int status = BZ2_bzDecompressInit(&bzip2->bz, 0, 0);
    if (status != BZ_OK) {
        *failure = {reason_of(status), false, 0};
        return false;
    }
    bzip2->started = true;
    return true;
}

bool open_bzip2(decoder_state *state, uint64_t, unsigned, decode_failure *failure)
{
    bzip2_stream *bzip2 = decoder_as<bzip2_stream>(state);
    *bzip2 = {};
    return start_stream(bzip2, failure);
}

void give_bzip2_input(decoder_state *state, const uint8_t *data, size_t n)
{
    bzip2_stream *bzip2 = decoder_as<bzip2_stream>(state);
    // libbz2 declares next_in without const but only reads through it.
    bzip2->bz.next_in = reinterpret_cast<char *>(const_cast<uint8_t *>(data));
    bzip2->bz.avail_in = static_cast<unsigned>(n);
}

decode_step decode_bzip2(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure)
{
    bzip2_stream *bzip2 = decoder_as<bzip2_stream>(state);
    bz_stream &bz = bzip2->bz;
    bz.next_out = reinterpret_cast<char *>(out);
    bz.avail_out = static_cast<unsigned>(n);
    decode_step step = decode_step::output_full;
    while (bz.avail_out > 0) {
        if (bz.avail_in == 0) {
            step = decode_step::needs_input;
            break;
        }
        // Reached only with input left, so a file that stops right after a stream keeps
        // stream_ended set and finishes as whole. Of 500 bytes given with a first stream of 300,
        // the other 200 start a second one here.
        if (bzip2->stream_ended) {
            // A new stream: bz is set up afresh, where the last left off.
            const bz_stream at = bz;
            // Frees the old stream's memory before bz is cleared, which would lose the only
            // pointer to it.
            BZ2_bzDecompressEnd(&bz);
            bzip2->started = false;
            bz = {};
            if (!start_stream(bzip2, failure)) {
                step = decode_step::failed;
                break;
            }
            // Clearing bz also wiped the caller's buffers, so decoding picks up at the same input
            // byte and the same place in the output.
            bz.next_in = at.next_in;
            bz.avail_in = at.avail_in;
            bz.next_out = at.next_out;
            bz.avail_out = at.avail_out;
            bzip2->stream_ended = false;
        }
        const int status = BZ2_bzDecompress(&bz);
        // BZ_OK means only that input or room ran out; the loop's two tests tell which.
        if (status == BZ_STREAM_END) {
            bzip2->stream_ended = true;
        } else if (status != BZ_OK) {
            *failure = {reason_of(status), false, 0};
            step = decode_step::failed;
            break;
        }
    }
    *produced = n - bz.avail_out;
    return step;
}

bool finish_bzip2(decoder_state *state, decode_failure *failure)
{
    // False from the start, so an input without a single byte fails here too.
    if (decoder_as<bzip2_stream>(state)->stream_ended)
        return true;
    *failure = {"unexpected end of file", false, 0};
    return false;
}

void close_bzip2(decoder_state *state)
{
    bzip2_stream *bzip2 = decoder_as<bzip2_stream>(state);
    // Open may have failed, or a later stream may not have started; then there is nothing for
    // libbz2 to free.
    if (bzip2->started)
        BZ2_bzDecompressEnd(&bzip2->bz);
    bzip2->started = false;
}

} // namespace

const decoder_kind bzip2_by_libbz2 = {"libbz2", false, open_bzip2, give_bzip2_input, decode_bzip2, finish_bzip2,
                                      close_bzip2};

#endif
