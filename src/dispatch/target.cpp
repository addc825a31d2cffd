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

} // extern "C"
