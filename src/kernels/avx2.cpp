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

// Zero bytes of the 32-byte block at p.
static inline uint64_t count_zero32(const uint8_t *p)
{
    const simde__m256i block = simde_mm256_loadu_si256(reinterpret_cast<const simde__m256i *>(p));
    const simde__m256i zero = simde_mm256_setzero_si256();
    const uint32_t mask =
        static_cast<uint32_t>(simde_mm256_movemask_epi8(simde_mm256_cmpeq_epi8(block, zero)));
    return __builtin_popcount(mask);
}

// Counts the zero bytes of the whole blocks: every block then adds W minus
// its zeros, summed once at the end.
size_t count_nonzero_avx2(const uint8_t *data, size_t n)
{
    uint64_t zeros_a = 0, zeros_b = 0, zeros_c = 0, zeros_d = 0;
    size_t offset = 0;
    for (; offset + 128 <= n; offset += 128) {
        zeros_a += count_zero32(data + offset);
        zeros_b += count_zero32(data + offset + 32);
        zeros_c += count_zero32(data + offset + 64);
        zeros_d += count_zero32(data + offset + 96);
    }
    for (; offset + 32 <= n; offset += 32)
        zeros_a += count_zero32(data + offset);
    const uint64_t zeros = zeros_a + zeros_b + zeros_c + zeros_d;
    return offset - zeros + count_nonzero_bytes(data + offset, n - offset);
}

VTL_TARGET_END
#endif
