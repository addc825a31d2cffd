// Package entry point: registers the .Call routines and nothing else; the
// dispatch state is initialised statically and chosen on first use.
#include <R_ext/Rdynload.h>

#include "r/routines.h"
#include "vantrel.h"

static const R_CallMethodDef call_methods[] = {
    {"RC_count_nonzero", reinterpret_cast<DL_FUNC>(RC_count_nonzero), 1},
    {"RC_simd_set_backend", reinterpret_cast<DL_FUNC>(RC_simd_set_backend), 1},
    {"RC_simd_backend", reinterpret_cast<DL_FUNC>(RC_simd_backend), 0},
    {"RC_simd_info", reinterpret_cast<DL_FUNC>(RC_simd_info), 0},
    {nullptr, nullptr, 0},
};

extern "C" VTL_API void R_init_Vantrel(DllInfo *dll)
{
    R_registerRoutines(dll, nullptr, call_methods, nullptr, nullptr);
    R_useDynamicSymbols(dll, FALSE);
}
