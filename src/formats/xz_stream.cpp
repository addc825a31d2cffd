// xz by liblzma: stream after stream as `xz -dc` reads them, stream
// padding included.
#include "formats/formats.h"

#ifdef VTL_HAVE_LZMA
#include <lzma.h>

namespace {

struct xz_stream {
    lzma_stream lzma;
    bool started;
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

bool open_xz(decoder_state *state, uint64_t, decode_failure *failure)
{
    xz_stream *xz = decoder_as<xz_stream>(state);
    *xz = {};
    xz->lzma = LZMA_STREAM_INIT;
    const lzma_ret status = lzma_stream_decoder(&xz->lzma, UINT64_MAX, LZMA_CONCATENATED);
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
}

decode_step run_xz(xz_stream *xz, lzma_action action, uint8_t *out, size_t n, size_t *produced,
                   decode_failure *failure)
{
    lzma_stream &lzma = xz->lzma;
    lzma.next_out = out;
    lzma.avail_out = n;
    decode_step step = decode_step::output_full;
    while (lzma.avail_out > 0) {
        if (lzma.avail_in == 0 && action == LZMA_RUN) {
            step = decode_step::needs_input;
            break;
        }
        const lzma_ret status = lzma_code(&lzma, action);
        if (status == LZMA_STREAM_END) {
            step = decode_step::needs_input;
            break;
        }
        if (status != LZMA_OK) {
            *failure = {reason_of(status), false, 0};
            step = decode_step::failed;
            break;
        }
    }
    *produced = n - lzma.avail_out;
    return step;
}

decode_step decode_xz(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure)
{
    return run_xz(decoder_as<xz_stream>(state), LZMA_RUN, out, n, produced, failure);
}

// With every byte given decoded, the end of the input must be the end of
// a stream: nothing is left to write.
bool finish_xz(decoder_state *state, decode_failure *failure)
{
    uint8_t none = 0;
    size_t produced = 0;
    xz_stream *xz = decoder_as<xz_stream>(state);
    const decode_step step = run_xz(xz, LZMA_FINISH, &none, 1, &produced, failure);
    if (step == decode_step::needs_input && produced == 0)
        return true;
    if (step != decode_step::failed)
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

const decoder_kind xz_by_liblzma = {"liblzma", open_xz, give_xz_input, decode_xz, finish_xz, close_xz};

#endif
