/* Vantrel: count the non-zero bytes of a buffer through the fastest kernel
 * the build holds and the processor runs.
 *
 * Names, given and returned, are NUL-terminated C strings. Every returned
 * text points into static storage of the library: do not free or change
 * it, and copy what you keep, since later calls overwrite the name and list
 * buffers in place. The library keeps process-wide state without locks:
 * callers serialise their calls. Refusals are raised through R's error
 * routine and do not return. The header needs C99 or later (or C++), for
 * its static inline functions.
 *
 * From another R package: put Vantrel under LinkingTo and Imports in its
 * DESCRIPTION, import from Vantrel in its NAMESPACE (so that Vantrel is
 * loaded first), include this header and call the functions below. R loads
 * each package's library privately, so here each function is a static
 * inline wrapper of the same name and signature: on its first call it looks
 * up Vantrel's function, registered with R_RegisterCCallable, through
 * R_GetCCallable, and keeps the pointer. Every caller thus shares the one
 * dispatch state of Vantrel's R functions, and a refusal reaches R as the
 * same R error. */
#ifndef VANTREL_H
#define VANTREL_H

#include <stddef.h>
#include <stdint.h>

/* VTL_FUNCTION(result type, name, (parameters), (arguments)) declares one
 * function of the interface; VTL_VOID_FUNCTION the same for no result. */
#if defined(VTL_BUILDING)

#  if defined(_WIN32)
#    define VTL_API __declspec(dllexport)
#  elif defined(__GNUC__)
#    define VTL_API __attribute__((visibility("default")))
#  else
#    define VTL_API
#  endif

#  define VTL_FUNCTION(type, name, params, args) VTL_API type name params;
#  define VTL_VOID_FUNCTION(name, params, args) VTL_API void name params;

#else

#  include <R_ext/Rdynload.h>

/* R hands out every registered function as a DL_FUNC. Converting through
 * void (*)(void), the generic function type, keeps -Wcast-function-type
 * quiet; the call goes through the function's true type. */
#  define VTL_LOOKUP(name, type, params) \
    ((type (*) params) (void (*)(void)) R_GetCCallable("Vantrel", #name))

#  define VTL_FUNCTION(type, name, params, args)                              \
    static inline type name params                                            \
    {                                                                         \
        static type (*target) params = NULL;                                  \
        if (target == NULL)                                                   \
            target = VTL_LOOKUP(name, type, params);                          \
        return target args;                                                   \
    }
#  define VTL_VOID_FUNCTION(name, params, args)                               \
    static inline void name params                                            \
    {                                                                         \
        static void (*target) params = NULL;                                  \
        if (target == NULL)                                                   \
            target = VTL_LOOKUP(name, void, params);                          \
        target args;                                                          \
    }

#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Catalogue: "scalar", "sse2", "sse41", "avx2", "avx512", "neon". Names are
 * matched exactly; a null name answers 0. Truth values are 0 or 1. */
VTL_FUNCTION(int, vtl_backend_known, (const char *name), (name))
VTL_FUNCTION(int, vtl_backend_compiled, (const char *name), (name))
VTL_FUNCTION(int, vtl_backend_cpu_supported, (const char *name), (name))
VTL_FUNCTION(int, vtl_backend_available, (const char *name), (name))

/* Processor probes: read the processor afresh on every call. */
VTL_FUNCTION(int, vtl_cpu_has_sse2, (void), ())
VTL_FUNCTION(int, vtl_cpu_has_sse41, (void), ())
VTL_FUNCTION(int, vtl_cpu_has_avx2, (void), ())
VTL_FUNCTION(int, vtl_cpu_has_avx512, (void), ())
VTL_FUNCTION(int, vtl_cpu_has_neon, (void), ())

/* Build target: "x86_64" or "aarch64"; "linux", "windows" or "darwin". */
VTL_FUNCTION(const char *, vtl_target_arch, (void), ())
VTL_FUNCTION(const char *, vtl_target_os, (void), ())

/* Dispatch. The first count, selected-name query or vtl_init_dispatch()
 * chooses the best available backend automatically. vtl_set_backend takes
 * a backend name or "auto"; vtl_requested_backend never selects. */
VTL_FUNCTION(size_t, vtl_count_nonzero, (const uint8_t *data, size_t n), (data, n))
VTL_VOID_FUNCTION(vtl_set_backend, (const char *name), (name))
VTL_VOID_FUNCTION(vtl_init_dispatch, (void), ())
VTL_FUNCTION(const char *, vtl_requested_backend, (void), ())
VTL_FUNCTION(const char *, vtl_selected_backend, (void), ())
VTL_FUNCTION(const char *, vtl_dispatch_mode, (void), ())

/* Comma-separated lists in catalogue order, "none" when empty. Each text
 * stays intact until three further list calls have been made. */
VTL_FUNCTION(const char *, vtl_compiled_backends_csv, (void), ())
VTL_FUNCTION(const char *, vtl_cpu_supported_backends_csv, (void), ())
VTL_FUNCTION(const char *, vtl_available_backends_csv, (void), ())

#ifdef __cplusplus
}
#endif

#undef VTL_FUNCTION
#undef VTL_VOID_FUNCTION
#undef VTL_LOOKUP

#endif
