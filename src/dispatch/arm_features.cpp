// Arm processor features. Where a future Arm kernel needs a feature beyond
// the base architecture (SVE, dot product), its probe goes here, beside the
// x86 ones in x86_features.cpp.
#include "platform.h"
#include "vantrel.h"

extern "C" {

// Advanced SIMD is part of every 64-bit Arm processor, so there is nothing
// to probe.
int vtl_cpu_has_neon(void)
{
#if defined(VTL_AARCH64)
    return 1;
#else
    return 0;
#endif
}

} // extern "C"
