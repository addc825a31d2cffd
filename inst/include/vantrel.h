/* Vantrel: count the non-zero bytes of a buffer through the fastest kernel
 * the build holds and the processor runs.
 *
 * Every returned text points into static storage of the library: do not
 * free or change it, and copy what you keep, since later calls overwrite
 * the name and list buffers in place. The library keeps process-wide state
 * without locks: callers serialise their calls. Refusals are raised through
 * R's error routine and do not return. */
#ifndef VANTREL_H
#define VANTREL_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(VTL_BUILDING)
#    define VTL_API __declspec(dllexport)
#  else
#    define VTL_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define VTL_API __attribute__((visibility("default")))
#else
#  define VTL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Catalogue: "scalar", "sse2", "sse41", "avx2", "avx512", "neon". Names are
 * matched exactly; a null name answers 0. Truth values are 0 or 1. */
VTL_API int vtl_backend_known(const char *name);
VTL_API int vtl_backend_compiled(const char *name);
VTL_API int vtl_backend_cpu_supported(const char *name);
VTL_API int vtl_backend_available(const char *name);

/* Processor probes: read the processor afresh on every call. */
VTL_API int vtl_cpu_has_sse2(void);
VTL_API int vtl_cpu_has_sse41(void);
VTL_API int vtl_cpu_has_avx2(void);
VTL_API int vtl_cpu_has_avx512(void);
VTL_API int vtl_cpu_has_neon(void);

/* Build target: "x86_64" or "aarch64"; "linux", "windows" or "darwin". */
VTL_API const char *vtl_target_arch(void);
VTL_API const char *vtl_target_os(void);

/* Dispatch. The first count, selected-name query or vtl_init_dispatch()
 * chooses the best available backend automatically. */
VTL_API size_t vtl_count_nonzero(const uint8_t *data, size_t n);
VTL_API void vtl_set_backend(const char *name); /* a backend name or "auto" */
VTL_API void vtl_init_dispatch(void);
VTL_API const char *vtl_requested_backend(void); /* never selects */
VTL_API const char *vtl_selected_backend(void);
VTL_API const char *vtl_dispatch_mode(void);

/* Comma-separated lists in catalogue order, "none" when empty. Each text
 * stays intact until three further list calls have been made. */
VTL_API const char *vtl_compiled_backends_csv(void);
VTL_API const char *vtl_cpu_supported_backends_csv(void);
VTL_API const char *vtl_available_backends_csv(void);

#ifdef __cplusplus
}
#endif

#endif
