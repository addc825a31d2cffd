// zstd by libzstd: frame after frame as `zstd -dc` reads them; its
// streaming decoder skips skippable frames itself.
#include "formats/formats.h"

#ifdef VTL_HAVE_ZSTD
#include <zstd.h>

namespace {

// Decodes zstd data for a caller that drives it step by step: open creates the libzstd stream,
// each give replaces the input span, decode drains that span until the output is full or the input
// is used up, and finish tells whether the data may end there. All state between calls lives in
// these fields. The input is borrowed, not copied, so its bytes must stay in place until decode
// asks for more.
struct zstd_frames {
    ZSTD_DStream *stream;
    ZSTD_inBuffer input;
    bool frame_ended; // the last frame read ended; the data may end here
};

bool open_zstd(decoder_state *state, uint64_t, unsigned, decode_failure *failure)
{
    zstd_frames *frames = decoder_as<zstd_frames>(state);
    *frames = {};
    frames->stream = ZSTD_createDStream();
    if (frames->stream == nullptr) {
        *failure = {"cannot allocate its state", false, 0};
        return false;
    }
    // Set before any byte is read, so empty input finishes without an error.
    frames->frame_ended = true;
    return true;
}

void give_zstd_input(decoder_state *state, const uint8_t *data, size_t n)
{
    decoder_as<zstd_frames>(state)->input = {data, n, 0};
}

decode_step decode_zstd(decoder_state *state, uint8_t *out, size_t n, size_t *produced, decode_failure *failure)
{
    zstd_frames *frames = decoder_as<zstd_frames>(state);
    ZSTD_outBuffer output = {out, n, 0};
    decode_step step = decode_step::output_full;
    while (output.pos < output.size) {
        if (frames->input.pos == frames->input.size) {
            step = decode_step::needs_input;
            break;
        }
        const size_t left = ZSTD_decompressStream(frames->stream, &output, &frames->input);
        if (ZSTD_isError(left)) {
            *failure = {ZSTD_getErrorName(left), false, 0};
            step = decode_step::failed;
            break;
        }
        // libzstd returns 0 once a frame is fully decoded and flushed; any other value that is not
        // an error means more is to come, and finish_zstd then refuses the end of the data.
        frames->frame_ended = left == 0;
    }
    *produced = output.pos;
    return step;
}

bool finish_zstd(decoder_state *state, decode_failure *failure)
{
    if (decoder_as<zstd_frames>(state)->frame_ended)
        return true;
    *failure = {"the data ends inside a frame", false, 0};
    return false;
}

void close_zstd(decoder_state *state)
{
    zstd_frames *frames = decoder_as<zstd_frames>(state);
    // libzstd accepts null here, so closing after a failed open, or twice, does nothing.
    ZSTD_freeDStream(frames->stream);
    frames->stream = nullptr;
}

} // namespace

const decoder_kind zstd_by_libzstd = {"libzstd", false, open_zstd, give_zstd_input, decode_zstd, finish_zstd,
                                      close_zstd};

#endif
