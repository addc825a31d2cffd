// Counts beyond one buffer through one kernel: over several threads, and
// block by block. The R routines and the C interface both count here.
#ifndef VANTREL_COUNTING_H
#define VANTREL_COUNTING_H

#include <cstddef>
#include <cstdint>

#include "dispatch/dispatch.h"
#include "dispatch/parts.h"

// How many blocks of `size` bytes cover n bytes, the last one possibly short.
inline size_t block_count(size_t n, size_t size)
{
    return n / size + (n % size != 0);
}

// The non-zero count of each block of `size` (> 0) bytes of [data, data+n)
// into counts[0 .. block_count(n, size)), by one kernel.
template <typename Count>
void count_blocks_by(count_kernel kernel, const uint8_t *data, size_t n, size_t size, Count *counts)
{
    for (size_t block = 0; n > 0; block++) {
        const size_t length = n < size ? n : size;
        counts[block] = static_cast<Count>(kernel(data, length));
        data += length;
        n -= length;
    }
}

// The same on up to `threads` threads, each on whole blocks: one kernel for
// the whole count, even if the backend changes meanwhile.
template <typename Count>
void count_blocks_threaded(const uint8_t *data, size_t n, size_t size, unsigned threads, Count *counts)
{
    const count_kernel kernel = installed_kernel();
    run_in_parts(n, size, part_count(n, threads), [=](unsigned, size_t begin, size_t end) {
        count_blocks_by(kernel, data + begin, end - begin, size, counts + begin / size);
    });
}

// The non-zero bytes of [data, data+n) on up to `threads` threads.
size_t count_threaded(const uint8_t *data, size_t n, unsigned threads);

#endif
