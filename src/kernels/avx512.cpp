// AVX-512BW kernels: 64-byte blocks, VPCMPEQB against the byte looked for
// straight into an opmask register, KMOVQ, POPCNT.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("avx512bw,popcnt,pclmul")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_AVX512BW_NATIVE
#define SIMDE_X86_PCLMUL_NATIVE
#endif
#include <simde/x86/avx512.h>
#include "kernels/block_loop.h"
#include "kernels/carryless_prefix.h"
VTL_SIMDE_NATIVE_FLAG(avx512, SIMDE_X86_AVX512BW_NATIVE);

namespace {

struct avx512_blocks : block_kernel<avx512_blocks> {
    enum : size_t { BLOCK = 64, UNROLL = 8 };
    // Far beyond the caches, a hint one page ahead of each step keeps the
    // memory system streaming. Nearer or denser hints, and hints on buffers
    // that the caches still hold in part, measured slower.
    enum : size_t { PREFETCH_AHEAD = 4096, PREFETCH_FROM = 64u << 20 };
    typedef simde__m512i vector;

    static vector broadcast(uint8_t byte)
    {
        return simde_mm512_set1_epi8(static_cast<char>(byte));
    }

    static vector load(const uint8_t *p)
    {
        return simde_mm512_loadu_si512(p);
    }

    static uint64_t equal_mask(vector block, vector needle)
    {
        return simde_mm512_cmpeq_epi8_mask(block, needle);
    }

    static vector broadcast32(int32_t value)
    {
        return simde_mm512_set1_epi32(value);
    }

    static uint64_t equal_mask32(vector block, vector needle)
    {
        return simde_mm512_cmpeq_epi32_mask(block, needle);
    }

    static uint64_t zero_mask64(vector block)
    {
        return simde_mm512_cmp_pd_mask(simde_mm512_castsi512_pd(block), simde_mm512_setzero_pd(), SIMDE_CMP_EQ_OQ);
    }

    static uint64_t nan_mask64(vector block)
    {
        const simde__m512d values = simde_mm512_castsi512_pd(block);
        return simde_mm512_cmp_pd_mask(values, values, SIMDE_CMP_UNORD_Q);
    }

    static vector bitwise_or(vector a, vector b)
    {
        return simde_mm512_or_si512(a, b);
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
};

} // namespace

VTL_DEFINE_KERNELS(avx512, avx512_blocks);

VTL_TARGET_END
#endif
