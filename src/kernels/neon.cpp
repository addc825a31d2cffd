// NEON kernels: 16-byte blocks, CMEQ against the byte looked for, each
// block's lanes narrowed to four mask bits a byte (SHRN) and counted.
// Advanced SIMD is baseline on AArch64, so no target switch is needed and
// SIMDe maps every intrinsic to its instruction.
#include "kernels/kernel_target.h"

#if defined(VTL_AARCH64)
#include <simde/arm/neon.h>
#include "kernels/block_loop.h"
VTL_SIMDE_NATIVE_FLAG(neon, SIMDE_ARM_NEON_A64V8_NATIVE);

namespace {

struct neon_blocks : block_kernel<neon_blocks> {
    enum : size_t { BLOCK = 16, UNROLL = 4, MASK_BITS = 4 };
    typedef simde_uint8x16_t vector;

    static vector broadcast(uint8_t byte)
    {
        return simde_vdupq_n_u8(byte);
    }

    static vector load(const uint8_t *p)
    {
        return simde_vld1q_u8(p);
    }

    // NEON has no byte mask move: the 0xFF lanes of the compare, shifted
    // and narrowed by four bits, leave one nibble per lane in 64 bits.
    static uint64_t equal_mask(vector block, vector needle)
    {
        const simde_uint16x8_t equal = simde_vreinterpretq_u16_u8(simde_vceqq_u8(block, needle));
        return simde_vget_lane_u64(simde_vreinterpret_u64_u8(simde_vshrn_n_u16(equal, 4)), 0);
    }

    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_block(const Job &job, const uint8_t *p)
    {
        return __builtin_popcountll(job.mask(p)) / MASK_BITS;
    }
};

} // namespace

VTL_DEFINE_KERNELS(neon, neon_blocks);
#endif
