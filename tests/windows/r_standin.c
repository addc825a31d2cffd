/* A stand-in for R.dll, enough to load Vantrel.dll outside R and drive its C
 * interface: Rf_error formats its message and jumps back into standin_try,
 * registration is recorded, and every other R function stops the process,
 * since nothing the driver calls may reach it. */
#define R_DLL_BUILD /* defines R's data here rather than importing it */
#define R_STANDIN_BUILDING
#define __USE_MINGW_ANSI_STDIO 1 /* C99 vsnprintf */

#include <setjmp.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

#include <R_ext/Rdynload.h>
#include <Rinternals.h>

#include "r_standin.h"

SEXP R_NaString;
SEXP R_NilValue;
SEXP R_NamesSymbol;
SEXP R_BaseEnv;
int R_NaInt;
SEXP R_ClassSymbol;
SEXP R_RowNamesSymbol;
SEXP R_DimNamesSymbol;
SEXP R_DimSymbol;
double R_NaReal;

static jmp_buf *error_target;
static char error_message[8192];
static int call_routine_count;
static int dynamic_symbols = -1;
static int c_callable_count;

static void NORET not_provided(const char *name)
{
    fprintf(stderr, "stand-in R.dll: %s was called but is not provided\n", name);
    exit(3);
}

void Rf_error(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(error_message, sizeof error_message, format, args);
    va_end(args);
    if (error_target == NULL) {
        fprintf(stderr, "stand-in R.dll: Rf_error outside standin_try: %s\n", error_message);
        exit(3);
    }
    longjmp(*error_target, 1);
}

const char *standin_try(void (*fn)(const char *), const char *arg)
{
    jmp_buf target;
    error_target = &target;
    if (setjmp(target)) {
        error_target = NULL;
        return error_message;
    }
    fn(arg);
    error_target = NULL;
    return NULL;
}

int R_registerRoutines(DllInfo *info, const R_CMethodDef *const croutines,
                       const R_CallMethodDef *const callRoutines,
                       const R_FortranMethodDef *const fortranRoutines,
                       const R_ExternalMethodDef *const externalRoutines)
{
    call_routine_count = 0;
    while (callRoutines != NULL && callRoutines[call_routine_count].name != NULL)
        call_routine_count++;
    return 1;
}

Rboolean R_useDynamicSymbols(DllInfo *info, Rboolean value)
{
    dynamic_symbols = value;
    return TRUE;
}

void R_RegisterCCallable(const char *package, const char *name, DL_FUNC fptr)
{
    c_callable_count++;
}

int standin_call_routine_count(void)
{
    return call_routine_count;
}

int standin_dynamic_symbols(void)
{
    return dynamic_symbols;
}

int standin_c_callable_count(void)
{
    return c_callable_count;
}

