// The loop every vector kernel runs, written once: UNROLL blocks per step,
// then the whole blocks left, then the tail byte by byte, with the zeros of
// all whole blocks subtracted once at the end (see kernels.h).
//
// A kernel includes this inside its own target region, after SIMDe, and
// hands count_nonzero_blocks a description K of its blocks:
//   K::BLOCK, K::UNROLL         block width in bytes, blocks per step
//   K::count_zero_block(p)      zero bytes of the block at p
// and, where block_kernel's defaults do not fit:
//   K::partial                  zero bits a step may leave uncounted
//   K::count_zero_step(p, s)    zero bytes of the UNROLL blocks at p, as far
//                               as they carry out of s
//   K::count_zero_rest(p, b, s) zero bytes of the b < UNROLL blocks at p,
//                               and all that s still holds
//   K::PREFETCH_FROM, K::PREFETCH_AHEAD
//                               from which size on a step hints the memory
//                               PREFETCH_AHEAD bytes on; 0: never
//
// Everything here has internal linkage (an unnamed namespace), and the
// templates are instantiated by each kernel for its own description. Each
// kernel's object therefore holds its own copy, compiled for its own target,
// and no symbol is shared between kernels: the linker can never keep a wide
// copy for a narrow kernel, as it may with inline functions of external
// linkage. For the same reason nothing here may include a standard header.
#ifndef VANTREL_BLOCK_LOOP_H
#define VANTREL_BLOCK_LOOP_H

#include "kernels/kernel_target.h"

namespace {

// What a description need not say: nothing carried from step to step, no
// prefetch, and steps and rest counted block by block.
template <typename K>
struct block_kernel {
    struct partial {};
    enum : size_t { PREFETCH_FROM = 0, PREFETCH_AHEAD = 0 };

    static uint64_t count_zero_step(const uint8_t *p, partial &)
    {
        uint64_t zeros = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < K::UNROLL; i++)
            zeros += K::count_zero_block(p + i * K::BLOCK);
        return zeros;
    }

    static uint64_t count_zero_rest(const uint8_t *p, size_t blocks, partial &)
    {
        uint64_t zeros = 0;
        for (size_t i = 0; i < blocks; i++)
            zeros += K::count_zero_block(p + i * K::BLOCK);
        return zeros;
    }
};

// Inlined so that the kernel's exported function holds the whole loop: the
// instruction check looks for wide code under the kernels' names only.
template <typename K>
VTL_ALWAYS_INLINE inline size_t count_nonzero_blocks(const uint8_t *data, size_t n)
{
    constexpr size_t STEP = K::UNROLL * K::BLOCK;
    typename K::partial partial = {};
    uint64_t zeros = 0;
    size_t offset = 0;
    // Non-temporal hints (the data is read once); they stop PREFETCH_AHEAD
    // short of the end, so none names memory past it.
    if constexpr (K::PREFETCH_FROM != 0)
        if (n >= K::PREFETCH_FROM)
            for (; offset + K::PREFETCH_AHEAD + STEP <= n; offset += STEP) {
                __builtin_prefetch(data + offset + K::PREFETCH_AHEAD, 0, 0);
                zeros += K::count_zero_step(data + offset, partial);
            }
    for (; offset + STEP <= n; offset += STEP)
        zeros += K::count_zero_step(data + offset, partial);
    const size_t blocks = (n - offset) / K::BLOCK;
    zeros += K::count_zero_rest(data + offset, blocks, partial);
    offset += blocks * K::BLOCK;
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

} // namespace

#endif
