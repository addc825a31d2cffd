// The blocks of the 16-byte kernels (SSE2, SSE4.1): PCMPEQB against zero,
// PMOVMSKB, four masks side by side in one 64-bit word, and the words summed
// by the carry-save count of portable_popcount.h, so that no POPCNT is
// needed. The kernels differ only in their zero test: SSE4.1 skips the
// compares of all-zero blocks after one PTEST.
//
// Include after SIMDe's SSE2 header, inside the kernel's target region. As in
// block_loop.h, all of it has internal linkage and is instantiated per kernel.
#ifndef VANTREL_MASK_WORD_BLOCKS_H
#define VANTREL_MASK_WORD_BLOCKS_H

#include "kernels/block_loop.h"
#include "kernels/portable_popcount.h"

namespace {

// The zero test of a kernel that has none: every block is compared.
struct no_zero_test {
    static bool all_zero(simde__m128i) { return false; }
};

// ZeroTest::all_zero(v) is true only when every byte of v is zero.
template <typename ZeroTest>
struct mask_word_blocks : block_kernel<mask_word_blocks<ZeroTest>> {
    // Four blocks fill one 64-bit mask word; the carry-save count takes the
    // words in pairs and sixteen words per step.
    enum : size_t { BLOCK = 16, WORD = 4, PAIR = 2 * WORD, UNROLL = 8 * PAIR };
    typedef carry_save partial;

    static simde__m128i load_block(const uint8_t *p)
    {
        return simde_mm_loadu_si128(reinterpret_cast<const simde__m128i *>(p));
    }

    // Bit i set when byte i of the block is zero.
    static uint64_t zero_mask(simde__m128i block)
    {
        const simde__m128i zero = simde_mm_setzero_si128();
        return static_cast<uint32_t>(simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(block, zero)));
    }

    static uint64_t count_zero_block(const uint8_t *p)
    {
        const simde__m128i block = load_block(p);
        return ZeroTest::all_zero(block) ? BLOCK : portable_popcount64(zero_mask(block));
    }

    // The masks of WORD blocks side by side.
    static uint64_t zero_mask_word(const simde__m128i *blocks)
    {
        uint64_t word = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < WORD; i++)
            word |= zero_mask(blocks[i]) << (BLOCK * i);
        return word;
    }

    // Adds the zero bytes of the PAIR blocks at p into ones; returns the
    // carries. Two all-zero words leave ones as it was and carry every bit.
    static VTL_ALWAYS_INLINE uint64_t add_zero_pair(uint64_t &ones, const uint8_t *p)
    {
        simde__m128i blocks[PAIR];
        simde__m128i any = simde_mm_setzero_si128();
        VTL_UNROLLED
        for (size_t i = 0; i < PAIR; i++)
            any = simde_mm_or_si128(any, blocks[i] = load_block(p + i * BLOCK));
        if (ZeroTest::all_zero(any))
            return ~uint64_t{0};
        return carry_save_add(ones, zero_mask_word(blocks), zero_mask_word(blocks + WORD));
    }

    static VTL_ALWAYS_INLINE uint64_t count_zero_step(const uint8_t *p, carry_save &partial)
    {
        return carry_save_add16(partial, [p](uint64_t &ones, size_t pair) VTL_ALWAYS_INLINE {
            return add_zero_pair(ones, p + pair * PAIR * BLOCK);
        });
    }

    // What is left of a step goes by pairs, one full count per eight blocks,
    // then block by block once partial is counted out.
    static uint64_t count_zero_rest(const uint8_t *p, size_t blocks, carry_save &partial)
    {
        uint64_t zeros = 0;
        size_t i = 0;
        for (; i + PAIR <= blocks; i += PAIR)
            zeros += 2 * portable_popcount64(add_zero_pair(partial.ones, p + i * BLOCK));
        zeros += carry_save_total(partial);
        for (; i < blocks; i++)
            zeros += count_zero_block(p + i * BLOCK);
        return zeros;
    }
};

} // namespace

#endif
