// Package entry point: registers the .Call routines and the C interface for
// other packages, and nothing else; the dispatch state is initialised
// statically and chosen on first use.
#include <R_ext/Rdynload.h>

#include "r/routines.h"
#include "vantrel.h"

// Two static tables drive the registration: one holds the routines R code reaches through .Call,
// the other the functions that compiled code in other packages looks up by name. R calls
// R_init_Vantrel when it loads the library, and that function hands the first table to R whole and
// the second entry by entry. Each row here gives a name, an address and the number of arguments,
// which R checks at the call: RC_count_nonzero_rows takes x and na_rm, hence 2. The cast to
// DL_FUNC hides the real signature from the compiler, so a changed parameter list needs its number
// changed by hand. The row of nulls ends the table, since R is given no length.
static const R_CallMethodDef call_methods[] = {
    {"RC_count_nonzero", reinterpret_cast<DL_FUNC>(RC_count_nonzero), 1},
    {"RC_describe_value", reinterpret_cast<DL_FUNC>(RC_describe_value), 1},
    {"RC_simd_set_backend", reinterpret_cast<DL_FUNC>(RC_simd_set_backend), 1},
    {"RC_simd_backend", reinterpret_cast<DL_FUNC>(RC_simd_backend), 0},
    {"RC_simd_requested_backend", reinterpret_cast<DL_FUNC>(RC_simd_requested_backend), 0},
    {"RC_simd_info", reinterpret_cast<DL_FUNC>(RC_simd_info), 0},
    {"RC_count_nonzero_range", reinterpret_cast<DL_FUNC>(RC_count_nonzero_range), 4},
    {"RC_count_nonzero_blocks", reinterpret_cast<DL_FUNC>(RC_count_nonzero_blocks), 5},
    {"RC_count_nonzero_rows", reinterpret_cast<DL_FUNC>(RC_count_nonzero_rows), 2},
    {"RC_count_nonzero_cols", reinterpret_cast<DL_FUNC>(RC_count_nonzero_cols), 2},
    {"RC_simd_threads", reinterpret_cast<DL_FUNC>(RC_simd_threads), 0},
    {"RC_simd_set_threads", reinterpret_cast<DL_FUNC>(RC_simd_set_threads), 2},
    {"RC_count_nonzero_file", reinterpret_cast<DL_FUNC>(RC_count_nonzero_file), 5},
    {"RC_count_nonzero_file_blocks", reinterpret_cast<DL_FUNC>(RC_count_nonzero_file_blocks), 5},
    {"RC_count_byte_file", reinterpret_cast<DL_FUNC>(RC_count_byte_file), 6},
    {"RC_count_byte_file_blocks", reinterpret_cast<DL_FUNC>(RC_count_byte_file_blocks), 6},
    {"RC_file_formats", reinterpret_cast<DL_FUNC>(RC_file_formats), 0},
    {"RC_count_lines_file", reinterpret_cast<DL_FUNC>(RC_count_lines_file), 4},
    {"RC_count_byte", reinterpret_cast<DL_FUNC>(RC_count_byte), 4},
    {"RC_count_byte_blocks", reinterpret_cast<DL_FUNC>(RC_count_byte_blocks), 5},
    {"RC_count_lines", reinterpret_cast<DL_FUNC>(RC_count_lines), 1},
    {"RC_count_records", reinterpret_cast<DL_FUNC>(RC_count_records), 4},
    {"RC_count_fields", reinterpret_cast<DL_FUNC>(RC_count_fields), 3},
    {"RC_count_records_file", reinterpret_cast<DL_FUNC>(RC_count_records_file), 2},
    {"RC_count_fields_file", reinterpret_cast<DL_FUNC>(RC_count_fields_file), 3},
    {"RC_count_bytes", reinterpret_cast<DL_FUNC>(RC_count_bytes), 3},
    {"RC_count_matches", reinterpret_cast<DL_FUNC>(RC_count_matches), 4},
    {"RC_count_bytes_file", reinterpret_cast<DL_FUNC>(RC_count_bytes_file), 4},
    {"RC_count_matches_file", reinterpret_cast<DL_FUNC>(RC_count_matches_file), 4},
    {nullptr, nullptr, 0},
};

// Every function of vantrel.h, under its own name: the header's wrappers in
// other packages look them up with R_GetCCallable("Vantrel", name).
struct c_callable {
    // The lookup key, made by #fn from the function's own identifier, so renaming a function also
    // changes the name other packages must ask for.
    const char *name;
    // The signature is lost in this type: whoever fetches the address must cast it back to the
    // function's exact type before calling it.
    DL_FUNC address;
};

// Through void (*)(void), the generic function type, as the header does.
#define C_CALLABLE(fn) {#fn, reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)(void)>(fn))}

// No closing null row here, unlike call_methods: the loop that reads this array knows its size,
// and would register such a row as an entry.
static const c_callable c_callables[] = {
    C_CALLABLE(vtl_backend_known),
    C_CALLABLE(vtl_backend_compiled),
    C_CALLABLE(vtl_backend_cpu_supported),
    C_CALLABLE(vtl_backend_available),
    C_CALLABLE(vtl_cpu_has_sse2),
    C_CALLABLE(vtl_cpu_has_sse41),
    C_CALLABLE(vtl_cpu_has_avx2),
    C_CALLABLE(vtl_cpu_has_avx512),
    C_CALLABLE(vtl_cpu_has_neon),
    C_CALLABLE(vtl_target_arch),
    C_CALLABLE(vtl_target_os),
    C_CALLABLE(vtl_count_nonzero),
    C_CALLABLE(vtl_count_nonzero_threads),
    C_CALLABLE(vtl_count_nonzero_blocks),
    C_CALLABLE(vtl_count_nonzero_int32),
    C_CALLABLE(vtl_count_nonzero_double),
    C_CALLABLE(vtl_count_byte),
    C_CALLABLE(vtl_count_byte_threads),
    C_CALLABLE(vtl_count_byte_blocks),
    C_CALLABLE(vtl_count_lines),
    C_CALLABLE(vtl_count_bytes),
    C_CALLABLE(vtl_set_backend),
    C_CALLABLE(vtl_init_dispatch),
    C_CALLABLE(vtl_requested_backend),
    C_CALLABLE(vtl_selected_backend),
    C_CALLABLE(vtl_dispatch_mode),
    C_CALLABLE(vtl_compiled_backends_csv),
    C_CALLABLE(vtl_cpu_supported_backends_csv),
    C_CALLABLE(vtl_available_backends_csv),
};

// R finds this function by its name, R_init_ followed by the library's name, so it needs C linkage
// and must be renamed along with the library.
extern "C" VTL_API void R_init_Vantrel(DllInfo *dll)
{
    // The null arguments are the tables for .C, .Fortran and .External, in that order around
    // call_methods; the package registers no routines for those interfaces.
    R_registerRoutines(dll, nullptr, call_methods, nullptr, nullptr);
    // With FALSE, R looks up only registered routines in this library, so a routine left out of
    // call_methods is not found by name even if the library exports it.
    R_useDynamicSymbols(dll, FALSE);
    // Addresses hold only for the running process, so they are registered anew at each load.
    for (const c_callable &callable : c_callables)
        R_RegisterCCallable("Vantrel", callable.name, callable.address);
}
