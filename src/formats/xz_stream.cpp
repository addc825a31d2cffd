// xz by liblzma: stream after stream as `xz -dc` reads them, stream
// padding included. From liblzma 5.4 on, a stream of several blocks whose
// headers give their sizes (as `xz -T` writes them) decodes on threads of
// liblzma's own, which the decoder's end joins; an older liblzma decodes
// on the caller's thread.
#include "formats/formats.h"

#ifdef VTL_HAVE_LZMA
#include <lzma.h>

#if LZMA_VERSION >= UINT32_C(50040002)
#define XZ_THREADS 1
#endif

namespace {

#ifdef XZ_THREADS
// Each thread holds a block's text and its compressed bytes: xz -6 -T
// makes blocks of 24 MiB. Past this much a thread, liblzma decodes on
// fewer threads, or on one as the plain decoder does.
constexpr uint64_t THREAD_MEMORY_BYTES = uint64_t{64} << 20;
// A threaded decoder waiting for its threads returns after this long with
// nothing done, so that the caller can look for an interrupt.
constexpr uint32_t WAIT_MILLISECONDS = 100;
#endif

struct xz_stream {
    lzma_stream lzma;
    bool started;
    bool input_ended; // the last input was given: decode to the end
    bool stream_ended;
};

const char *reason_of(lzma_ret status)
{
    switch (status) {
    case LZMA_MEM_ERROR:
        return "cannot allocate memory";
    case LZMA_FORMAT_ERROR:
        return "not in the xz format";
    case LZMA_OPTIONS_ERROR:
        return "unsupported options";
    case LZMA_DATA_ERROR:
        return "compressed data is corrupt";
    case LZMA_BUF_ERROR:
        return "unexpected end of input";
    default:
        return "internal error";
    }
}

lzma_ret start_decoder(lzma_stream *lzma, unsigned threads)
{
#ifdef XZ_THREADS
    if (threads > 1) {
        lzma_mt options = {};
        options.flags = LZMA_CONCATENATED;
        options.threads = threads;
        options.timeout = WAIT_MILLISECONDS;
        options.memlimit_threading = threads * THREAD_MEMORY_BYTES;
        options.memlimit_stop = UINT64_MAX;
        return lzma_stream_decoder_mt(lzma, &options);
    }
#endif
    (void)threads;
    return lzma_stream_decoder(lzma, UINT64_MAX, LZMA_CONCATENATED);
}

bool open_xz(decoder_state *state, uint64_t, unsigned threads, decode_failure *failure)
{
    xz_stream *xz = decoder_as<xz_stream>(state);
    *xz = {};
    xz->lzma = LZMA_STREAM_INIT;
    const lzma_ret status = start_decoder(&xz->lzma, threads);
    if (status != LZMA_OK) {
        *failure = {reason_of(status), false, 0};
        return false;
    }
    xz->started = true;
    return true;
}

void give_xz_input(decoder_state *state, const uint8_t *data, size_t n)
{
    xz_stream *xz = decoder_as<xz_stream>(state);
    xz->lzma.next_in = data;
    xz->lzma.avail_in = n;
    xz->input_ended = n == 0;
}

// Decodes until the output is full, the input is used up or the stream
// ends; or, on threads, until the wait for them times out, which returns
// as a full output does for the caller to call again.
decode_step decode_xz(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure)
{
    xz_stream *xz = decoder_as<xz_stream>(state);
    lzma_stream &lzma = xz->lzma;
    lzma.next_out = out;
    lzma.avail_out = n;
    decode_step step = decode_step::output_full;
    while (lzma.avail_out > 0) {
        if (xz->stream_ended || (lzma.avail_in == 0 && !xz->input_ended)) {
            step = decode_step::needs_input;
            break;
        }
        const size_t room = lzma.avail_out;
        const size_t left = lzma.avail_in;
        const lzma_ret status = lzma_code(&lzma, xz->input_ended ? LZMA_FINISH : LZMA_RUN);
        if (status == LZMA_STREAM_END) {
            xz->stream_ended = true;
            continue;
        }
        if (status != LZMA_OK) {
            *failure = {reason_of(status), false, 0};
            step = decode_step::failed;
            break;
        }
        if (lzma.avail_out == room && lzma.avail_in == left)
            break;
    }
    *produced = n - lzma.avail_out;
    return step;
}

// The end of the input must be the end of a stream.
bool finish_xz(decoder_state *state, decode_failure *failure)
{
    if (decoder_as<xz_stream>(state)->stream_ended)
        return true;
    *failure = {"unexpected end of input", false, 0};
    return false;
}

void close_xz(decoder_state *state)
{
    xz_stream *xz = decoder_as<xz_stream>(state);
    if (xz->started)
        lzma_end(&xz->lzma);
    xz->started = false;
}

} // namespace

#ifdef XZ_THREADS
constexpr bool XZ_THREADED = true;
#else
constexpr bool XZ_THREADED = false;
#endif

const decoder_kind xz_by_liblzma = {"liblzma", XZ_THREADED, open_xz, give_xz_input, decode_xz, finish_xz, close_xz};

#endif
