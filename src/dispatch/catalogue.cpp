// The one table of backends, the two orders, and the name queries that
// read them.
#include "dispatch/catalogue.h"

#include <cstring>

#include "vantrel.h"

namespace {

int always_supported(void)
{
    return 1;
}

// 0 for a name that is not in the catalogue, null included.
int name_passes(const char *name, backend_filter filter)
{
    const backend_entry *entry = find_backend(name);
    return entry != nullptr && backend_passes(*entry, filter);
}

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

// constexpr, so the checks below can read the rows while compiling.
constexpr backend_entry backend_catalogue[BACKEND_COUNT] = {
    {"scalar", &kernels_scalar, always_supported, nullptr},
    {"sse2", X86_ONLY(&kernels_sse2), vtl_cpu_has_sse2, X86_ONLY(&simde_native_sse2)},
    {"sse41", X86_ONLY(&kernels_sse41), vtl_cpu_has_sse41, X86_ONLY(&simde_native_sse41)},
    {"avx2", X86_ONLY(&kernels_avx2), vtl_cpu_has_avx2, X86_ONLY(&simde_native_avx2)},
    {"avx512", X86_ONLY(&kernels_avx512), vtl_cpu_has_avx512, X86_ONLY(&simde_native_avx512)},
    {"neon", AARCH64_ONLY(&kernels_neon), vtl_cpu_has_neon, AARCH64_ONLY(&simde_native_neon)},
};

constexpr const char *backend_preference[BACKEND_COUNT] = {"avx512", "avx2", "sse41",
                                                           "sse2",   "neon", "scalar"};

namespace {

constexpr bool same_name(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b)
        a++, b++;
    return *a == *b;
}

// A row left out would be all zeros, not a compile error: BACKEND_COUNT
// must be the number of rows written.
constexpr bool every_row_written()
{
    for (const backend_entry &entry : backend_catalogue)
        if (entry.name == nullptr)
            return false;
    return true;
}

// The automatic choice can reach every backend and tries each once.
constexpr bool preference_names_each_backend_once()
{
    for (const backend_entry &entry : backend_catalogue) {
        if (entry.name == nullptr)
            continue; // a missing row; the first check says so
        int seen = 0;
        for (const char *name : backend_preference)
            seen += name != nullptr && same_name(name, entry.name);
        if (seen != 1)
            return false;
    }
    return true;
}

static_assert(every_row_written(), "the catalogue needs one row per backend, BACKEND_COUNT in all");
static_assert(preference_names_each_backend_once(),
              "the preference must name every backend of the catalogue once");

} // namespace

const backend_entry *find_backend(const char *name)
{
    if (name == nullptr)
        return nullptr;
    for (const backend_entry &entry : backend_catalogue)
        if (std::strcmp(name, entry.name) == 0)
            return &entry;
    return nullptr;
}

int backend_passes(const backend_entry &entry, backend_filter filter)
{
    switch (filter) {
    case BACKEND_COMPILED:
        return entry.kernels != nullptr;
    case BACKEND_CPU_SUPPORTED:
        return entry.cpu_supported() != 0;
    case BACKEND_AVAILABLE:
        return entry.kernels != nullptr && entry.cpu_supported() != 0;
    case BACKEND_SIMDE_NATIVE:
        return entry.simde_native != nullptr && *entry.simde_native != 0;
    }
    return 0;
}

extern "C" {

int vtl_backend_known(const char *name)
{
    return find_backend(name) != nullptr;
}

int vtl_backend_compiled(const char *name)
{
    return name_passes(name, BACKEND_COMPILED);
}

int vtl_backend_cpu_supported(const char *name)
{
    return name_passes(name, BACKEND_CPU_SUPPORTED);
}

int vtl_backend_available(const char *name)
{
    return name_passes(name, BACKEND_AVAILABLE);
}

} // extern "C"
