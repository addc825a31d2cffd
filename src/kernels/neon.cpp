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
    // The typed masks narrow as the byte masks do: four bits a byte.
    enum : size_t { BLOCK = 16, UNROLL = 4, MASK_BITS = 4, INT32_MASK_BITS = 16, DOUBLE_MASK_BITS = 32 };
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
        return narrowed_mask(simde_vceqq_u8(block, needle));
    }

    static vector broadcast32(int32_t value)
    {
        return simde_vreinterpretq_u8_s32(simde_vdupq_n_s32(value));
    }

    static uint64_t equal_mask32(vector block, vector needle)
    {
        return narrowed_mask(simde_vreinterpretq_u8_u32(
            simde_vceqq_s32(simde_vreinterpretq_s32_u8(block), simde_vreinterpretq_s32_u8(needle))));
    }

    static uint64_t zero_mask64(vector block)
    {
        const simde_float64x2_t values = simde_vreinterpretq_f64_u8(block);
        return narrowed_mask(simde_vreinterpretq_u8_u64(simde_vceqq_f64(values, simde_vdupq_n_f64(0.0))));
    }

    // A NaN is the lane that does not equal itself.
    static uint64_t nan_mask64(vector block)
    {
        const simde_float64x2_t values = simde_vreinterpretq_f64_u8(block);
        return ~narrowed_mask(simde_vreinterpretq_u8_u64(simde_vceqq_f64(values, values)));
    }

    static vector bitwise_or(vector a, vector b)
    {
        return simde_vorrq_u8(a, b);
    }

    // Four bits of each byte of a compare's result, in 64 bits.
    static uint64_t narrowed_mask(simde_uint8x16_t compared)
    {
        const simde_uint16x8_t halves = simde_vreinterpretq_u16_u8(compared);
        return simde_vget_lane_u64(simde_vreinterpret_u64_u8(simde_vshrn_n_u16(halves, 4)), 0);
    }

    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_block(const Job &job, const uint8_t *p)
    {
        return __builtin_popcountll(job.mask(p)) / MASK_BITS;
    }

    // One bit a byte, as the quote masks need: each lane's bit weight kept
    // where it matched, then three rounds of pairwise adds gather the
    // weights of 8 lanes into each byte. The quote state itself goes by the
    // shift ladder, since PMULL belongs to the optional crypto extension,
    // which this backend's selection does not ask for.
    static VTL_ALWAYS_INLINE uint64_t word_mask(const uint8_t *p, vector needle)
    {
        static const uint8_t weights[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const simde_uint8x16_t weight = simde_vld1q_u8(weights);
        simde_uint8x16_t lanes[4];
        for (size_t i = 0; i < 4; i++)
            lanes[i] = simde_vandq_u8(simde_vceqq_u8(load(p + i * BLOCK), needle), weight);
        const simde_uint8x16_t pairs = simde_vpaddq_u8(simde_vpaddq_u8(lanes[0], lanes[1]),
                                                       simde_vpaddq_u8(lanes[2], lanes[3]));
        const simde_uint8x16_t bytes = simde_vpaddq_u8(pairs, pairs);
        return simde_vgetq_lane_u64(simde_vreinterpretq_u64_u8(bytes), 0);
    }
};

} // namespace

VTL_DEFINE_KERNELS(neon, neon_blocks);
#endif
