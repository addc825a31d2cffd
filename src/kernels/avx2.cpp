// AVX2 kernel: 32-byte blocks, VPCMPEQB against zero, VPMOVMSKB, POPCNT.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("avx2,popcnt")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_AVX2_NATIVE
#endif
#include <simde/x86/avx2.h>
#if VTL_TARGET_NATIVE && !defined(SIMDE_X86_AVX2_NATIVE)
#error "SIMDe would emulate this kernel instead of using native instructions"
#endif

#if defined(SIMDE_X86_AVX2_NATIVE)
extern "C" const int simde_native_avx2 = 1;
#else
extern "C" const int simde_native_avx2 = 0;
#endif

// Non-zero bytes of the 32-byte block at p.
static inline uint64_t count_nonzero32(const uint8_t *p)
{
    const simde__m256i block = simde_mm256_loadu_si256(reinterpret_cast<const simde__m256i *>(p));
    const simde__m256i zero = simde_mm256_setzero_si256();
    const uint32_t zeros = static_cast<uint32_t>(simde_mm256_movemask_epi8(simde_mm256_cmpeq_epi8(block, zero)));
    return 32 - __builtin_popcount(zeros);
}

size_t count_nonzero_avx2(const uint8_t *data, size_t n)
{
    uint64_t count_a = 0, count_b = 0, count_c = 0, count_d = 0;
    size_t offset = 0;
    for (; offset + 128 <= n; offset += 128) {
        count_a += count_nonzero32(data + offset);
        count_b += count_nonzero32(data + offset + 32);
        count_c += count_nonzero32(data + offset + 64);
        count_d += count_nonzero32(data + offset + 96);
    }
    for (; offset + 32 <= n; offset += 32)
        count_a += count_nonzero32(data + offset);
    return count_a + count_b + count_c + count_d + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
