// A gzip file's lines: its bytes are read in chunks as any file's, and each
// chunk is inflated in pieces straight into the buffer the kernels count,
// so memory stays constant and no inflated byte is copied. A stream that
// ends early or does not inflate is an error, never a short count.
#include "r/file_state.h"

namespace {

// Inflated bytes are counted a piece of this size at a time, while the
// cache still holds them.
constexpr size_t INFLATED_BYTES = size_t{1} << 20;

} // namespace

void inflate_and_count(file_count *count, size_t got, bool ended)
{
    // The bytes read so far become the input, and the counted buffer a new
    // one; the cleanup frees each once, whenever it runs.
    count->input = count->buffer;
    count->input_bytes = count->buffer_bytes;
    count->buffer = nullptr;
    count->buffer = count_buffer(count, INFLATED_BYTES);
    count->buffer_bytes = INFLATED_BYTES;
    const char *reason = start_gzip(&count->gzip);
    if (reason != nullptr)
        Rf_error("cannot inflate '%s': %s", count->name->shown, reason);
    give_gzip_input(&count->gzip, count->input, got);
    for (;;) {
        size_t produced = 0;
        const inflate_outcome outcome =
            inflate_gzip(&count->gzip, count->buffer, count->buffer_bytes, &produced, &reason);
        count_piece(count, count->buffer, produced);
        if (outcome == inflate_outcome::failed)
            Rf_error("cannot inflate '%s': %s", count->name->shown, reason);
        if (outcome == inflate_outcome::needs_input) {
            if (ended && gzip_complete(count->gzip))
                return;
            if (ended)
                Rf_error("cannot inflate '%s': unexpected end of file", count->name->shown);
            got = fill_from_file(count, count->input, count->input_bytes, &ended);
            give_gzip_input(&count->gzip, count->input, got);
        }
        check_in(count);
    }
}
