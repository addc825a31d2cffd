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
    return static_cast<uint32_t>(simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(block, zero)));
}

// Masks of the four blocks at p joined into one word, so one bit count serves 64 bytes.
static inline uint64_t zero_mask64(const uint8_t *p)
{
    return zero_mask16(p) | zero_mask16(p + 16) << 16 | zero_mask16(p + 32) << 32 |
           zero_mask16(p + 48) << 48;
}

// Counts the zero bytes of the whole blocks: every block then adds W minus
// its zeros, summed once at the end.
size_t count_nonzero_sse2(const uint8_t *data, size_t n)
{
    uint64_t zeros_a = 0, zeros_b = 0, zeros_c = 0, zeros_d = 0;
    size_t offset = 0;
    for (; offset + 256 <= n; offset += 256) {
        zeros_a += portable_popcount64(zero_mask64(data + offset));
        zeros_b += portable_popcount64(zero_mask64(data + offset + 64));
        zeros_c += portable_popcount64(zero_mask64(data + offset + 128));
        zeros_d += portable_popcount64(zero_mask64(data + offset + 192));
    }
    for (; offset + 16 <= n; offset += 16)
        zeros_a += portable_popcount64(zero_mask16(data + offset));
    const uint64_t zeros = zeros_a + zeros_b + zeros_c + zeros_d;
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
