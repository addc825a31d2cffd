// The byte histogram of every backend: the bytes of each 8-byte word go to
// four count tables in turn, so that a run of one value does not make each
// increment wait on the one before, and the tables are merged at the end.
// No vector method beat it here: the work is the stores to the tables.
//
// Included inside each kernel's target region, with internal linkage, so
// that every backend holds its own copy compiled for its own target (see
// block_loop.h); like it, it may include no standard header.
#ifndef VANTREL_BYTE_HISTOGRAM_H
#define VANTREL_BYTE_HISTOGRAM_H

#include "kernels/kernel_target.h"

namespace {

// 32-bit tables keep all four in 4 KiB of L1; a chunk of 2^30 bytes gives
// none of them more than 2^28 counts before they are emptied into the
// 64-bit totals.
enum : size_t { HISTOGRAM_TABLES = 4, HISTOGRAM_CHUNK = size_t{1} << 30 };

VTL_ALWAYS_INLINE inline void add_chunk_histogram(const uint8_t *data, size_t n, uint64_t *counts)
{
    uint32_t tables[HISTOGRAM_TABLES][256] = {};
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t word;
        __builtin_memcpy(&word, data + i, 8);
        VTL_UNROLLED
        for (size_t byte = 0; byte < 8; byte++)
            tables[byte % HISTOGRAM_TABLES][(word >> (8 * byte)) & 0xFF]++;
    }
    VTL_SCALAR_LOOP
    for (; i < n; i++)
        tables[0][data[i]]++;
    for (size_t value = 0; value < 256; value++) {
        uint64_t total = 0;
        VTL_UNROLLED
        for (size_t table = 0; table < HISTOGRAM_TABLES; table++)
            total += tables[table][value];
        counts[value] += total;
    }
}

VTL_ALWAYS_INLINE inline void add_byte_histogram(const uint8_t *data, size_t n, uint64_t *counts)
{
    while (n > 0) {
        const size_t length = n < HISTOGRAM_CHUNK ? n : HISTOGRAM_CHUNK;
        add_chunk_histogram(data, length, counts);
        data += length;
        n -= length;
    }
}

} // namespace

#endif
