// A part's count moves forward one read or one hole at a time, so that the
// thread counting it can look up between two steps: R's main thread for an
// interrupt and the progress bar, a worker for the order to stop.
#include "files/file_part.h"

#include <cerrno>

namespace {

uint64_t smaller(uint64_t a, uint64_t b)
{
    return a < b ? a : b;
}

void advance(file_part *part, uint64_t n)
{
    part->offset += n;
    part->done.store(part->offset - part->begin, std::memory_order_relaxed);
}

// Once the data found last is counted: asks where the next data begins and
// counts the hole before it. A system that cannot tell has every byte read.
part_step skip_hole(file_part *part, const byte_file &file, const part_job &job)
{
    const uint64_t at = part->offset;
    uint64_t begin = 0;
    uint64_t end = 0;
    int reason = 0;
    const data_outcome outcome = find_data(&file, at, &begin, &end, &reason);
    if (outcome == data_outcome::failed) {
        part->failure = {reason, true, at, {}};
        return part_step::failed;
    }
    if (outcome == data_outcome::unsupported) {
        part->holes = false;
        return part_step::more;
    }
    const uint64_t hole_end = smaller(begin, part->end);
    if (hole_end > at) {
        const uint64_t fits = job.measure->room(&part->measure);
        if (fits == 0)
            return part_step::no_room;
        advance(part, smaller(hole_end - at, fits));
        job.measure->add_zeros(&part->measure, part->offset - at);
        // Short of room, the rest of the hole is found again next time.
        if (part->offset < hole_end)
            return part_step::more;
    }
    if (part->offset >= part->end)
        return part_step::finished;
    // No data after the hole: the file ends there, or ended before it.
    part->data_end = end > at ? end : at;
    if (part->data_end <= part->offset) {
        part->ended = true;
        return part_step::finished;
    }
    return part_step::more;
}

// Reads the next chunk of a compressed part for its decoder.
part_step read_for_decoder(file_part *part, const byte_file &file)
{
    const size_t n = static_cast<size_t>(smaller(part->end - part->offset, part->input_bytes));
    int reason = 0;
    const long long got = n == 0 ? 0 : read_byte_file(&file, part->input, n, part->offset, &reason);
    if (got < 0 && reason == EINTR)
        return part_step::more;
    if (got < 0) {
        part->failure = {reason, false, part->offset, {}};
        return part_step::failed;
    }
    if (got == 0) {
        part->ended = part->offset < part->end;
        // The text the decoder still holds is counted before it is asked
        // whether the data ended whole.
        if (!part->input_ended) {
            part->decoder->give_input(&part->decoding, nullptr, 0);
            part->input_ended = true;
            part->needs_input = false;
            return part_step::more;
        }
        if (!part->decoder->finish(&part->decoding, &part->failure.decoding))
            return part_step::failed;
        return part_step::finished;
    }
    part->decoder->give_input(&part->decoding, part->input, static_cast<size_t>(got));
    part->needs_input = false;
    advance(part, static_cast<uint64_t>(got));
    return part_step::more;
}

// Decodes the next piece of a compressed part's text and counts it.
part_step decode_chunk(file_part *part, const byte_file &file, const part_job &job)
{
    if (!part->decoder_open) {
        if (!part->decoder->open(&part->decoding, part->begin, part->decoder_threads, &part->failure.decoding))
            return part_step::failed;
        part->decoder_open = true;
        part->needs_input = true;
    }
    if (part->needs_input)
        return read_for_decoder(part, file);
    const uint64_t fits = job.measure->room(&part->measure);
    if (fits == 0)
        return part_step::no_room;
    size_t produced = 0;
    const decode_step step = part->decoder->decode(&part->decoding, part->buffer, static_cast<size_t>(smaller(part->buffer_bytes, fits)),
                                                   &produced, &part->failure.decoding);
    job.measure->add(&part->measure, part->buffer, produced);
    if (step == decode_step::failed)
        return part_step::failed;
    part->needs_input = step == decode_step::needs_input;
    return part_step::more;
}

} // namespace

void close_part_decoder(file_part *part)
{
    if (part->decoder_open)
        part->decoder->close(&part->decoding);
    part->decoder_open = false;
}

void start_part(file_part *part, const part_job &job, uint64_t begin, uint64_t end, measure_output output)
{
    part->begin = begin;
    part->end = end;
    part->offset = begin;
    part->data_end = begin;
    part->ended = false;
    part->failure = {};
    part->done.store(0, std::memory_order_relaxed);
    // Bytes as stored until a decoder is given.
    part->decoder = nullptr;
    part->decoder_threads = 1;
    part->decoder_open = false;
    part->needs_input = false;
    part->input_ended = false;
    // Only a part at the file's start knows that it starts outside quotes;
    // the first part of a range counts as if it might not.
    measure_setup setup = job.setup;
    setup.starts_text = begin == 0;
    job.measure->start(&part->measure, setup);
    grow_part_output(part, job, output);
}

void grow_part_output(file_part *part, const part_job &job, measure_output output)
{
    part->output = output;
    job.measure->give_output(&part->measure, output);
}

part_step count_part_chunk(file_part *part, const byte_file &file, const part_job &job)
{
    if (part->decoder != nullptr)
        return decode_chunk(part, file, job);
    if (part->offset >= part->end)
        return part_step::finished;
    if (part->holes && part->offset >= part->data_end)
        return skip_hole(part, file, job);
    const uint64_t limit = part->holes ? smaller(part->end, part->data_end) : part->end;
    const uint64_t fits = job.measure->room(&part->measure);
    if (fits == 0)
        return part_step::no_room;
    const size_t n = static_cast<size_t>(smaller(smaller(limit - part->offset, part->buffer_bytes), fits));
    int reason = 0;
    const long long got = read_byte_file(&file, part->buffer, n, part->offset, &reason);
    if (got < 0 && reason == EINTR)
        return part_step::more;
    if (got < 0) {
        part->failure = {reason, false, part->offset, {}};
        return part_step::failed;
    }
    if (got == 0) {
        part->ended = true;
        return part_step::finished;
    }
    job.measure->add(&part->measure, part->buffer, static_cast<size_t>(got));
    advance(part, static_cast<uint64_t>(got));
    return part->offset >= part->end ? part_step::finished : part_step::more;
}

bool count_part_to_end(file_part *part, const byte_file &file, const part_job &job, const std::atomic<bool> &stop)
{
    part_step step = part_step::more;
    while (step == part_step::more && !stop.load(std::memory_order_relaxed))
        step = count_part_chunk(part, file, job);
    return step != part_step::failed;
}
