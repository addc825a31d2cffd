// Counting and backend choice for R. Arguments are checked here, before any
// call into the dispatch core, so a refused argument changes no state.
#include "r/routines.h"

#include "dispatch/counting.h"
#include "dispatch/thread_count.h"
#include "r/arguments.h"
#include "vantrel.h"

extern "C" {

SEXP RC_count_nonzero(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    // Large vectors are counted on several threads; the rest on this one.
    const size_t count =
        count_threaded(installed_nonzero_count(), RAW(x), static_cast<size_t>(XLENGTH(x)), configured_threads());
    return Rf_ScalarReal(static_cast<double>(count)); // exact up to 2^53 bytes
}

SEXP RC_describe_value(SEXP value)
{
    char text[96];
    describe_kind(value, text, sizeof text);
    return Rf_mkString(text);
}

// The name goes to the dispatch core as written (encoding, case and blanks
// included), so its messages quote what the user typed.
SEXP RC_simd_set_backend(SEXP backend)
{
    if (TYPEOF(backend) != STRSXP || XLENGTH(backend) != 1 || STRING_ELT(backend, 0) == R_NaString)
        Rf_error("%s must be a non-missing character scalar", "backend");
    vtl_set_backend(R_CHAR(STRING_ELT(backend, 0)));
    return Rf_mkString(vtl_selected_backend());
}

SEXP RC_simd_backend(void)
{
    return Rf_mkString(vtl_selected_backend());
}

// The request alone, without selecting: what a caller restores later.
SEXP RC_simd_requested_backend(void)
{
    return Rf_mkString(vtl_requested_backend());
}

} // extern "C"
