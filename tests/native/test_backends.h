// The kernels every native test walks, and what the automatic choice must
// install on this processor, worked out from the probes alone.
#ifndef VANTREL_TEST_BACKENDS_H
#define VANTREL_TEST_BACKENDS_H

#include <ostream>

#include "kernels/kernels.h"
#include "vantrel.h"

struct backend_kernel {
    const char *name;
    count_kernel kernel;
};

// How GoogleTest names a kernel in a failure message.
inline void PrintTo(const backend_kernel &b, std::ostream *os)
{
    *os << b.name;
}

// The kernels this build compiles, in catalogue order.
inline const backend_kernel all_kernels[] = {
    {"scalar", count_nonzero_scalar},
#if defined(VTL_X86_64)
    {"sse2", count_nonzero_sse2},     {"sse41", count_nonzero_sse41},
    {"avx2", count_nonzero_avx2},     {"avx512", count_nonzero_avx512},
#endif
#if defined(VTL_AARCH64)
    {"neon", count_nonzero_neon},
#endif
};

// A kernel to force: the first vector kernel the processor runs, else scalar.
inline backend_kernel forced_kernel(void)
{
    for (const backend_kernel &b : all_kernels)
        if (b.kernel != count_nonzero_scalar && vtl_backend_available(b.name))
            return b;
    return all_kernels[0];
}

inline backend_kernel expected_auto_backend(void)
{
#if defined(VTL_X86_64)
    if (vtl_cpu_has_avx512())
        return {"avx512", count_nonzero_avx512};
    if (vtl_cpu_has_avx2())
        return {"avx2", count_nonzero_avx2};
    if (vtl_cpu_has_sse41())
        return {"sse41", count_nonzero_sse41};
    if (vtl_cpu_has_sse2())
        return {"sse2", count_nonzero_sse2};
#endif
#if defined(VTL_AARCH64)
    if (vtl_cpu_has_neon())
        return {"neon", count_nonzero_neon};
#endif
    return {"scalar", count_nonzero_scalar};
}

#endif
