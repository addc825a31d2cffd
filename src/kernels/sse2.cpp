// SSE2 kernel: 16-byte blocks, PCMPEQB against zero, PMOVMSKB, and a
// portable bit count (no POPCNT needed).
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("sse2")
// Inside the target: the carry-save step is inlined into the kernel, and
// all of it is static, so nothing wide leaks to other code.
#include "kernels/portable_popcount.h"
#if VTL_TARGET_NATIVE
#define SIMDE_X86_SSE2_NATIVE
#endif
#include <simde/x86/sse2.h>
VTL_SIMDE_NATIVE_FLAG(sse2, SIMDE_X86_SSE2_NATIVE);

// Four blocks fill one 64-bit mask word; the carry-save count takes the
// words in pairs and sixteen words per step.
enum : size_t { BLOCK = 16, WORD = 4, PAIR = 2 * WORD, UNROLL = 8 * PAIR };

static inline simde__m128i load_block(const uint8_t *p)
{
    return simde_mm_loadu_si128(reinterpret_cast<const simde__m128i *>(p));
}

// Bit i set when byte i of the block is zero.
static inline uint64_t zero_mask(simde__m128i block)
{
    const simde__m128i zero = simde_mm_setzero_si128();
    return static_cast<uint32_t>(simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(block, zero)));
}

static inline uint64_t count_zero_block(const uint8_t *p)
{
    return portable_popcount64(zero_mask(load_block(p)));
}

// The masks of WORD blocks side by side.
static inline uint64_t zero_mask_word(const simde__m128i *blocks)
{
    uint64_t word = 0;
    VTL_UNROLLED
    for (size_t i = 0; i < WORD; i++)
        word |= zero_mask(blocks[i]) << (BLOCK * i);
    return word;
}

// Adds the zero bytes of the PAIR blocks at p into ones; returns the carries.
static inline VTL_ALWAYS_INLINE uint64_t add_zero_pair(uint64_t &ones, const uint8_t *p)
{
    simde__m128i blocks[PAIR];
    VTL_UNROLLED
    for (size_t i = 0; i < PAIR; i++)
        blocks[i] = load_block(p + i * BLOCK);
    return carry_save_add(ones, zero_mask_word(blocks), zero_mask_word(blocks + WORD));
}

// Zero bytes of the UNROLL blocks at p, as far as they carry out of partial.
static inline uint64_t count_zero_step(const uint8_t *p, carry_save &partial)
{
    return carry_save_add16(partial, [p](uint64_t &ones, size_t pair) VTL_ALWAYS_INLINE {
        return add_zero_pair(ones, p + pair * PAIR * BLOCK);
    });
}

size_t count_nonzero_sse2(const uint8_t *data, size_t n)
{
    carry_save partial = {};
    uint64_t zeros = 0;
    size_t offset = 0;
    for (; offset + UNROLL * BLOCK <= n; offset += UNROLL * BLOCK)
        zeros += count_zero_step(data + offset, partial);
    // What is left of a step goes by pairs: one full count per eight blocks.
    for (; offset + PAIR * BLOCK <= n; offset += PAIR * BLOCK)
        zeros += 2 * portable_popcount64(add_zero_pair(partial.ones, data + offset));
    zeros += carry_save_total(partial);
    for (; offset + BLOCK <= n; offset += BLOCK)
        zeros += count_zero_block(data + offset);
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
