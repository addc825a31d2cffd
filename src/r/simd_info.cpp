// The diagnostics report: one named list of the dispatch state, the backend
// sets, the processor's flags, the target and the SIMDe build.
#include "dispatch/catalogue.h"
#include "r/routines.h"
#include "vantrel.h"

namespace {

enum backend_filter { COMPILED, CPU_SUPPORTED, AVAILABLE, SIMDE_NATIVE };

const char *const report_names[] = {
    "dispatch_mode",         "requested_backend", "selected_backend",
    "compiled_backends",     "cpu_supported_backends", "available_backends",
    "simde_native_backends", "cpu_sse2",          "cpu_sse41",
    "cpu_avx2",              "cpu_avx512",        "cpu_neon",
    "target_arch",           "target_os",         "simde_version",
    "simde_commit",
};
enum { REPORT_LENGTH = sizeof report_names / sizeof report_names[0] };

int passes(const backend_entry &entry, backend_filter filter)
{
    switch (filter) {
    case COMPILED:
        return vtl_backend_compiled(entry.name);
    case CPU_SUPPORTED:
        return vtl_backend_cpu_supported(entry.name);
    case AVAILABLE:
        return vtl_backend_available(entry.name);
    case SIMDE_NATIVE:
        return entry.simde_native != nullptr && *entry.simde_native;
    }
    return 0;
}

// The names passing the filter, in catalogue order; returned protected, the
// caller unprotects it once stored. Each filter runs once per name.
SEXP backend_name_vector(backend_filter filter)
{
    int kept[BACKEND_COUNT];
    R_xlen_t count = 0;
    for (int i = 0; i < BACKEND_COUNT; i++)
        count += kept[i] = passes(backend_catalogue[i], filter);
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, count));
    R_xlen_t next = 0;
    for (int i = 0; i < BACKEND_COUNT; i++)
        if (kept[i])
            SET_STRING_ELT(names, next++, Rf_mkChar(backend_catalogue[i].name));
    return names;
}

} // namespace

extern "C" SEXP RC_simd_info(void)
{
    SEXP info = Rf_protect(Rf_allocVector(VECSXP, REPORT_LENGTH));
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, REPORT_LENGTH));
    vtl_init_dispatch(); // so the report describes a completed selection

    SET_VECTOR_ELT(info, 0, Rf_mkString(vtl_dispatch_mode()));
    SET_VECTOR_ELT(info, 1, Rf_mkString(vtl_requested_backend()));
    SET_VECTOR_ELT(info, 2, Rf_mkString(vtl_selected_backend()));
    const backend_filter filters[] = {COMPILED, CPU_SUPPORTED, AVAILABLE, SIMDE_NATIVE};
    for (int i = 0; i < 4; i++) {
        SET_VECTOR_ELT(info, 3 + i, backend_name_vector(filters[i]));
        Rf_unprotect(1);
    }
    SET_VECTOR_ELT(info, 7, Rf_ScalarLogical(vtl_cpu_has_sse2() != 0));
    SET_VECTOR_ELT(info, 8, Rf_ScalarLogical(vtl_cpu_has_sse41() != 0));
    SET_VECTOR_ELT(info, 9, Rf_ScalarLogical(vtl_cpu_has_avx2() != 0));
    SET_VECTOR_ELT(info, 10, Rf_ScalarLogical(vtl_cpu_has_avx512() != 0));
    SET_VECTOR_ELT(info, 11, Rf_ScalarLogical(vtl_cpu_has_neon() != 0));
    SET_VECTOR_ELT(info, 12, Rf_mkString(vtl_target_arch()));
    SET_VECTOR_ELT(info, 13, Rf_mkString(vtl_target_os()));
    SET_VECTOR_ELT(info, 14, Rf_mkString(simde_version_text()));
    SET_VECTOR_ELT(info, 15, Rf_mkString(simde_commit_text()));

    for (int i = 0; i < REPORT_LENGTH; i++)
        SET_STRING_ELT(names, i, Rf_mkChar(report_names[i]));
    Rf_setAttrib(info, R_NamesSymbol, names);
    Rf_unprotect(2);
    return info;
}
