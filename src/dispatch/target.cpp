// What the library was built for, decided by the compiler's own macros.
#include "platform.h"
#include "vantrel.h"

extern "C" {

const char *vtl_target_arch(void)
{
#if defined(VTL_X86_64)
    return "x86_64";
#elif defined(VTL_AARCH64)
    return "aarch64";
#else
    return "unknown";
#endif
}

const char *vtl_target_os(void)
{
#if defined(_WIN32)
    return "windows";
#elif defined(__APPLE__)
    return "darwin";
#elif defined(__linux__)
    return "linux";
#else
    return "unknown";
#endif
}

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
