// SSE4.1 kernels: the SSE2 kernels with a PTEST in front, so that all-zero
// data costs one test per eight blocks instead of compares and a bit count.
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("sse4.1")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_SSE4_1_NATIVE
#endif
#include <simde/x86/sse4.1.h>
#include "kernels/mask_word_blocks.h"
VTL_SIMDE_NATIVE_FLAG(sse41, SIMDE_X86_SSE4_1_NATIVE);

namespace {

struct ptest {
    static bool all_zero(simde__m128i v) { return simde_mm_testz_si128(v, v); }
};

} // namespace

VTL_DEFINE_KERNELS(sse41, mask_word_blocks<ptest>);

VTL_TARGET_END
#endif
