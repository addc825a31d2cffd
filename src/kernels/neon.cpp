// NEON kernel: 16-byte blocks, CMEQ against zero, the zero lanes of each
// block summed across the vector. Advanced SIMD is baseline on AArch64, so
// no target switch is needed and SIMDe maps every intrinsic to its
// instruction.
#include "kernels/kernel_target.h"

#if defined(VTL_AARCH64)
#include <simde/arm/neon.h>
#include "kernels/block_loop.h"
VTL_SIMDE_NATIVE_FLAG(neon, SIMDE_ARM_NEON_A64V8_NATIVE);

namespace {

struct neon_blocks : block_kernel<neon_blocks> {
    enum : size_t { BLOCK = 16, UNROLL = 4 };

    // Each equal lane is 0xFF, shifted down to 1 and summed (at most 16, so
    // the byte sum cannot wrap).
    static uint64_t count_zero_block(const uint8_t *p)
    {
        const simde_uint8x16_t equal = simde_vceqq_u8(simde_vld1q_u8(p), simde_vdupq_n_u8(0));
        return simde_vaddvq_u8(simde_vshrq_n_u8(equal, 7));
    }
};

} // namespace

size_t count_nonzero_neon(const uint8_t *data, size_t n)
{
    return count_nonzero_blocks<neon_blocks>(data, n);
}
#endif
