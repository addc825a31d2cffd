// NEON kernel: 16-byte blocks, CMEQ against zero, the zero lanes of each
// block summed across the vector. Advanced SIMD is baseline on AArch64, so
// no target switch is needed and SIMDe maps every intrinsic to its
// instruction.
#include "kernels/kernels.h"

#if defined(VTL_AARCH64)
#include <simde/arm/neon.h>
#if defined(__ARM_NEON) && !defined(SIMDE_ARM_NEON_A64V8_NATIVE)
#error "SIMDe would emulate this kernel instead of using native instructions"
#endif

#if defined(SIMDE_ARM_NEON_A64V8_NATIVE)
extern "C" const int simde_native_neon = 1;
#else
extern "C" const int simde_native_neon = 0;
#endif

// Zero bytes of the 16-byte block at p: each equal lane is 0xFF, shifted
// down to 1 and summed (at most 16, so the byte sum cannot wrap).
static inline uint64_t count_zero16(const uint8_t *p)
{
    const simde_uint8x16_t equal = simde_vceqq_u8(simde_vld1q_u8(p), simde_vdupq_n_u8(0));
    return simde_vaddvq_u8(simde_vshrq_n_u8(equal, 7));
}

// Counts the zero bytes of the whole blocks: every block then adds W minus
// its zeros, summed once at the end.
size_t count_nonzero_neon(const uint8_t *data, size_t n)
{
    uint64_t zeros_a = 0, zeros_b = 0, zeros_c = 0, zeros_d = 0;
    size_t offset = 0;
    for (; offset + 64 <= n; offset += 64) {
        zeros_a += count_zero16(data + offset);
        zeros_b += count_zero16(data + offset + 16);
        zeros_c += count_zero16(data + offset + 32);
        zeros_d += count_zero16(data + offset + 48);
    }
    for (; offset + 16 <= n; offset += 16)
        zeros_a += count_zero16(data + offset);
    const uint64_t zeros = zeros_a + zeros_b + zeros_c + zeros_d;
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}
#endif
