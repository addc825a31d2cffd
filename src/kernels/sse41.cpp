// SSE4.1 kernel: the SSE2 kernel with a PTEST in front, so that all-zero
// data costs one test per 64 bytes instead of compares and a bit count.
#include "kernels/kernel_target.h"
#include "kernels/portable_popcount.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("sse4.1")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_SSE4_1_NATIVE
#endif
#include <simde/x86/sse4.1.h>
#if VTL_TARGET_NATIVE && !defined(SIMDE_X86_SSE4_1_NATIVE)
#error "SIMDe would emulate this kernel instead of using native instructions"
#endif

#if defined(SIMDE_X86_SSE4_1_NATIVE)
extern "C" const int simde_native_sse41 = 1;
#else
extern "C" const int simde_native_sse41 = 0;
#endif

static inline simde__m128i load16(const uint8_t *p)
{
    return simde_mm_loadu_si128(reinterpret_cast<const simde__m128i *>(p));
}

static inline bool all_zero(simde__m128i block)
{
    return simde_mm_testz_si128(block, block);
}

// Bit i set when byte i of the 16-byte block is zero.
static inline uint64_t zero_mask16(simde__m128i block)
{
    const simde__m128i zero = simde_mm_setzero_si128();
    return static_cast<uint32_t>(simde_mm_movemask_epi8(simde_mm_cmpeq_epi8(block, zero)));
}

// Zero bytes of the 64 bytes at p: one test when all are zero, else the
// four masks joined into one word for one bit count.
static inline uint64_t count_zero64(const uint8_t *p)
{
    const simde__m128i a = load16(p), b = load16(p + 16), c = load16(p + 32), d = load16(p + 48);
    if (all_zero(simde_mm_or_si128(simde_mm_or_si128(a, b), simde_mm_or_si128(c, d))))
        return 64;
    return portable_popcount64(zero_mask16(a) | zero_mask16(b) << 16 | zero_mask16(c) << 32 |
                               zero_mask16(d) << 48);
}

// Counts the zero bytes of the whole blocks: every block then adds W minus
// its zeros, summed once at the end.
size_t count_nonzero_sse41(const uint8_t *data, size_t n)
{
    uint64_t zeros_a = 0, zeros_b = 0, zeros_c = 0, zeros_d = 0;
    size_t offset = 0;
    for (; offset + 256 <= n; offset += 256) {
        zeros_a += count_zero64(data + offset);
        zeros_b += count_zero64(data + offset + 64);
        zeros_c += count_zero64(data + offset + 128);
        zeros_d += count_zero64(data + offset + 192);
    }
    for (; offset + 16 <= n; offset += 16) {
        const simde__m128i block = load16(data + offset);
        zeros_a += all_zero(block) ? 16 : portable_popcount64(zero_mask16(block));
    }
    const uint64_t zeros = zeros_a + zeros_b + zeros_c + zeros_d;
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
