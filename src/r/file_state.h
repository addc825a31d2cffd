// One file's count in progress, shared by the loop that reads plain files
// and the one that inflates gzip files. Plain data without a destructor: it
// stays alive across R calls that may jump, and the cleanup of the
// protected count releases what it holds.
#ifndef VANTREL_FILE_STATE_H
#define VANTREL_FILE_STATE_H

#include <cstddef>
#include <cstdint>

#include "dispatch/line_tally.h"
#include "files/block_tally.h"
#include "files/bound_kernel.h"
#include "files/byte_file.h"
#include "files/gzip_stream.h"
#include "files/interrupt_restart.h"
#include "r/file_reading.h"

struct file_count {
    const file_name *name;
    count_order order;
    byte_file file;
    interrupt_restart restart; // dropped while the count reads
    double offset; // where the next read starts: bytes read or skipped as holes
    double start;  // where the count starts: 0, or the range's first byte
    double stop;   // where it stops: the range's end, else infinity (a file that grows is read on)
    double length; // the bytes it expects to count: the range's, else the size at opening
    bool skip_holes; // the option allows the holes the system reports to be skipped
    bool holes; // ... and they are being skipped now
    double data_end; // where the data last found ends, while holes are skipped
    uint8_t *buffer; // the bytes counted
    size_t buffer_bytes;
    uint8_t *input; // a gzip file's bytes, before they are inflated into buffer
    size_t input_bytes;
    gzip_stream gzip;
    block_tally<bound_kernel> tally; // blocks, or .count alone for a total
    uint64_t total;
    line_tally lines;
    SEXP kept; // [0] the progress bar, [1] the block counts; protected by the caller
};

// Fills n bytes of buffer from the file, fewer only at its end, which sets
// *ended. A read that a signal cut short lets R see an interrupt first.
size_t fill_from_file(file_count *count, uint8_t *buffer, size_t n, bool *ended);

// Counts the next n bytes of what the file holds.
void count_piece(file_count *count, const uint8_t *data, size_t n);

// Between two pieces: the interrupt check and the progress bar.
void check_in(file_count *count);

// A buffer for the count, freed by its cleanup; an R error if none.
uint8_t *count_buffer(const file_count *count, size_t n);

// Inflates and counts the rest of a gzip file, whose first `got` bytes are
// in the buffer; `ended` says whether they are all of it.
void inflate_and_count(file_count *count, size_t got, bool ended);

#endif
