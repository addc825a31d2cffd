// The C++ side: counting, forcing a backend, the dispatch state, the
// catalogue, the probes and the lists through <vantrel.h>. No object with a
// destructor is alive where Vantrel may raise an R error.
#include <Rinternals.h>

#include "lookup_guard.h"
#include <vantrel.h>

namespace {

// The caller keeps `values` protected: the string vector and every Rf_mkChar below allocate, so
// either can start a collection. The names are set in place and the same vector comes back.
SEXP named_vector(SEXP values, const char *const *names, int n)
{
    SEXP r_names = Rf_protect(Rf_allocVector(STRSXP, n));
    for (int i = 0; i < n; i++)
        SET_STRING_ELT(r_names, i, Rf_mkChar(names[i]));
    Rf_setAttrib(values, R_NamesSymbol, r_names);
    Rf_unprotect(1);
    return values;
}

// The result is unprotected again on return, so a caller that allocates before handing it to R
// must protect it.
SEXP named_logicals(const int *flags, const char *const *names, int n)
{
    SEXP values = Rf_protect(Rf_allocVector(LGLSXP, n));
    for (int i = 0; i < n; i++)
        LOGICAL(values)[i] = flags[i];
    named_vector(values, names, n);
    Rf_unprotect(1);
    return values;
}

} // namespace

extern "C" {

SEXP vd_count_cpp(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    // XLENGTH also covers long vectors. The count goes back as a double because R's integers stop
    // at 2^31 - 1, while a double is exact up to 2^53.
    const size_t count = vtl_count_nonzero(RAW(x), static_cast<size_t>(XLENGTH(x)));
    return Rf_ScalarReal(static_cast<double>(count));
}

SEXP vd_set_backend_cpp(SEXP name)
{
    // NA_character_ passes this check and reaches the library as the text "NA".
    if (TYPEOF(name) != STRSXP || XLENGTH(name) != 1)
        Rf_error("name must be a character scalar");
    vtl_set_backend(CHAR(STRING_ELT(name, 0)));
    // The answer can differ from the argument: "auto" comes back as the name of the backend it
    // chose.
    return Rf_mkString(vtl_selected_backend());
}

// Each text is copied into R at once: the library reuses its buffers.
SEXP vd_dispatch_state(void)
{
    static const char *const names[] = {
        "mode", "requested", "selected", "compiled", "cpu_supported", "available", "arch", "os",
    };
    // The length follows the table, but the indices 0 to 7 below are written by hand and must keep
    // the order of `names`.
    const int n = sizeof names / sizeof names[0];
    vtl_init_dispatch();
    SEXP state = Rf_protect(Rf_allocVector(STRSXP, n));
    SET_STRING_ELT(state, 0, Rf_mkChar(vtl_dispatch_mode()));
    SET_STRING_ELT(state, 1, Rf_mkChar(vtl_requested_backend()));
    SET_STRING_ELT(state, 2, Rf_mkChar(vtl_selected_backend()));
    SET_STRING_ELT(state, 3, Rf_mkChar(vtl_compiled_backends_csv()));
    SET_STRING_ELT(state, 4, Rf_mkChar(vtl_cpu_supported_backends_csv()));
    SET_STRING_ELT(state, 5, Rf_mkChar(vtl_available_backends_csv()));
    SET_STRING_ELT(state, 6, Rf_mkChar(vtl_target_arch()));
    SET_STRING_ELT(state, 7, Rf_mkChar(vtl_target_os()));
    named_vector(state, names, n);
    Rf_unprotect(1);
    return state;
}

SEXP vd_backend_flags(SEXP name)
{
    if (TYPEOF(name) != STRSXP || XLENGTH(name) != 1)
        Rf_error("name must be a character scalar");
    static const char *const names[] = {"known", "compiled", "cpu_supported", "available"};
    const char *text = CHAR(STRING_ELT(name, 0));
    // Same order as `names`: the two arrays are matched by position alone, and the 4 passed below
    // must equal the length of both.
    const int flags[] = {
        vtl_backend_known(text), vtl_backend_compiled(text),
        vtl_backend_cpu_supported(text), vtl_backend_available(text),
    };
    return named_logicals(flags, names, 4);
}

SEXP vd_cpu_flags(void)
{
    static const char *const names[] = {"sse2", "sse41", "avx2", "avx512", "neon"};
    // A new probe needs an entry in both arrays, at the same position, and a higher count in the
    // call below.
    const int flags[] = {
        vtl_cpu_has_sse2(), vtl_cpu_has_sse41(), vtl_cpu_has_avx2(),
        vtl_cpu_has_avx512(), vtl_cpu_has_neon(),
    };
    return named_logicals(flags, names, 5);
}

} // extern "C"
