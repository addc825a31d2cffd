// The thread setting for R.
#include "r/routines.h"

#include <cstring>

#include "dispatch/parts.h"
#include "dispatch/thread_count.h"
#include "r/arguments.h"

extern "C" {

SEXP RC_simd_threads(void)
{
    return Rf_ScalarInteger(static_cast<int>(configured_threads()));
}

// "auto" returns to the default; returns the previous setting. Refusals
// call the value `name`: the argument, or the option it came from.
SEXP RC_simd_set_threads(SEXP threads, SEXP name)
{
    const char *called = R_CHAR(STRING_ELT(name, 0));
    unsigned wanted = 0;
    if (TYPEOF(threads) != STRSXP)
        wanted = static_cast<unsigned>(whole_number(threads, called, 1, MAX_THREADS, nullptr));
    else if (XLENGTH(threads) != 1)
        Rf_error("%s must be a whole number or \"auto\", not a character vector of length %.0f",
                 called, static_cast<double>(XLENGTH(threads)));
    else if (STRING_ELT(threads, 0) == R_NaString)
        Rf_error("%s must be a whole number or \"auto\", not NA", called);
    else if (std::strcmp(R_CHAR(STRING_ELT(threads, 0)), "auto") != 0)
        Rf_error("%s must be a whole number or \"auto\", not \"%s\"", called,
                 R_CHAR(STRING_ELT(threads, 0)));
    return Rf_ScalarInteger(static_cast<int>(set_configured_threads(wanted)));
}

} // extern "C"
