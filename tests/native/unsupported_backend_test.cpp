// Refusal of a compiled backend that the processor lacks, on any processor.
// This binary links the installed library and defines the probes itself:
// the library calls its exported probes through the dynamic linker, which
// finds this executable's first. Each probe answers as the real one does,
// except for the backend a test declares unsupported.
#include <cstring>
#include <sstream>
#include <string>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "r_error.h"
#include "vantrel.h"

namespace {

const char *declared_unsupported = nullptr;

int probe(const char *backend, const char *real_symbol)
{
    if (declared_unsupported != nullptr && std::strcmp(backend, declared_unsupported) == 0)
        return 0;
    const auto real = reinterpret_cast<int (*)(void)>(dlsym(RTLD_NEXT, real_symbol));
    return real();
}

} // namespace

extern "C" {
int vtl_cpu_has_sse2(void) { return probe("sse2", "vtl_cpu_has_sse2"); }
int vtl_cpu_has_sse41(void) { return probe("sse41", "vtl_cpu_has_sse41"); }
int vtl_cpu_has_avx2(void) { return probe("avx2", "vtl_cpu_has_avx2"); }
int vtl_cpu_has_avx512(void) { return probe("avx512", "vtl_cpu_has_avx512"); }
int vtl_cpu_has_neon(void) { return probe("neon", "vtl_cpu_has_neon"); }
}

namespace {

TEST(UnsupportedBackend, IsRefusedAndChangesNothing)
{
    // The kernels are not exported, so the names come from the library's list.
    std::istringstream compiled(vtl_compiled_backends_csv());
    int refused = 0;
    for (std::string backend; std::getline(compiled, backend, ',');) {
        const char *name = backend.c_str();
        if (backend == "scalar")
            continue;
        refused++;
        declared_unsupported = nullptr;
        vtl_set_backend("scalar");
        declared_unsupported = name;
        ASSERT_EQ(vtl_backend_cpu_supported(name), 0) << "the library did not call this binary's probe";
        EXPECT_EQ(r_error_message(vtl_set_backend, name),
                  std::string("SIMD backend '") + name + "' is not supported on this CPU/runtime");
        EXPECT_STREQ(vtl_requested_backend(), "scalar") << name;
        EXPECT_STREQ(vtl_selected_backend(), "scalar") << name;
        vtl_set_backend("auto");
        EXPECT_STRNE(vtl_selected_backend(), name) << "the automatic choice took it";
    }
    declared_unsupported = nullptr;
    if (refused == 0)
        GTEST_SKIP() << "this build has no vector kernel";
}

} // namespace
