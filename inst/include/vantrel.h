/* Vantrel: count the non-zero bytes of a buffer through the fastest kernel
 * the build holds and the processor runs.
 *
 * Names, given and returned, are NUL-terminated C strings. Every returned
 * text points into static storage of the library: do not free or change
 * it, and copy what you keep, since later calls overwrite the name and list
 * buffers in place. Refusals are raised through R's error routine and do
 * not return. The header needs C99 or later (or C++), for its static inline
 * functions.
 *
 * Threads. Counting (vtl_count_nonzero, vtl_count_nonzero_threads,
 * vtl_count_nonzero_blocks and their vtl_count_byte twins, vtl_count_nonzero_int32,
 * vtl_count_nonzero_double, vtl_count_lines and vtl_count_bytes), the catalogue and probe queries and
 * vtl_init_dispatch are safe from any thread: a count reads the installed
 * kernel with one atomic load and takes no lock, and sees either the kernel
 * before a concurrent vtl_set_backend or the one after. vtl_set_backend
 * (which raises R errors), vtl_requested_backend and vtl_selected_backend
 * (their text is rewritten in place by the next selection) and the three
 * list functions (a shared ring of three buffers) are for R's main thread.
 * The wrappers below look each function up on its first call, through R,
 * which worker threads must not call: in each source file whose functions
 * workers run, call vtl_init_dispatch() on the main thread before starting
 * them. It looks up there every function a worker may call, and makes the
 * first selection.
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

/* Each function's pointer lives at file scope, so that vtl_init_dispatch
 * can look up on R's main thread everything a worker thread may call. */
#  define VTL_FUNCTION(type, name, params, args)                              \
    static type (*vtl_target_##name) params = NULL;                            \
    static inline void vtl_resolve_##name(void)                               \
    {                                                                         \
        if (vtl_target_##name == NULL)                                        \
            vtl_target_##name = VTL_LOOKUP(name, type, params);               \
    }                                                                         \
    static inline type name params                                            \
    {                                                                         \
        vtl_resolve_##name();                                                 \
        return vtl_target_##name args;                                        \
    }
#  define VTL_VOID_FUNCTION(name, params, args)                               \
    static void (*vtl_target_##name) params = NULL;                            \
    static inline void vtl_resolve_##name(void)                               \
    {                                                                         \
        if (vtl_target_##name == NULL)                                        \
            vtl_target_##name = VTL_LOOKUP(name, void, params);               \
    }                                                                         \
    static inline void name params                                            \
    {                                                                         \
        vtl_resolve_##name();                                                 \
        vtl_target_##name args;                                               \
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

/* Counting beyond one call of one kernel. vtl_count_nonzero_threads counts
 * on up to `threads` threads (0: Vantrel's setting, simd_threads() in R),
 * each on one contiguous part of at least 8 MiB, so smaller counts stay on
 * the calling thread. vtl_count_nonzero_blocks stores the non-zero count of
 * each block of `size` bytes into counts, which has room for
 * ceil(n / size) values (the last block may be shorter), on the calling
 * thread, and returns how many it stored; 0 when size is 0. */
VTL_FUNCTION(size_t, vtl_count_nonzero_threads, (const uint8_t *data, size_t n, unsigned threads),
             (data, n, threads))
VTL_FUNCTION(size_t, vtl_count_nonzero_blocks,
             (const uint8_t *data, size_t n, size_t size, size_t *counts), (data, n, size, counts))

/* The values of R's integer and logical vectors (int32, NA_integer_ is
 * INT32_MIN) and of its doubles that are neither zero nor NA, on the calling
 * thread: sum(x != 0, na.rm = TRUE). *na, unless na is null, receives how
 * many are NA; for doubles every NaN is, R's NA among them, and -0 is zero. */
VTL_FUNCTION(size_t, vtl_count_nonzero_int32, (const int32_t *data, size_t n, size_t *na), (data, n, na))
VTL_FUNCTION(size_t, vtl_count_nonzero_double, (const double *data, size_t n, size_t *na), (data, n, na))

/* The bytes equal to `byte`: on the calling thread, on up to `threads`
 * threads (0: Vantrel's setting), and per block of `size` bytes, as the
 * non-zero counts above. */
VTL_FUNCTION(size_t, vtl_count_byte, (const uint8_t *data, size_t n, uint8_t byte), (data, n, byte))
VTL_FUNCTION(size_t, vtl_count_byte_threads, (const uint8_t *data, size_t n, uint8_t byte, unsigned threads),
             (data, n, byte, threads))
VTL_FUNCTION(size_t, vtl_count_byte_blocks,
             (const uint8_t *data, size_t n, uint8_t byte, size_t size, size_t *counts),
             (data, n, byte, size, counts))

/* The lines of text in data, as count_lines() counts them in R, on the
 * calling thread: a line ends at LF, at CRLF (one end) or at a CR that no LF
 * follows; a last line without an end counts too; 0 when n is 0. */
VTL_FUNCTION(size_t, vtl_count_lines, (const uint8_t *data, size_t n), (data, n))

/* The byte histogram of [data, data+n): counts[v], for each of the 256 byte
 * values v, receives how many bytes are v, on the calling thread. */
VTL_VOID_FUNCTION(vtl_count_bytes, (const uint8_t *data, size_t n, uint64_t *counts), (data, n, counts))
VTL_VOID_FUNCTION(vtl_set_backend, (const char *name), (name))
#if defined(VTL_BUILDING)
VTL_VOID_FUNCTION(vtl_init_dispatch, (void), ())
#else
/* Also looks up, in this source file, every function that worker threads
 * may call, so that none of them reaches R's registry from a worker. */
static inline void vtl_init_dispatch(void)
{
    static void (*target)(void) = NULL;
    vtl_resolve_vtl_backend_known();
    vtl_resolve_vtl_backend_compiled();
    vtl_resolve_vtl_backend_cpu_supported();
    vtl_resolve_vtl_backend_available();
    vtl_resolve_vtl_cpu_has_sse2();
    vtl_resolve_vtl_cpu_has_sse41();
    vtl_resolve_vtl_cpu_has_avx2();
    vtl_resolve_vtl_cpu_has_avx512();
    vtl_resolve_vtl_cpu_has_neon();
    vtl_resolve_vtl_target_arch();
    vtl_resolve_vtl_target_os();
    vtl_resolve_vtl_count_nonzero();
    vtl_resolve_vtl_count_nonzero_threads();
    vtl_resolve_vtl_count_nonzero_blocks();
    vtl_resolve_vtl_count_nonzero_int32();
    vtl_resolve_vtl_count_nonzero_double();
    vtl_resolve_vtl_count_byte();
    vtl_resolve_vtl_count_byte_threads();
    vtl_resolve_vtl_count_byte_blocks();
    vtl_resolve_vtl_count_lines();
    vtl_resolve_vtl_count_bytes();
    if (target == NULL)
        target = VTL_LOOKUP(vtl_init_dispatch, void, (void));
    target();
}
#endif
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
