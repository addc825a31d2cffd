// SSE2 kernel: 16-byte blocks, PCMPEQB against zero, PMOVMSKB, and a portable
// bit count over the masks of four blocks at once (no POPCNT needed).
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

// Bit i set when byte i of the 16-byte block at p is zero.
static inline uint64_t zero_mask16(const uint8_t *p)
{
    const simde__m128i block = simde_mm_loadu_si128(reinterpret_cast<const simde__m128i *>(p));
    const simde__m128i zero = simde_mm_setzero_si128();
    return static_cast<uint16_t>(simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(block, zero)));
}

// Masks of the four blocks at p joined into one word, so one bit count serves 64 bytes.
static inline uint64_t zero_mask64(const uint8_t *p)
{
    return zero_mask16(p) | zero_mask16(p + 16) << 16 | zero_mask16(p + 32) << 32 |
           zero_mask16(p + 48) << 48;
}

size_t count_nonzero_sse2(const uint8_t *data, size_t n)
{
    uint64_t count_a = 0, count_b = 0;
    size_t offset = 0;
    for (; offset + 128 <= n; offset += 128) {
        count_a += 64 - portable_popcount64(zero_mask64(data + offset));
        count_b += 64 - portable_popcount64(zero_mask64(data + offset + 64));
    }
    for (; offset + 16 <= n; offset += 16)
        count_a += 16 - portable_popcount64(zero_mask16(data + offset));
    return count_a + count_b + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
