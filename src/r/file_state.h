// One file's count in progress, shared by the loop that counts files in
// parts and the side that sets up decoders for compressed ones. Plain data without a
// destructor: it stays alive across R calls that may jump, and the cleanup
// of the protected count releases what it holds, workers first.
#ifndef VANTREL_FILE_STATE_H
#define VANTREL_FILE_STATE_H

#include <cstddef>
#include <cstdint>

#include "files/byte_file.h"
#include "files/file_part.h"
#include "formats/formats.h"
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
    uint64_t offset; // where read_input reads next
    const file_format *format; // of a compressed file whose text is counted, else null
    // The parts' measures joined in order.
    measure_state result;
    SEXP kept; // [0] the block counts; protected by the caller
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

// The format of a file whose text is counted, null for plain text; an R
// error for a format this build does not read and for a range of a
// compressed file.
const file_format *text_format(file_count *count);

// How many parts the compressed file is decoded in, with the offsets where
// they begin in edges[0 .. parts] (the last UINT64_MAX).
unsigned decoded_parts(file_count *count, uint64_t *edges);

// Sets a part of a compressed file up with its decoder and input buffer.
void give_decoder(file_count *count, file_part *part);

// The R error for a decoder's failure.
[[noreturn]] void raise_decoding_failure(const file_count *count, const decode_failure &failure);

#endif
