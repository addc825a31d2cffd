// What the automatic choice must install on this processor, worked out from
// the probes alone.
#ifndef VANTREL_TEST_DISPATCH_EXPECT_H
#define VANTREL_TEST_DISPATCH_EXPECT_H

#include <cstring>

#include "kernels/kernels.h"
#include "vantrel.h"

struct installed_backend {
    const char *name;
    count_kernel kernel;
};

inline installed_backend expected_auto_backend(void)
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
