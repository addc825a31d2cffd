// AVX-512BW kernel: 64-byte blocks, VPCMPEQB against zero straight into an
// opmask register, KMOVQ, POPCNT.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("avx512bw,popcnt")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_AVX512BW_NATIVE
#endif
#include <simde/x86/avx512.h>
VTL_SIMDE_NATIVE_FLAG(avx512, SIMDE_X86_AVX512BW_NATIVE);

enum : size_t { BLOCK = 64, UNROLL = 8 };

// Far beyond the caches, a hint one page ahead of each step keeps the memory
// system streaming. Nearer or denser hints, and hints on buffers that the
// caches still hold in part, measured slower.
enum : size_t { PREFETCH_AHEAD = 4096, PREFETCH_FROM = 64u << 20 };

// Bit i set when byte i of the block at p is zero.
static inline uint64_t zero_mask(const uint8_t *p)
{
    const simde__m512i block = simde_mm512_loadu_si512(p);
    return simde_mm512_cmpeq_epi8_mask(block, simde_mm512_setzero_si512());
}

static inline uint64_t count_zero_block(const uint8_t *p)
{
    return __builtin_popcountll(zero_mask(p));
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

size_t count_nonzero_avx512(const uint8_t *data, size_t n)
{
    uint64_t zeros = 0;
    size_t offset = 0;
    // The hints stop a page short of the end, so none names memory past it.
    if (n >= PREFETCH_FROM)
        for (; offset + PREFETCH_AHEAD + UNROLL * BLOCK <= n; offset += UNROLL * BLOCK) {
            simde_mm_prefetch(reinterpret_cast<const char *>(data + offset + PREFETCH_AHEAD),
                              SIMDE_MM_HINT_NTA);
            zeros += count_zero_step(data + offset);
        }
    for (; offset + UNROLL * BLOCK <= n; offset += UNROLL * BLOCK)
        zeros += count_zero_step(data + offset);
    for (; offset + BLOCK <= n; offset += BLOCK)
        zeros += count_zero_block(data + offset);
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
