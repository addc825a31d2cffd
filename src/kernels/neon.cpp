// NEON kernel: 16-byte blocks, CMEQ against zero, the zero lanes of each
// block summed across the vector. Advanced SIMD is baseline on AArch64, so
// no target switch is needed and SIMDe maps every intrinsic to its
// instruction.
#include "kernels/kernel_target.h"

#if defined(VTL_AARCH64)
#include <simde/arm/neon.h>
VTL_SIMDE_NATIVE_FLAG(neon, SIMDE_ARM_NEON_A64V8_NATIVE);

enum : size_t { BLOCK = 16, UNROLL = 4 };

// Zero bytes of the block at p: each equal lane is 0xFF, shifted down to 1
// and summed (at most 16, so the byte sum cannot wrap).
static inline uint64_t count_zero_block(const uint8_t *p)
{
    const simde_uint8x16_t equal = simde_vceqq_u8(simde_vld1q_u8(p), simde_vdupq_n_u8(0));
    return simde_vaddvq_u8(simde_vshrq_n_u8(equal, 7));
}

// Zero bytes of the UNROLL blocks at p.
static inline uint64_t count_zero_step(const uint8_t *p)
{
    uint64_t zeros = 0;
    VTL_UNROLLED
    for (size_t i = 0; i < UNROLL; i++)
        zeros += count_zero_block(p + i * BLOCK);
    return zeros;
}

size_t count_nonzero_neon(const uint8_t *data, size_t n)
{
    uint64_t zeros = 0;
    size_t offset = 0;
    for (; offset + UNROLL * BLOCK <= n; offset += UNROLL * BLOCK)
        zeros += count_zero_step(data + offset);
    for (; offset + BLOCK <= n; offset += BLOCK)
        zeros += count_zero_block(data + offset);
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}
#endif
