// The diagnostics report: one named list of the dispatch state, the backend
// sets, the processor's flags, the target and the SIMDe build.
#include "dispatch/catalogue.h"
#include "r/routines.h"
#include "r/simde_build.h"
#include "vantrel.h"

namespace {

// The names passing the filter, in catalogue order. Each filter runs once
// per name; the answers are kept so the second walk agrees with the count.
SEXP backend_name_vector(backend_filter filter)
{
    int kept[BACKEND_COUNT];
    R_xlen_t count = 0;
    for (int i = 0; i < BACKEND_COUNT; i++)
        count += kept[i] = backend_passes(backend_catalogue[i], filter);
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, count));
    R_xlen_t next = 0;
    for (int i = 0; i < BACKEND_COUNT; i++)
        if (kept[i])
            SET_STRING_ELT(names, next++, Rf_mkChar(backend_catalogue[i].name));
    Rf_unprotect(1);
    return names;
}

SEXP flag(int (*probe)(void))
{
    return Rf_ScalarLogical(probe() != 0);
}

// Each field's name beside the code that makes its value, so that no two
// fields can trade places unseen. Every value is one fresh allocation,
// stored at once.
struct report_field {
    const char *name;
    SEXP (*value)(void);
};

const report_field report_fields[] = {
    {"dispatch_mode", [] { return Rf_mkString(vtl_dispatch_mode()); }},
    {"requested_backend", [] { return Rf_mkString(vtl_requested_backend()); }},
    {"selected_backend", [] { return Rf_mkString(vtl_selected_backend()); }},
    {"compiled_backends", [] { return backend_name_vector(BACKEND_COMPILED); }},
    {"cpu_supported_backends", [] { return backend_name_vector(BACKEND_CPU_SUPPORTED); }},
    {"available_backends", [] { return backend_name_vector(BACKEND_AVAILABLE); }},
    {"simde_native_backends", [] { return backend_name_vector(BACKEND_SIMDE_NATIVE); }},
    {"cpu_sse2", [] { return flag(vtl_cpu_has_sse2); }},
    {"cpu_sse41", [] { return flag(vtl_cpu_has_sse41); }},
    {"cpu_avx2", [] { return flag(vtl_cpu_has_avx2); }},
    {"cpu_avx512", [] { return flag(vtl_cpu_has_avx512); }},
    {"cpu_neon", [] { return flag(vtl_cpu_has_neon); }},
    {"target_arch", [] { return Rf_mkString(vtl_target_arch()); }},
    {"target_os", [] { return Rf_mkString(vtl_target_os()); }},
    {"simde_version", [] { return Rf_mkString(simde_version_text()); }},
    {"simde_commit", [] { return Rf_mkString(simde_commit_text()); }},
};
enum { REPORT_LENGTH = sizeof report_fields / sizeof report_fields[0] };

} // namespace

// Only the list and its names are protected: each value is stored in the
// list before the next allocation, and each name is made after its value
// is safe.
extern "C" SEXP RC_simd_info(void)
{
    vtl_init_dispatch(); // so the report describes a completed selection
    SEXP info = Rf_protect(Rf_allocVector(VECSXP, REPORT_LENGTH));
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, REPORT_LENGTH));
    for (int i = 0; i < REPORT_LENGTH; i++) {
        SET_VECTOR_ELT(info, i, report_fields[i].value());
        SET_STRING_ELT(names, i, Rf_mkChar(report_fields[i].name));
    }
    Rf_setAttrib(info, R_NamesSymbol, names);
    Rf_unprotect(2);
    return info;
}
