// SSE2 kernel: 16-byte blocks, PCMPEQB against zero, PMOVMSKB, and a
// portable bit count (no POPCNT needed).
#include "kernels/kernel_target.h"
#include "kernels/portable_popcount.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("sse2")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_SSE2_NATIVE
#endif
#include <simde/x86/sse2.h>
#if VTL_TARGET_NATIVE && !defined(SIMDE_X86_SSE2_NATIVE)
#error "SIMDe would emulate this kernel instead of using native instructions"
#endif

#if defined(SIMDE_X86_SSE2_NATIVE)
extern "C" const int simde_native_sse2 = 1;
#else
extern "C" const int simde_native_sse2 = 0;
#endif

// A group of eight blocks gives one word of byte counts, each at most 16;
// seven such words still fit every byte below 256 before one sum.
enum : size_t { BLOCK = 16, GROUP = 8, UNROLL = GROUP * 7 };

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

// Zero bytes of the GROUP blocks at p, as byte counts.
static inline uint64_t zero_byte_counts(const uint8_t *p)
{
    simde__m128i blocks[GROUP];
    VTL_UNROLLED
    for (size_t i = 0; i < GROUP; i++)
        blocks[i] = load_block(p + i * BLOCK);
    uint64_t low = 0, high = 0;
    VTL_UNROLLED
    for (size_t i = 0; i < GROUP / 2; i++) {
        low |= zero_mask(blocks[i]) << (BLOCK * i);
        high |= zero_mask(blocks[i + GROUP / 2]) << (BLOCK * i);
    }
    return byte_counts(low, high);
}

// Zero bytes of the UNROLL blocks at p.
static inline uint64_t count_zero_step(const uint8_t *p)
{
    uint64_t counts = 0;
    VTL_UNROLLED
    for (size_t i = 0; i < UNROLL; i += GROUP)
        counts += zero_byte_counts(p + i * BLOCK);
    return sum_byte_counts(counts);
}

size_t count_nonzero_sse2(const uint8_t *data, size_t n)
{
    uint64_t zeros = 0;
    size_t offset = 0;
    for (; offset + UNROLL * BLOCK <= n; offset += UNROLL * BLOCK)
        zeros += count_zero_step(data + offset);
    // What is left of a step goes by groups, which a lone block costs twice.
    for (; offset + GROUP * BLOCK <= n; offset += GROUP * BLOCK)
        zeros += sum_byte_counts(zero_byte_counts(data + offset));
    for (; offset + BLOCK <= n; offset += BLOCK)
        zeros += count_zero_block(data + offset);
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
