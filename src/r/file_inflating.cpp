// A gzip file's lines: its bytes are read in chunks as any file's, and each
// chunk is inflated in pieces straight into the buffer the kernels count,
// so memory stays constant and no inflated byte is copied. A stream that
// ends early or does not inflate is an error, never a short count. One
// stream inflates on one thread.
#include "r/file_state.h"

namespace {

// Compressed bytes are read, and inflated bytes counted, a piece of this
// size at a time, while the cache still holds them.
constexpr size_t PIECE_BYTES = size_t{1} << 20;

} // namespace

void inflate_and_count(file_count *count)
{
    count->input = count_buffer(count, PIECE_BYTES);
    count->input_bytes = PIECE_BYTES;
    count->inflated = count_buffer(count, PIECE_BYTES);
    count->inflated_bytes = PIECE_BYTES;
    const char *reason = start_gzip(&count->gzip);
    if (reason != nullptr)
        Rf_error("cannot inflate '%s': %s", count->name->shown, reason);
    count->job.measure->start(&count->inflated_measure, count->job.setup);
    count->offset = 0;
    bool ended = false;
    give_gzip_input(&count->gzip, count->input, read_input(count, count->input, count->input_bytes, &ended));
    for (;;) {
        size_t produced = 0;
        const inflate_outcome outcome =
            inflate_gzip(&count->gzip, count->inflated, count->inflated_bytes, &produced, &reason);
        count->job.measure->add(&count->inflated_measure, count->inflated, produced);
        if (outcome == inflate_outcome::failed)
            Rf_error("cannot inflate '%s': %s", count->name->shown, reason);
        if (outcome == inflate_outcome::needs_input) {
            if (ended && gzip_complete(count->gzip)) {
                count->job.measure->join(&count->result, &count->inflated_measure);
                return;
            }
            if (ended)
                Rf_error("cannot inflate '%s': unexpected end of file", count->name->shown);
            give_gzip_input(&count->gzip, count->input, read_input(count, count->input, count->input_bytes, &ended));
        }
        check_in(count);
    }
}
