// The blocks of the 16-byte kernels (SSE2, SSE4.1): PCMPEQB against the byte
// looked for, PMOVMSKB, four masks side by side in one 64-bit word, and the
// words summed by the carry-save count of portable_popcount.h, so that no
// POPCNT is needed. The kernels differ only in their zero test: SSE4.1
// skips the compares of all-zero blocks after one PTEST, since every job
// knows what such a block holds.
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
    typedef simde__m128i vector;

    static vector broadcast(uint8_t byte)
    {
        return simde_mm_set1_epi8(static_cast<char>(byte));
    }

    static vector load(const uint8_t *p)
    {
        return simde_mm_loadu_si128(reinterpret_cast<const simde__m128i *>(p));
    }

    static uint64_t equal_mask(vector block, vector needle)
    {
        return static_cast<uint32_t>(simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(block, needle)));
    }

    static vector broadcast32(int32_t value)
    {
        return simde_mm_set1_epi32(value);
    }

    static uint64_t equal_mask32(vector block, vector needle)
    {
        return static_cast<uint32_t>(simde_mm_movemask_ps(simde_mm_castsi128_ps(simde_mm_cmpeq_epi32(block, needle))));
    }

    // SSE2 has no 64-bit integer compare, but compares doubles.
    static uint64_t zero_mask64(vector block)
    {
        const simde__m128d values = simde_mm_castsi128_pd(block);
        return static_cast<uint32_t>(simde_mm_movemask_pd(simde_mm_cmpeq_pd(values, simde_mm_setzero_pd())));
    }

    static uint64_t nan_mask64(vector block)
    {
        const simde__m128d values = simde_mm_castsi128_pd(block);
        return static_cast<uint32_t>(simde_mm_movemask_pd(simde_mm_cmpunord_pd(values, values)));
    }

    static vector bitwise_or(vector a, vector b)
    {
        return simde_mm_or_si128(a, b);
    }

    static bool all_zero(vector v)
    {
        return ZeroTest::all_zero(v);
    }

    static uint64_t popcount(uint64_t word)
    {
        return portable_popcount64(word);
    }

    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_block(const Job &job, const uint8_t *p)
    {
        if (ZeroTest::all_zero(load(p)))
            return job.matches_zero ? BLOCK : 0;
        return portable_popcount64(job.mask(p));
    }

    // The masks of WORD blocks side by side.
    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t mask_word(const Job &job, const uint8_t *p)
    {
        uint64_t word = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < WORD; i++)
            word |= job.mask(p + i * BLOCK) << (BLOCK * i);
        return word;
    }

    // Adds the matches of the PAIR blocks at p into ones; returns the
    // carries. Two all-zero words that match in every byte leave ones as it
    // was and carry every bit; two that match nowhere carry nothing.
    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t add_match_pair(const Job &job, uint64_t &ones, const uint8_t *p)
    {
        vector any = simde_mm_setzero_si128();
        VTL_UNROLLED
        for (size_t i = 0; i < PAIR; i++)
            any = simde_mm_or_si128(any, load(p + i * BLOCK));
        if (ZeroTest::all_zero(any))
            return job.matches_zero ? ~uint64_t{0} : 0;
        return carry_save_add(ones, mask_word(job, p), mask_word(job, p + WORD * BLOCK));
    }

    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_step(const Job &job, const uint8_t *p, carry_save &partial)
    {
        return carry_save_add16(partial, [&job, p](uint64_t &ones, size_t pair) VTL_ALWAYS_INLINE {
            return add_match_pair(job, ones, p + pair * PAIR * BLOCK);
        });
    }

    // What is left of a step goes by pairs, one full count per eight blocks,
    // then block by block once partial is counted out.
    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_rest(const Job &job, const uint8_t *p, size_t blocks, carry_save &partial)
    {
        uint64_t matches = 0;
        size_t i = 0;
        for (; i + PAIR <= blocks; i += PAIR)
            matches += 2 * portable_popcount64(add_match_pair(job, partial.ones, p + i * BLOCK));
        matches += carry_save_total(partial);
        for (; i < blocks; i++)
            matches += count_block(job, p + i * BLOCK);
        return matches;
    }
};

} // namespace

#endif
