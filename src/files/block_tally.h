// The count of each block of bytes that arrive in chunks: a block may begin
// in one chunk and end in a later one, so its count so far is carried over.
// Counter is what counts a piece, count(data, n), such as a bound_kernel.
#ifndef VANTREL_BLOCK_TALLY_H
#define VANTREL_BLOCK_TALLY_H

#include <cstddef>
#include <cstdint>

#include "dispatch/counting.h"

template <typename Counter>
struct block_tally {
    Counter count;
    size_t size;          // the block size, > 0
    size_t carried;       // bytes of the unfinished block seen so far
    size_t carried_count; // their count
    size_t finished;      // blocks counted and stored
};

// How many counts the next n bytes may store, the unfinished block included.
template <typename Counter>
size_t blocks_ahead(const block_tally<Counter> &tally, size_t n)
{
    return block_count(tally.carried + n, tally.size);
}

// Counts n more bytes into counts[tally->finished ...], which has room for
// blocks_ahead(*tally, n) more.
template <typename Counter, typename Count>
void tally_chunk(block_tally<Counter> *tally, const uint8_t *data, size_t n, Count *counts)
{
    if (tally->carried > 0) {
        const size_t missing = tally->size - tally->carried;
        const size_t taken = n < missing ? n : missing;
        tally->carried_count += tally->count(data, taken);
        tally->carried += taken;
        data += taken;
        n -= taken;
        if (tally->carried < tally->size)
            return;
        counts[tally->finished++] = static_cast<Count>(tally->carried_count);
        tally->carried = 0;
    }
    const size_t whole = n - n % tally->size;
    count_blocks_by(tally->count, data, whole, tally->size, counts + tally->finished);
    tally->finished += whole / tally->size;
    tally->carried = n - whole;
    tally->carried_count = tally->carried > 0 ? tally->count(data + whole, tally->carried) : 0;
}

// Counts n more bytes that are not read, each counting `each` (0 or 1),
// such as the zero bytes of a hole; counts has room as for tally_chunk.
template <typename Counter, typename Count>
void tally_uniform(block_tally<Counter> *tally, size_t n, size_t each, Count *counts)
{
    if (tally->carried > 0) {
        const size_t missing = tally->size - tally->carried;
        const size_t taken = n < missing ? n : missing;
        tally->carried_count += taken * each;
        tally->carried += taken;
        n -= taken;
        if (tally->carried < tally->size)
            return;
        counts[tally->finished++] = static_cast<Count>(tally->carried_count);
        tally->carried = 0;
    }
    const size_t whole = n / tally->size;
    const Count full = static_cast<Count>(tally->size * each);
    for (size_t i = 0; i < whole; i++)
        counts[tally->finished + i] = full;
    tally->finished += whole;
    tally->carried = n % tally->size;
    tally->carried_count = tally->carried * each;
}

// Stores the last, shorter block, if the bytes ended inside one.
template <typename Counter, typename Count>
void tally_end(block_tally<Counter> *tally, Count *counts)
{
    if (tally->carried == 0)
        return;
    counts[tally->finished++] = static_cast<Count>(tally->carried_count);
    tally->carried = 0;
}

#endif