/* The R functions behind the .Call routines, which the driver never calls. */
int(TYPEOF)(SEXP x) { not_provided("TYPEOF"); }
R_xlen_t(XLENGTH)(SEXP x) { not_provided("XLENGTH"); }
Rbyte *(RAW)(SEXP x) { not_provided("RAW"); }
SEXP(STRING_ELT)(SEXP x, R_xlen_t i) { not_provided("STRING_ELT"); }
const char *(R_CHAR)(SEXP x) { not_provided("R_CHAR"); }
void SET_STRING_ELT(SEXP x, R_xlen_t i, SEXP v) { not_provided("SET_STRING_ELT"); }
SEXP SET_VECTOR_ELT(SEXP x, R_xlen_t i, SEXP v) { not_provided("SET_VECTOR_ELT"); }
SEXP Rf_allocVector(SEXPTYPE type, R_xlen_t n) { not_provided("Rf_allocVector"); }
SEXP Rf_mkChar(const char *s) { not_provided("Rf_mkChar"); }
SEXP Rf_mkString(const char *s) { not_provided("Rf_mkString"); }
SEXP Rf_ScalarReal(double x) { not_provided("Rf_ScalarReal"); }
SEXP Rf_ScalarLogical(int x) { not_provided("Rf_ScalarLogical"); }
SEXP Rf_protect(SEXP x) { not_provided("Rf_protect"); }
void Rf_unprotect(int n) { not_provided("Rf_unprotect"); }
SEXP Rf_setAttrib(SEXP x, SEXP name, SEXP value) { not_provided("Rf_setAttrib"); }
void Rf_warning(const char *format, ...) { not_provided("Rf_warning"); }
int *(INTEGER)(SEXP x) { not_provided("INTEGER"); }
int *(LOGICAL)(SEXP x) { not_provided("LOGICAL"); }
double *(REAL)(SEXP x) { not_provided("REAL"); }
int R_IsNA(double x) { not_provided("R_IsNA"); }
SEXP Rf_ScalarInteger(int x) { not_provided("Rf_ScalarInteger"); }
const char *Rf_type2char(SEXPTYPE type) { not_provided("Rf_type2char"); }
SEXP(VECTOR_ELT)(SEXP x, R_xlen_t i) { not_provided("VECTOR_ELT"); }
Rboolean Rf_isNull(SEXP s) { not_provided("Rf_isNull"); }
const char *Rf_translateChar(SEXP x) { not_provided("Rf_translateChar"); }
const char *Rf_translateCharUTF8(SEXP x) { not_provided("Rf_translateCharUTF8"); }
SEXP Rf_xlengthgets(SEXP x, R_xlen_t n) { not_provided("Rf_xlengthgets"); }
int(LENGTH)(SEXP x) { not_provided("LENGTH"); }
SEXP R_FindNamespace(SEXP info) { not_provided("R_FindNamespace"); }
SEXP Rf_eval(SEXP e, SEXP rho) { not_provided("Rf_eval"); }
SEXP Rf_install(const char *name) { not_provided("Rf_install"); }
SEXP Rf_lang1(SEXP a) { not_provided("Rf_lang1"); }
SEXP Rf_lang2(SEXP a, SEXP b) { not_provided("Rf_lang2"); }
double Rf_asReal(SEXP x) { not_provided("Rf_asReal"); }
Rboolean Rf_isNumeric(SEXP x) { not_provided("Rf_isNumeric"); }
char *R_alloc(size_t n, int size) { not_provided("R_alloc"); }
const char *Rf_reEnc(const char *x, cetype_t ce_in, cetype_t ce_out, int subst) { not_provided("Rf_reEnc"); }
const char *R_ExpandFileNameUTF8(const char *path) { not_provided("R_ExpandFileNameUTF8"); }
int(ALTREP)(SEXP x) { not_provided("ALTREP"); }
Rboolean Rf_isObject(SEXP x) { not_provided("Rf_isObject"); }
const void *(DATAPTR_OR_NULL)(SEXP x) { not_provided("DATAPTR_OR_NULL"); }
R_xlen_t INTEGER_GET_REGION(SEXP x, R_xlen_t i, R_xlen_t n, int *buf) { not_provided("INTEGER_GET_REGION"); }
R_xlen_t LOGICAL_GET_REGION(SEXP x, R_xlen_t i, R_xlen_t n, int *buf) { not_provided("LOGICAL_GET_REGION"); }
R_xlen_t REAL_GET_REGION(SEXP x, R_xlen_t i, R_xlen_t n, double *buf) { not_provided("REAL_GET_REGION"); }
R_xlen_t RAW_GET_REGION(SEXP x, R_xlen_t i, R_xlen_t n, Rbyte *buf) { not_provided("RAW_GET_REGION"); }
SEXP Rf_getAttrib(SEXP x, SEXP name) { not_provided("Rf_getAttrib"); }
Rboolean Rf_inherits(SEXP x, const char *name) { not_provided("Rf_inherits"); }
Rboolean Rf_isFunction(SEXP x) { not_provided("Rf_isFunction"); }
Rboolean Rf_isVectorAtomic(SEXP x) { not_provided("Rf_isVectorAtomic"); }
SEXP Rf_GetOption1(SEXP tag) { not_provided("Rf_GetOption1"); }
void R_CheckUserInterrupt(void) { not_provided("R_CheckUserInterrupt"); }
DL_FUNC R_GetCCallable(const char *package, const char *name) { not_provided("R_GetCCallable"); }
SEXP R_MakeUnwindCont(void) { not_provided("R_MakeUnwindCont"); }
SEXP R_tryCatchError(SEXP (*body)(void *), void *bdata, SEXP (*handler)(SEXP, void *), void *hdata)
{
    not_provided("R_tryCatchError");
}
SEXP R_UnwindProtect(SEXP (*fun)(void *data), void *data, void (*cleanfun)(void *data, Rboolean jump),
                     void *cleandata, SEXP cont)
{
    not_provided("R_UnwindProtect");
}
