// Bit counting with baseline x86-64 instructions only, for the 16-byte
// kernels that must run on processors without POPCNT (with only SSE2
// enabled, __builtin_popcountll becomes a slow libgcc call).
//
// The full count of a word costs about a dozen operations and a multiply.
// The kernels pay it once per sixteen mask words: a carry-save adder
// (Harley-Seal) sums the words bit by bit into words of weight 1, 2, 4 and 8,
// and only what carries out of the eights is counted as it goes.
#ifndef VANTREL_PORTABLE_POPCOUNT_H
#define VANTREL_PORTABLE_POPCOUNT_H

#include <cstddef>
#include <cstdint>

#include "kernels/kernel_target.h"

// The usual divide and conquer count: bit pairs, nibbles, bytes, then one
// multiply and shift to sum the bytes.
static inline uint64_t portable_popcount64(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return (x * 0x0101010101010101ULL) >> 56;
}

// Bits not yet counted, by weight: bit i of `twos` stands for two set bits
// at position i, and so on.
struct carry_save {
    uint64_t ones, twos, fours, eights;
};

// Adds words a and b into sum, bit by bit; returns the carries, which weigh
// twice as much as sum.
static inline uint64_t carry_save_add(uint64_t &sum, uint64_t a, uint64_t b)
{
    const uint64_t half = a ^ b;
    const uint64_t carries = (a & b) | (half & sum);
    sum ^= half;
    return carries;
}

// Adds sixteen words, given as eight pairs: add_pair(ones, i) adds pair i
// into ones and returns its carries. Returns the bits that carried out of
// the eights, already counted and weighed. The pairs are taken in order,
// which the order of a call's arguments would not promise: the hardware
// prefetcher follows ascending reads.
template <typename AddPair>
static VTL_ALWAYS_INLINE inline uint64_t carry_save_add16(carry_save &partial, AddPair add_pair)
{
    auto fours = [&](size_t pair) VTL_ALWAYS_INLINE {
        const uint64_t first = add_pair(partial.ones, pair);
        return carry_save_add(partial.twos, first, add_pair(partial.ones, pair + 1));
    };
    auto eights = [&](size_t pair) VTL_ALWAYS_INLINE {
        const uint64_t first = fours(pair);
        return carry_save_add(partial.fours, first, fours(pair + 2));
    };
    const uint64_t first = eights(0);
    return 16 * portable_popcount64(carry_save_add(partial.eights, first, eights(4)));
}

// The bits still held by a carry-save sum.
static inline uint64_t carry_save_total(const carry_save &partial)
{
    return 8 * portable_popcount64(partial.eights) + 4 * portable_popcount64(partial.fours) +
           2 * portable_popcount64(partial.twos) + portable_popcount64(partial.ones);
}

#endif
