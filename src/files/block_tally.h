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
