// AVX2 kernel: 32-byte blocks, VPCMPEQB against zero, VPMOVMSKB, POPCNT.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("avx2,popcnt")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_AVX2_NATIVE
#endif
#include <simde/x86/avx2.h>
#include "kernels/block_loop.h"
VTL_SIMDE_NATIVE_FLAG(avx2, SIMDE_X86_AVX2_NATIVE);

namespace {

struct avx2_blocks : block_kernel<avx2_blocks> {
    // Sixteen blocks per step measured faster than eight in cache (0.38 of
    // the read against 0.33 at 32 KiB), where AVX-512 gains nothing from
    // sixteen.
    enum : size_t { BLOCK = 32, UNROLL = 16 };

    // Bit i set when byte i of the block at p is zero.
    static uint64_t zero_mask(const uint8_t *p)
    {
        const simde__m256i block = simde_mm256_loadu_si256(reinterpret_cast<const simde__m256i *>(p));
        const simde__m256i equal = simde_mm256_cmpeq_epi8(block, simde_mm256_setzero_si256());
        return static_cast<uint32_t>(simde_mm256_movemask_epi8(equal));
    }

    static uint64_t count_zero_block(const uint8_t *p)
    {
        return __builtin_popcountll(zero_mask(p));
    }

    // Two masks share one 64-bit POPCNT.
    static uint64_t count_zero_step(const uint8_t *p, partial &)
    {
        uint64_t zeros = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < UNROLL; i += 2) {
            const uint64_t pair = zero_mask(p + i * BLOCK) | zero_mask(p + (i + 1) * BLOCK) << 32;
            zeros += __builtin_popcountll(pair);
        }
        return zeros;
    }
};

} // namespace

size_t count_nonzero_avx2(const uint8_t *data, size_t n)
{
    return count_nonzero_blocks<avx2_blocks>(data, n);
}

VTL_TARGET_END
#endif
