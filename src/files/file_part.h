// One contiguous part of a file, read by positional reads into a buffer of
// its own and counted chunk by chunk, so that several threads can count the
// parts of one file at once, each knowing nothing of R or of the others.
// Holes the system reports are counted without being read. What a part
// counts is its measure's business: the part only hands it bytes.
#ifndef VANTREL_FILE_PART_H
#define VANTREL_FILE_PART_H

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "files/byte_file.h"
#include "formats/decoder.h"
#include "measures/measure.h"

// What every part of one count counts.
struct part_job {
    const measure_kind *measure;
    measure_setup setup;
};

// Why a part stopped short: the system's error number, what it was doing,
// and at which byte of the file; or why its decoder failed.
struct part_failure {
    int error;
    bool finding_data; // asking where data begins, rather than reading
    uint64_t offset;
    decode_failure decoding; // its reason is null unless the decoder failed
};

struct file_part {
    uint64_t begin;
    uint64_t end;    // past the last byte to count; UINT64_MAX reads to the file's end
    uint64_t offset; // where the next read starts: bytes before it are counted
    bool holes;      // holes are skipped: the file may have some and the option allows
    uint64_t data_end; // where the data found last ends, while holes are skipped
    bool ended;        // the file ended at `offset`, before `end`
    uint8_t *buffer;
    size_t buffer_bytes;
    measure_output output; // the part's slice of a block map, from its first block
    measure_state measure;
    // A compressed part's decoder, which starts at `begin`, and the bytes
    // read for it; the text it decodes goes to `buffer` and is counted.
    const decoder_kind *decoder; // null: the bytes are counted as stored
    unsigned decoder_threads;    // for a threaded decoder
    decoder_state decoding;
    bool decoder_open;
    bool needs_input;
    bool input_ended; // the decoder was told so
    uint8_t *input;
    size_t input_bytes;
    part_failure failure;
    // The bytes behind `offset`, for another thread's progress bar.
    std::atomic<uint64_t> done;
};

// Sets up a part of [begin, end) before its first chunk, with its slice of
// the output; the buffer, the holes and a decoder with its input buffer
// are the caller's to set.
void start_part(file_part *part, const part_job &job, uint64_t begin, uint64_t end, measure_output output);

// A larger slice of the output, from the same first block, for a file that
// grew.
void grow_part_output(file_part *part, const part_job &job, measure_output output);

enum class part_step {
    more,     // a chunk was counted, or a signal cut a read short: call again
    finished, // the part is counted, to `end` or to the file's end
    no_room,  // the output needs more room: grow it and call again
    failed,   // see part->failure
};

// Counts the next chunk of the part, or the next hole; or decodes and
// counts the next piece of its text.
part_step count_part_chunk(file_part *part, const byte_file &file, const part_job &job);

// Counts the part to its end on a worker, looking at `stop` between chunks;
// false when it failed. A worker's room for output is the part's own.
bool count_part_to_end(file_part *part, const byte_file &file, const part_job &job, const std::atomic<bool> &stop);

// Ends the part's decoder, if it started one.
void close_part_decoder(file_part *part);

#endif
