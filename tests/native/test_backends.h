// What the native tests hold the library to about its backends, stated
// once for every suite: the catalogue in order, the kernel each build must
// compile, the probe each must follow, and the order of the automatic
// choice. It is written out here rather than read from the library, so a
// change to the library's tables shows as a failure.
#ifndef VANTREL_TEST_BACKENDS_H
#define VANTREL_TEST_BACKENDS_H

#include <ostream>
#include <string>
#include <vector>

#include "dispatch/catalogue.h"
#include "kernels/kernels.h"
#include "vantrel.h"

struct backend_kernel {
    const char *name;
    const kernel_set *kernels; // null where this build's target has no such backend
    int (*probe)(void);  // what "cpu supported" must answer
};

// How GoogleTest names a kernel in a failure message.
inline void PrintTo(const backend_kernel &b, std::ostream *os)
{
    *os << b.name;
}

inline int scalar_runs_everywhere(void)
{
    return 1;
}

#if defined(VTL_X86_64)
#define VTL_TEST_X86(kernel) kernel
#else
#define VTL_TEST_X86(kernel) nullptr
#endif
#if defined(VTL_AARCH64)
#define VTL_TEST_ARM(kernel) kernel
#else
#define VTL_TEST_ARM(kernel) nullptr
#endif

// Every backend name, in catalogue order.
inline const backend_kernel expected_catalogue[] = {
    {"scalar", &kernels_scalar, scalar_runs_everywhere},
    {"sse2", VTL_TEST_X86(&kernels_sse2), vtl_cpu_has_sse2},
    {"sse41", VTL_TEST_X86(&kernels_sse41), vtl_cpu_has_sse41},
    {"avx2", VTL_TEST_X86(&kernels_avx2), vtl_cpu_has_avx2},
    {"avx512", VTL_TEST_X86(&kernels_avx512), vtl_cpu_has_avx512},
    {"neon", VTL_TEST_ARM(&kernels_neon), vtl_cpu_has_neon},
};
static_assert(sizeof expected_catalogue / sizeof expected_catalogue[0] == BACKEND_COUNT,
              "a backend added to the library needs its row here");

// The automatic choice's order, widest first.
inline const char *const expected_preference[] = {"avx512", "avx2", "sse41", "sse2", "neon", "scalar"};

inline const backend_kernel &expected_backend(const std::string &name)
{
    for (const backend_kernel &b : expected_catalogue)
        if (name == b.name)
            return b;
    return expected_catalogue[0];
}

inline std::vector<backend_kernel> compiled_kernels(void)
{
    std::vector<backend_kernel> kernels;
    for (const backend_kernel &b : expected_catalogue)
        if (b.kernels != nullptr)
            kernels.push_back(b);
    return kernels;
}

// The kernels this build compiles, in catalogue order. An inline variable is
// initialised before the test registrations that follow its include.
inline const std::vector<backend_kernel> all_kernels = compiled_kernels();

// A kernel to force: the first vector kernel the processor runs, else scalar.
inline backend_kernel forced_kernel(void)
{
    for (const backend_kernel &b : all_kernels)
        if (b.kernels != &kernels_scalar && vtl_backend_available(b.name))
            return b;
    return all_kernels[0];
}

// What the automatic choice must install on this processor, worked out from
// the probes alone.
inline backend_kernel expected_auto_backend(void)
{
    for (const char *name : expected_preference) {
        const backend_kernel &b = expected_backend(name);
        if (b.kernels != nullptr && b.probe())
            return b;
    }
    return expected_catalogue[0];
}

#endif
