// AVX-512BW kernel: 64-byte blocks, VPCMPEQB against zero straight into an
// opmask register, KMOVQ, POPCNT.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("avx512bw,popcnt")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_AVX512BW_NATIVE
#endif
#include <simde/x86/avx512.h>
#if VTL_TARGET_NATIVE && !defined(SIMDE_X86_AVX512BW_NATIVE)
#error "SIMDe would emulate this kernel instead of using native instructions"
#endif

#if defined(SIMDE_X86_AVX512BW_NATIVE)
extern "C" const int simde_native_avx512 = 1;
#else
extern "C" const int simde_native_avx512 = 0;
#endif

// Zero bytes of the 64-byte block at p.
static inline uint64_t count_zero64(const uint8_t *p)
{
    const simde__m512i block = simde_mm512_loadu_si512(p);
    const simde__m512i zero = simde_mm512_setzero_si512();
    const uint64_t mask = simde_mm512_cmpeq_epi8_mask(block, zero);
    return __builtin_popcountll(mask);
}

// Counts the zero bytes of the whole blocks: every block then adds W minus
// its zeros, summed once at the end.
size_t count_nonzero_avx512(const uint8_t *data, size_t n)
{
    uint64_t zeros_a = 0, zeros_b = 0, zeros_c = 0, zeros_d = 0;
    size_t offset = 0;
    for (; offset + 256 <= n; offset += 256) {
        zeros_a += count_zero64(data + offset);
        zeros_b += count_zero64(data + offset + 64);
        zeros_c += count_zero64(data + offset + 128);
        zeros_d += count_zero64(data + offset + 192);
    }
    for (; offset + 64 <= n; offset += 64)
        zeros_a += count_zero64(data + offset);
    const uint64_t zeros = zeros_a + zeros_b + zeros_c + zeros_d;
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
