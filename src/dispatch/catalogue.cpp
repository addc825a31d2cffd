#include "dispatch/catalogue.h"

#include <cstring>

#include "dispatch/x86_features.h"
#include "vantrel.h"

namespace {

int always_supported(void)
{
    return 1;
}

#if defined(VTL_X86_64)
// Re-reads the processor on every call: nothing is cached.
int probe(int (*rule)(const x86_registers *))
{
    x86_registers regs;
    read_x86_registers(native_cpuid, native_xgetbv, &regs);
    return rule(&regs);
}
#endif

} // namespace

#if defined(VTL_X86_64)
#define X86_ONLY(symbol) symbol
#else
#define X86_ONLY(symbol) nullptr
#endif

#if defined(VTL_AARCH64)
#define AARCH64_ONLY(symbol) symbol
#else
#define AARCH64_ONLY(symbol) nullptr
#endif

const backend_entry backend_catalogue[BACKEND_COUNT] = {
    {"scalar", count_nonzero_scalar, always_supported, nullptr},
    {"sse2", X86_ONLY(count_nonzero_sse2), vtl_cpu_has_sse2, X86_ONLY(&simde_native_sse2)},
    {"sse41", X86_ONLY(count_nonzero_sse41), vtl_cpu_has_sse41, X86_ONLY(&simde_native_sse41)},
    {"avx2", X86_ONLY(count_nonzero_avx2), vtl_cpu_has_avx2, X86_ONLY(&simde_native_avx2)},
    {"avx512", X86_ONLY(count_nonzero_avx512), vtl_cpu_has_avx512, X86_ONLY(&simde_native_avx512)},
    {"neon", AARCH64_ONLY(count_nonzero_neon), vtl_cpu_has_neon, AARCH64_ONLY(&simde_native_neon)},
};

const char *const backend_preference[BACKEND_COUNT] = {"avx512", "avx2", "sse41",
                                                       "sse2",   "neon", "scalar"};

const backend_entry *find_backend(const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (const backend_entry &entry : backend_catalogue)
        if (std::strcmp(name, entry.name) == 0)
            return &entry;
    return nullptr;
}

extern "C" {

int vtl_backend_known(const char *name)
{
    return find_backend(name) != nullptr;
}

int vtl_backend_compiled(const char *name)
{
    const backend_entry *entry = find_backend(name);
    return entry != nullptr && entry->kernel != nullptr;
}

int vtl_backend_cpu_supported(const char *name)
{
    const backend_entry *entry = find_backend(name);
    return entry != nullptr && entry->cpu_supported();
}

int vtl_backend_available(const char *name)
{
    return vtl_backend_compiled(name) && vtl_backend_cpu_supported(name);
}

#if defined(VTL_X86_64)
int vtl_cpu_has_sse2(void) { return probe(sse2_rule); }
int vtl_cpu_has_sse41(void) { return probe(sse41_rule); }
int vtl_cpu_has_avx2(void) { return probe(avx2_rule); }
int vtl_cpu_has_avx512(void) { return probe(avx512_rule); }
#else
int vtl_cpu_has_sse2(void) { return 0; }
int vtl_cpu_has_sse41(void) { return 0; }
int vtl_cpu_has_avx2(void) { return 0; }
int vtl_cpu_has_avx512(void) { return 0; }
#endif

// Advanced SIMD is part of every 64-bit Arm processor.
int vtl_cpu_has_neon(void)
{
#if defined(__aarch64__) || defined(_M_ARM64)
    return 1;
#else
    return 0;
#endif
}

const char *vtl_target_arch(void)
{
#if defined(VTL_X86_64)
    return "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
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
