/* The C side: counting and forcing a backend through <vantrel.h>, and the
 * package's routine table. */
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <string.h>

#include "lookup_guard.h"
#include <vantrel.h>

/* The C++ side, in calls_cpp.cpp. */
SEXP vd_count_cpp(SEXP x);
SEXP vd_set_backend_cpp(SEXP name);
SEXP vd_dispatch_state(void);
SEXP vd_backend_flags(SEXP name);
SEXP vd_cpu_flags(void);

/* The worker threads, in workers.cpp. */
SEXP vd_call_in_workers(SEXP x, SEXP names, SEXP workers);

static SEXP vd_count_c(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    return Rf_ScalarReal((double) vtl_count_nonzero(RAW(x), (size_t) XLENGTH(x)));
}

/* A refused name leaves from inside vtl_set_backend with Vantrel's error. */
static SEXP vd_set_backend_c(SEXP name)
{
    if (TYPEOF(name) != STRSXP || XLENGTH(name) != 1)
        Rf_error("name must be a character scalar");
    vtl_set_backend(CHAR(STRING_ELT(name, 0)));
    return Rf_mkString(vtl_selected_backend());
}

/* The block map as doubles: size_t counts, converted once they are all in. */
static SEXP vd_count_blocks_c(SEXP x, SEXP size)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    const size_t n = (size_t) XLENGTH(x), block = (size_t) Rf_asReal(size);
    const size_t blocks = block == 0 ? 0 : n / block + (n % block != 0);
    size_t *counts = (size_t *) R_alloc(blocks > 0 ? blocks : 1, sizeof(size_t));
    const size_t stored = vtl_count_nonzero_blocks(RAW(x), n, block, counts);
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, (R_xlen_t) stored));
    for (size_t i = 0; i < stored; i++)
        REAL(result)[i] = (double) counts[i];
    Rf_unprotect(1);
    return result;
}

static SEXP vd_count_threads_c(SEXP x, SEXP threads)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    const size_t count = vtl_count_nonzero_threads(RAW(x), (size_t) XLENGTH(x), (unsigned) Rf_asInteger(threads));
    return Rf_ScalarReal((double) count);
}

static SEXP vd_count_lines_c(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    return Rf_ScalarReal((double) vtl_count_lines(RAW(x), (size_t) XLENGTH(x)));
}

/* The values of a logical, integer or double vector that are neither zero
 * nor NA, and the NAs, as c(nonzero, na). */
static SEXP vd_count_values_c(SEXP x)
{
    size_t na = 0, nonzero;
    const size_t n = (size_t) XLENGTH(x);
    if (TYPEOF(x) == REALSXP)
        nonzero = vtl_count_nonzero_double(REAL(x), n, &na);
    else if (TYPEOF(x) == INTSXP || TYPEOF(x) == LGLSXP)
        nonzero = vtl_count_nonzero_int32(TYPEOF(x) == INTSXP ? INTEGER(x) : LOGICAL(x), n, &na);
    else
        Rf_error("x must be a logical, integer or double vector");
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, 2));
    REAL(result)[0] = (double) nonzero;
    REAL(result)[1] = (double) na;
    Rf_unprotect(1);
    return result;
}

/* The byte histogram of a raw vector, as 256 doubles. */
static SEXP vd_count_bytes_c(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    uint64_t counts[256];
    vtl_count_bytes(RAW(x), (size_t) XLENGTH(x), counts);
    SEXP result = Rf_protect(Rf_allocVector(REALSXP, 256));
    for (int i = 0; i < 256; i++)
        REAL(result)[i] = (double) counts[i];
    Rf_unprotect(1);
    return result;
}

/* Hands the library its own name buffers back: "selected" or "requested". */
static SEXP vd_set_backend_to_own_name(SEXP which)
{
    const int selected = strcmp(CHAR(STRING_ELT(which, 0)), "selected") == 0;
    vtl_set_backend(selected ? vtl_selected_backend() : vtl_requested_backend());
    return Rf_mkString(vtl_selected_backend());
}

static const R_CallMethodDef call_methods[] = {
    {"vd_call_in_workers", (DL_FUNC) (void (*)(void)) vd_call_in_workers, 3},
    {"vd_count_blocks_c", (DL_FUNC) (void (*)(void)) vd_count_blocks_c, 2},
    {"vd_count_threads_c", (DL_FUNC) (void (*)(void)) vd_count_threads_c, 2},
    {"vd_set_backend_to_own_name", (DL_FUNC) (void (*)(void)) vd_set_backend_to_own_name, 1},
    {"vd_count_c", (DL_FUNC) (void (*)(void)) vd_count_c, 1},
    {"vd_count_lines_c", (DL_FUNC) (void (*)(void)) vd_count_lines_c, 1},
    {"vd_count_values_c", (DL_FUNC) (void (*)(void)) vd_count_values_c, 1},
    {"vd_count_bytes_c", (DL_FUNC) (void (*)(void)) vd_count_bytes_c, 1},
    {"vd_set_backend_c", (DL_FUNC) (void (*)(void)) vd_set_backend_c, 1},
    {"vd_count_cpp", (DL_FUNC) (void (*)(void)) vd_count_cpp, 1},
    {"vd_set_backend_cpp", (DL_FUNC) (void (*)(void)) vd_set_backend_cpp, 1},
    {"vd_dispatch_state", (DL_FUNC) (void (*)(void)) vd_dispatch_state, 0},
    {"vd_backend_flags", (DL_FUNC) (void (*)(void)) vd_backend_flags, 1},
    {"vd_cpu_flags", (DL_FUNC) (void (*)(void)) vd_cpu_flags, 0},
    {NULL, NULL, 0}
};

void R_init_VantrelDownstream(DllInfo *dll)
{
    fixture_note_main_thread();
    R_registerRoutines(dll, NULL, call_methods, NULL, NULL);
    R_useDynamicSymbols(dll, FALSE);
}
