// AVX2 kernels: 32-byte blocks, VPCMPEQB against the byte looked for,
// VPMOVMSKB, POPCNT.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
// Describes a 32-byte AVX2 block to the shared loops of block_loop.h, which the macro at the end
// turns into the exported kernels. The compares yield one mask bit per byte, int32 or double, in
// the low 32, 8 or 4 bits of a 64-bit word, which the loops count or join side by side. What is
// not defined here, such as count_rest and word_mask, comes from block_kernel.
VTL_TARGET_BEGIN("avx2,popcnt,pclmul")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_AVX2_NATIVE
#define SIMDE_X86_PCLMUL_NATIVE
#endif
#include <simde/x86/avx2.h>
#include "kernels/block_loop.h"
#include "kernels/carryless_prefix.h"
VTL_SIMDE_NATIVE_FLAG(avx2, SIMDE_X86_AVX2_NATIVE);

namespace {

struct avx2_blocks : block_kernel<avx2_blocks> {
    // Sixteen blocks per step measured faster than eight in cache (0.38 of
    // the read against 0.33 at 32 KiB), where AVX-512 gains nothing from
    // sixteen.
    enum : size_t { BLOCK = 32, UNROLL = 16 };
    typedef simde__m256i vector;

    static vector broadcast(uint8_t byte)
    {
        return simde_mm256_set1_epi8(static_cast<char>(byte));
    }

    static vector load(const uint8_t *p)
    {
        return simde_mm256_loadu_si256(reinterpret_cast<const simde__m256i *>(p));
    }

    static uint64_t equal_mask(vector block, vector needle)
    {
        // The movemask is a signed int, negative when byte 31 matches. Widened without the cast,
        // it would set bits 32 to 63 too, spoiling joined masks and adding 32 to a count.
        return static_cast<uint32_t>(simde_mm256_movemask_epi8(simde_mm256_cmpeq_epi8(block, needle)));
    }

    static vector broadcast32(int32_t value)
    {
        return simde_mm256_set1_epi32(value);
    }

    static uint64_t equal_mask32(vector block, vector needle)
    {
        return static_cast<uint32_t>(
            simde_mm256_movemask_ps(simde_mm256_castsi256_ps(simde_mm256_cmpeq_epi32(block, needle))));
    }

    static uint64_t zero_mask64(vector block)
    {
        const simde__m256d values = simde_mm256_castsi256_pd(block);
        return static_cast<uint32_t>(
            simde_mm256_movemask_pd(simde_mm256_cmp_pd(values, simde_mm256_setzero_pd(), SIMDE_CMP_EQ_OQ)));
    }

    static uint64_t nan_mask64(vector block)
    {
        const simde__m256d values = simde_mm256_castsi256_pd(block);
        // A value is unordered with itself only when it is NaN, whatever its payload bits.
        return static_cast<uint32_t>(simde_mm256_movemask_pd(simde_mm256_cmp_pd(values, values, SIMDE_CMP_UNORD_Q)));
    }

    static vector bitwise_or(vector a, vector b)
    {
        return simde_mm256_or_si256(a, b);
    }

    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_block(const Job &job, const uint8_t *p)
    {
        return __builtin_popcountll(job.mask(p));
    }

    static VTL_ALWAYS_INLINE uint64_t prefix_xor(uint64_t bits)
    {
        return carryless_prefix_xor(bits);
    }

    // Two masks share one 64-bit POPCNT.
    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_step(const Job &job, const uint8_t *p, partial &)
    {
        uint64_t matches = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < UNROLL; i += 2) {
            // The even block fills bits 0 to 31 and the odd one bits 32 to 63: at i = 2 they start
            // at p + 64 and p + 96. Sixteen blocks thus take eight counts, and UNROLL must stay
            // even.
            const uint64_t pair = job.mask(p + i * BLOCK) | job.mask(p + (i + 1) * BLOCK) << 32;
            matches += __builtin_popcountll(pair);
        }
        return matches;
    }
};

} // namespace

// Must stay ahead of the region's end, so that the kernels are compiled for this target.
VTL_DEFINE_KERNELS(avx2, avx2_blocks);

VTL_TARGET_END
#endif
