// Bit counting with baseline x86-64 instructions only, for the 16-byte
// kernels that must run on processors without POPCNT (with only SSE2
// enabled, __builtin_popcountll becomes a slow libgcc call).
//
// The full count of a word costs a multiply per word. The kernels instead
// do the first two halving steps on each mask word, add two words' nibble
// counts, fold nibbles into bytes, and sum those byte fields over many
// words before paying for one multiply.
#ifndef VANTREL_PORTABLE_POPCOUNT_H
#define VANTREL_PORTABLE_POPCOUNT_H

#include <cstdint>

// Each nibble of the result holds the number of set bits in that nibble of x.
static inline uint64_t nibble_counts(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    return (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
}

// Set bits of two words as eight byte fields, each at most 16.
static inline uint64_t byte_counts(uint64_t a, uint64_t b)
{
    const uint64_t nibbles = nibble_counts(a) + nibble_counts(b);
    return (nibbles & 0x0F0F0F0F0F0F0F0FULL) + ((nibbles >> 4) & 0x0F0F0F0F0F0F0F0FULL);
}

// Byte fields that may add up past 255 summed through 16-bit fields: exact
// while each field stays below 256.
static inline uint64_t sum_byte_counts(uint64_t fields)
{
    const uint64_t pairs = (fields & 0x00FF00FF00FF00FFULL) + ((fields >> 8) & 0x00FF00FF00FF00FFULL);
    return (pairs * 0x0001000100010001ULL) >> 48;
}

static inline uint64_t portable_popcount64(uint64_t x)
{
    return sum_byte_counts(byte_counts(x, 0));
}

#endif
