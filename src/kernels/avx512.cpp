// AVX-512BW kernel: 64-byte blocks, VPCMPEQB against zero straight into an
// opmask register, KMOVQ, POPCNT.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("avx512bw,popcnt")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_AVX512BW_NATIVE
#endif
#include <simde/x86/avx512.h>
#include "kernels/block_loop.h"
VTL_SIMDE_NATIVE_FLAG(avx512, SIMDE_X86_AVX512BW_NATIVE);

namespace {

struct avx512_blocks : block_kernel<avx512_blocks> {
    enum : size_t { BLOCK = 64, UNROLL = 8 };
    // Far beyond the caches, a hint one page ahead of each step keeps the
    // memory system streaming. Nearer or denser hints, and hints on buffers
    // that the caches still hold in part, measured slower.
    enum : size_t { PREFETCH_AHEAD = 4096, PREFETCH_FROM = 64u << 20 };

    static uint64_t count_zero_block(const uint8_t *p)
    {
        const simde__m512i block = simde_mm512_loadu_si512(p);
        const uint64_t zero_mask = simde_mm512_cmpeq_epi8_mask(block, simde_mm512_setzero_si512());
        return __builtin_popcountll(zero_mask);
    }
};

} // namespace

size_t count_nonzero_avx512(const uint8_t *data, size_t n)
{
    return count_nonzero_blocks<avx512_blocks>(data, n);
}

VTL_TARGET_END
#endif
