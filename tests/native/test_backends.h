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

inline const backend_kernel all_kernels[] = {
    {"scalar", count_nonzero_scalar}, {"sse2", count_nonzero_sse2},
    {"sse41", count_nonzero_sse41},   {"avx2", count_nonzero_avx2},
    {"avx512", count_nonzero_avx512},
};

inline backend_kernel expected_auto_backend(void)
{
    if (vtl_cpu_has_avx512())
        return {"avx512", count_nonzero_avx512};
    if (vtl_cpu_has_avx2())
        return {"avx2", count_nonzero_avx2};
    if (vtl_cpu_has_sse41())
        return {"sse41", count_nonzero_sse41};
    if (vtl_cpu_has_sse2())
        return {"sse2", count_nonzero_sse2};
    return {"scalar", count_nonzero_scalar};
}

#endif
