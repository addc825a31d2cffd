// SSE2 kernels: 16-byte blocks, PCMPEQB against the byte looked for,
// PMOVMSKB, and a portable bit count (no POPCNT needed).
#include "kernels/kernel_target.h"

#if defined(VTL_X86_64)
VTL_TARGET_BEGIN("sse2")
#if VTL_TARGET_NATIVE
#define SIMDE_X86_SSE2_NATIVE
#endif
#include <simde/x86/sse2.h>
#include "kernels/mask_word_blocks.h"
VTL_SIMDE_NATIVE_FLAG(sse2, SIMDE_X86_SSE2_NATIVE);

VTL_DEFINE_KERNELS(sse2, mask_word_blocks<no_zero_test>);

VTL_TARGET_END
#endif
