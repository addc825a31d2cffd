// Bit count with baseline x86-64 instructions only, for the 16-byte kernels
// that must run on processors without POPCNT (with only SSE2 enabled,
// __builtin_popcountll becomes a slow libgcc call).
#ifndef VANTREL_PORTABLE_POPCOUNT_H
#define VANTREL_PORTABLE_POPCOUNT_H

#include <cstdint>

static inline uint64_t portable_popcount64(uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return (x * 0x0101010101010101ULL) >> 56;
}

#endif
