// One file's count in progress, shared by the loop that counts plain files
// in parts and the one that inflates gzip files. Plain data without a
// destructor: it stays alive across R calls that may jump, and the cleanup
// of the protected count releases what it holds, workers first.
#ifndef VANTREL_FILE_STATE_H
#define VANTREL_FILE_STATE_H

#include <cstddef>
#include <cstdint>

#include "files/byte_file.h"
#include "files/file_part.h"
#include "files/gzip_stream.h"
#include "files/interrupt_restart.h"
#include "files/worker_crew.h"
#include "r/file_reading.h"

// Reads of this size are counted from the cache they were just copied into:
// on an 8-core Zen 5 VM (1 MiB of L2 a core) one thread read and counted a
// cached GiB in 0.068 to 0.071 s with reads of 128 to 512 KiB, 0.085 s
// with 1 or 2 MiB (cat: 0.074 s). The middle of the fast ones leaves room
// on cores with a smaller L2.
constexpr size_t CHUNK_BYTES = size_t{256} << 10;
// How long the calling thread waits for its workers between two looks at
// the interrupt and the progress bar.
constexpr unsigned WAIT_MILLISECONDS = 50;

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
    worker_crew *crew; // the workers counting the other parts
    // A gzip file's compressed bytes, read from `offset` on, and the
    // inflated ones counted.
    uint64_t offset;
    uint8_t *input;
    size_t input_bytes;
    uint8_t *inflated;
    size_t inflated_bytes;
    gzip_stream gzip;
    // The parts' measures joined in order, and the inflated text's.
    measure_state result;
    measure_state inflated_measure;
    SEXP kept; // [0] the progress bar, [1] the block counts; protected by the caller
};

// Whether option vantrel.skip_holes lets holes the system reports be
// skipped: any value but FALSE does.
bool holes_wanted();

// What each part of a file counts for the order.
part_job job_of(const count_order &order);

// Reads the next n bytes of the file from count->offset into buffer, fewer
// only at its end, which sets *ended. A read that a signal cut short lets R
// see an interrupt first.
size_t read_input(file_count *count, uint8_t *buffer, size_t n, bool *ended);

// Between two pieces: the interrupt check and the progress bar.
void check_in(file_count *count);

// A buffer for the count, freed by its cleanup; an R error if none.
uint8_t *count_buffer(const file_count *count, size_t n);

// Inflates the gzip file and counts its text into count->result.
void inflate_and_count(file_count *count);

#endif
