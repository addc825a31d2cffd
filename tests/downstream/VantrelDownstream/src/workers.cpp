// Worker threads of this package call every function that vtl_init_dispatch()
// promises to look up. Nothing else in this file calls the interface, so a
// lookup that vtl_init_dispatch() leaves out happens on a worker, where the
// lookup guard sees it, and the routine fails with its name.
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

#include <R.h>
#include <Rinternals.h>

#include "lookup_guard.h"
#include <vantrel.h>

namespace {

// The catalogue's four answers for each name come first, then these.
enum { PROBES = 5 };
// Each worker's counts: six ways to the non-zero count of x, the typed
// counts of a fixed sample, the lines of x, and the non-zero count from
// the histogram.
enum { COUNTS = 9 };

// What every worker is given.
struct worker_task {
    const uint8_t *data;
    size_t n;
    const char *const *names;
    int n_names;
};

size_t sum(const std::vector<size_t> &values, size_t n)
{
    size_t total = 0;
    for (size_t i = 0; i < n; i++)
        total += values[i];
    return total;
}

// One worker's view, written into its own columns: the plain, threaded and
// block-summed counts, non-zero and of the zeros, the typed counts, the
// lines, the flags, and the target's two texts.
void look_around(const worker_task &task, double *counts, int *flags, const char **target)
{
    const size_t size = 4096, n = task.n;
    std::vector<size_t> blocks(n / size + 1);
    counts[0] = static_cast<double>(vtl_count_nonzero(task.data, n));
    counts[1] = static_cast<double>(vtl_count_nonzero_threads(task.data, n, 2));
    counts[2] = static_cast<double>(sum(blocks, vtl_count_nonzero_blocks(task.data, n, size, blocks.data())));
    counts[3] = static_cast<double>(n - vtl_count_byte(task.data, n, 0));
    counts[4] = static_cast<double>(n - vtl_count_byte_threads(task.data, n, 0, 2));
    counts[5] = static_cast<double>(n - sum(blocks, vtl_count_byte_blocks(task.data, n, 0, size, blocks.data())));
    // One value counted and one NA of each type: 4 in all.
    const int32_t integers[] = {0, 5, INT32_MIN};
    const double doubles[] = {0.0, -0.0, 2.5, R_NaN};
    size_t integer_na = 0, double_na = 0;
    const size_t typed = vtl_count_nonzero_int32(integers, 3, &integer_na) + vtl_count_nonzero_double(doubles, 4, &double_na);
    counts[6] = static_cast<double>(typed + integer_na + double_na);
    counts[7] = static_cast<double>(vtl_count_lines(task.data, n));
    uint64_t histogram[256];
    vtl_count_bytes(task.data, n, histogram);
    counts[8] = static_cast<double>(n - histogram[0]);
    for (int i = 0; i < task.n_names; i++) {
        *flags++ = vtl_backend_known(task.names[i]);
        *flags++ = vtl_backend_compiled(task.names[i]);
        *flags++ = vtl_backend_cpu_supported(task.names[i]);
        *flags++ = vtl_backend_available(task.names[i]);
    }
    const int probes[PROBES] = {vtl_cpu_has_sse2(), vtl_cpu_has_sse41(), vtl_cpu_has_avx2(),
                                vtl_cpu_has_avx512(), vtl_cpu_has_neon()};
    for (int probe : probes)
        *flags++ = probe;
    target[0] = vtl_target_arch();
    target[1] = vtl_target_os();
}

// vtl_init_dispatch() may raise an R error, so it comes before any object
// with a destructor; nothing after it calls R. A worker that cannot start
// runs on this thread instead.
void run_workers(const worker_task &task, int workers, double *counts, int *flags, const char **target)
{
    vtl_init_dispatch();
    const int rows = 4 * task.n_names + PROBES;
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; w++) {
        try {
            threads.emplace_back(look_around, std::cref(task), counts + COUNTS * w, flags + rows * w, target + 2 * w);
        } catch (const std::system_error &) {
            look_around(task, counts + COUNTS * w, flags + rows * w, target + 2 * w);
        }
    }
    for (std::thread &t : threads)
        t.join();
}

} // namespace

extern "C" {

// What `workers` threads of this package see through the C interface: a list
// of their counts of x, the catalogue's answers for `names` followed by the
// probes (logical), and the target, one column per worker.
SEXP vd_call_in_workers(SEXP x, SEXP names, SEXP workers)
{
    if (TYPEOF(x) != RAWSXP || TYPEOF(names) != STRSXP)
        Rf_error("x must be a raw vector and names a character vector");
    const int n_workers = Rf_asInteger(workers), n_names = Rf_length(names);
    SEXP result = Rf_protect(Rf_allocVector(VECSXP, 3));
    SEXP counts = SET_VECTOR_ELT(result, 0, Rf_allocMatrix(REALSXP, COUNTS, n_workers));
    SEXP flags = SET_VECTOR_ELT(result, 1, Rf_allocMatrix(LGLSXP, 4 * n_names + PROBES, n_workers));
    SEXP target = SET_VECTOR_ELT(result, 2, Rf_allocMatrix(STRSXP, 2, n_workers));
    const char **name_texts = reinterpret_cast<const char **>(R_alloc(n_names + 1, sizeof(char *)));
    const char **target_texts = reinterpret_cast<const char **>(R_alloc(2 * n_workers, sizeof(char *)));
    for (int i = 0; i < n_names; i++)
        name_texts[i] = CHAR(STRING_ELT(names, i));
    const worker_task task = {RAW(x), static_cast<size_t>(XLENGTH(x)), name_texts, n_names};
    run_workers(task, n_workers, REAL(counts), LOGICAL(flags), target_texts);
    if (fixture_lookup_off_main() != nullptr)
        Rf_error("%s was looked up off R's main thread: vtl_init_dispatch() does not resolve it",
                 fixture_lookup_off_main());
    for (int i = 0; i < 2 * n_workers; i++)
        SET_STRING_ELT(target, i, Rf_mkChar(target_texts[i]));
    SEXP parts = Rf_allocVector(STRSXP, 3);
    Rf_setAttrib(result, R_NamesSymbol, parts);
    SET_STRING_ELT(parts, 0, Rf_mkChar("counts"));
    SET_STRING_ELT(parts, 1, Rf_mkChar("flags"));
    SET_STRING_ELT(parts, 2, Rf_mkChar("target"));
    Rf_unprotect(1);
    return result;
}

} // extern "C"
