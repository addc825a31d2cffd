// A compressed file's text is counted as a plain file's bytes are: its
// parts hand the decoded text to the same measures. What this side adds is
// R's: the refusals, and the messages of a decoder's failure.
#include <cstdio>

#include "dispatch/thread_count.h"
#include "formats/block_cuts.h"
#include "r/file_state.h"

namespace {

// Compressed bytes are read a piece of this size at a time.
constexpr size_t INPUT_BYTES = size_t{1} << 20;
constexpr uint64_t DECODED_PART_BYTES = uint64_t{1} << 20;
// Headers walked between two looks for an interrupt: a few milliseconds
// of small reads of a cached file.
constexpr unsigned WALKED_HEADERS = 256;

// Decoding costs far more than reading: a thread is worth it from
// DECODED_PART_BYTES of compressed bytes on.
unsigned decoding_threads(const file_count *count)
{
    const uint64_t worth = count->length / DECODED_PART_BYTES;
    const unsigned threads = configured_threads();
    return worth == 0 ? 1 : worth < threads ? static_cast<unsigned>(worth) : threads;
}

} // namespace

const file_format *text_format(file_count *count)
{
    uint8_t head[FORMAT_HEAD_BYTES];
    bool ended = false;
    count->offset = 0;
    const file_format *format = format_of(head, read_input(count, head, sizeof head, &ended));
    if (format == nullptr)
        return nullptr;
    if (format->decoder == nullptr)
        fail_file("cannot count the text of '%s': it is in the %s format, and %s", count->name->shown, format->name,
                  format->refusal);
    // The text of a range would need all the text before it decoded.
    if (count->ranged)
        Rf_error("cannot count a range of '%s': it is %s-compressed; count the %s of the whole file",
                 count->name->shown, format->name, count->order.measure->name);
    return format;
}

// A block map of text is counted on one thread: where its parts' text
// begins is not known before it is decoded. The walk over the units'
// headers looks for an interrupt every few of them.
unsigned decoded_parts(file_count *count, uint64_t *edges)
{
    const unsigned most = decoding_threads(count);
    cut_walk cuts;
    start_cut_walk(&cuts, count->length, count->format->walk == nullptr || count->order.setup.block > 0 ? 1 : most,
                   edges);
    while (walk_cuts(&cuts, count->file, *count->format, WALKED_HEADERS))
        R_CheckUserInterrupt();
    return cuts.found;
}

// A part's decoder may decode on the part's share of the threads, which
// only a threaded decoder of a file in one part uses.
void give_decoder(file_count *count, file_part *part)
{
    part->decoder = count->format->decoder;
    const unsigned share = decoding_threads(count) / count->part_total;
    part->decoder_threads = share > 0 ? share : 1;
    part->input = count_buffer(count, INPUT_BYTES);
    part->input_bytes = INPUT_BYTES;
}

void raise_decoding_failure(const file_count *count, const decode_failure &failure)
{
    char reason[256];
    if (failure.at_offset)
        std::snprintf(reason, sizeof reason, failure.reason, static_cast<double>(failure.offset));
    else
        std::snprintf(reason, sizeof reason, "%s", failure.reason);
    // "an xz file": of the formats read, only xz's name begins with a vowel's sound.
    const char *article = count->format->name[0] == 'x' ? "an" : "a";
    fail_file("cannot decompress '%s', %s %s file: %s", count->name->shown, article, count->format->name, reason);
}
