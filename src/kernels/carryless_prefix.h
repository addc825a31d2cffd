// The prefix XOR of a mask word by one carry-less multiply with all ones,
// for the kernels whose selection asks for PCLMULQDQ. Include after SIMDe,
// inside the kernel's target region; like block_loop.h it has internal
// linkage, so each kernel holds its own copy.
#ifndef VANTREL_CARRYLESS_PREFIX_H
#define VANTREL_CARRYLESS_PREFIX_H

#include "kernels/block_loop.h"

namespace {

// Bit j of the result: the parity of bits 0..j. SIMDe 0.7 maps its own
// simde_mm_clmulepi64_si128 back to its portable code even where PCLMUL is
// native, so the compiler's intrinsic is called for the instruction.
static VTL_ALWAYS_INLINE inline uint64_t carryless_prefix_xor(uint64_t bits)
{
#if defined(SIMDE_X86_PCLMUL_NATIVE)
    const __m128i product =
        _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(bits)), _mm_set1_epi8(-1), 0);
    return static_cast<uint64_t>(_mm_cvtsi128_si64(product));
#else
    return shift_ladder_prefix_xor(bits);
#endif
}

} // namespace

#endif
