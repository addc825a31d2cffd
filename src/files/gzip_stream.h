// Inflating a gzip file as it is read, member after member as `gzip -dc`
// does, into whatever buffer the caller counts, so the inflated bytes are
// written once and never copied. Plain data: zlib keeps a pointer to the
// stream, so it stays where it was started; whoever holds it ends it.
#ifndef VANTREL_GZIP_STREAM_H
#define VANTREL_GZIP_STREAM_H

#include <cstddef>
#include <cstdint>

#include <zlib.h>

struct gzip_stream {
    z_stream zlib;
    bool started;
    bool member_ended; // the last member read ended; more input starts another
};

// Whether bytes begin as gzip data does.
bool has_gzip_magic(const uint8_t *data, size_t n);

// Starts inflating; on failure returns zlib's reason, else null.
const char *start_gzip(gzip_stream *stream);

// Hands the stream its next n compressed bytes, which stay in place until
// it asks for more.
void give_gzip_input(gzip_stream *stream, const uint8_t *data, size_t n);

enum class inflate_outcome {
    output_full,
    needs_input, // every byte given is inflated
    failed,      // corrupt data: see the reason
};

// Inflates into [out, out + n); *produced says how many bytes it wrote,
// also when it needs input or fails.
inflate_outcome inflate_gzip(gzip_stream *stream, uint8_t *out, size_t n, size_t *produced, const char **reason);

// At the end of the input: whether the data ended where a member did,
// rather than inside one.
bool gzip_complete(const gzip_stream &stream);

void end_gzip(gzip_stream *stream);

#endif
