// One file's count in progress, shared by the loop that counts plain files
// in parts and the one that inflates gzip files. Plain data without a
// destructor: it stays alive across R calls that may jump, and the cleanup
// of the protected count releases what it holds, workers first.
#ifndef VANTREL_FILE_STATE_H
#define VANTREL_FILE_STATE_H

#include <cstddef>
#include <cstdint>

#include "dispatch/line_tally.h"
#include "files/byte_file.h"
#include "files/file_part.h"
#include "files/gzip_stream.h"
#include "files/interrupt_restart.h"
#include "files/part_crew.h"
#include "r/file_reading.h"

struct file_count {
    const file_name *name;
    count_order order;
    part_job job;
    byte_file file;
    interrupt_restart restart; // dropped while the count reads
    uint64_t start;  // where the count starts: 0, or the range's first byte
    uint64_t length; // the bytes it expects to count: the range's, else the size at opening
    bool ranged;     // else a file that grows is read on
    bool skip_holes; // the option allows the holes the system reports to be skipped
    file_part *parts; // contiguous, in the file's order; the last is the caller's
    unsigned part_total;
    part_crew *crew;  // the workers counting the other parts
    // A gzip file's compressed bytes, read from `offset` on, and the
    // inflated ones counted.
    uint64_t offset;
    uint8_t *input;
    size_t input_bytes;
    uint8_t *inflated;
    size_t inflated_bytes;
    gzip_stream gzip;
    // The results.
    uint64_t total;
    line_tally lines;
    size_t blocks;
    SEXP kept; // [0] the progress bar, [1] the block counts; protected by the caller
};

// Reads the next n bytes of the file from count->offset into buffer, fewer
// only at its end, which sets *ended. A read that a signal cut short lets R
// see an interrupt first.
size_t read_input(file_count *count, uint8_t *buffer, size_t n, bool *ended);

// Between two pieces: the interrupt check and the progress bar.
void check_in(file_count *count);

// A buffer for the count, freed by its cleanup; an R error if none.
uint8_t *count_buffer(const file_count *count, size_t n);

// Inflates the gzip file and counts its lines into count->lines.
void inflate_and_count(file_count *count);

#endif
