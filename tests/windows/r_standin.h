/* What the stand-in R.dll offers the driver beyond R's own functions. */
#ifndef VANTREL_R_STANDIN_H
#define VANTREL_R_STANDIN_H

#ifdef R_STANDIN_BUILDING
#define STANDIN_API __declspec(dllexport)
#else
#define STANDIN_API __declspec(dllimport)
#endif

/* Calls fn(arg); returns the message of the Rf_error that left it, or a null
 * pointer when it returned normally. The text lives until the next error. */
STANDIN_API const char *standin_try(void (*fn)(const char *), const char *arg);

/* What registration was given: the number of .Call routines of the last
 * R_registerRoutines, the flag of the last R_useDynamicSymbols (-1 before
 * any call), and the number of R_RegisterCCallable calls. */
STANDIN_API int standin_call_routine_count(void);
STANDIN_API int standin_dynamic_symbols(void);
STANDIN_API int standin_c_callable_count(void);

#endif
