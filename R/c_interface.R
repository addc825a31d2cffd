#' Calling Vantrel from the C or C++ code of another package
#'
#' Vantrel's native library exports its functions, prefixed `vtl_`, to the
#' compiled code of other packages. They count through the same kernels and
#' share the one dispatch state with [count_nonzero()], [simd_set_backend()]
#' and [simd_info()]: a backend forced from C is the one R reports, and the
#' other way round.
#'
#' @section Setting up a package:
#' In the package's `DESCRIPTION`:
#' ```
#' LinkingTo: Vantrel
#' Imports: Vantrel
#' ```
#' and in its `NAMESPACE`, an import from Vantrel, so that Vantrel's
#' library is loaded (and has registered its functions) before any of the
#' package's code runs:
#' ```
#' importFrom(Vantrel, count_nonzero)
#' ```
#' Then include `<vantrel.h>` from C or C++ and call the functions as
#' declared there. R loads each package's library privately, so the header
#' makes each `vtl_` function a `static inline` wrapper of the same name
#' and signature: its first call looks the function up with
#' `R_GetCCallable("Vantrel", name)`, later calls go straight to it. No
#' linker flags are needed.
#'
#' @section Example:
#' A routine that counts the non-zero bytes of a raw vector, registered
#' with `R_registerRoutines()` like any other `.Call` routine:
#' ```
#' #include <Rinternals.h>
#' #include <vantrel.h>
#'
#' SEXP mypkg_count(SEXP x)
#' {
#'     if (TYPEOF(x) != RAWSXP)
#'         Rf_error("x must be a raw vector");
#'     size_t n = vtl_count_nonzero(RAW(x), (size_t) XLENGTH(x));
#'     return Rf_ScalarReal((double) n);
#' }
#' ```
#'
#' @section The functions:
#' * Counting: `size_t vtl_count_nonzero(const uint8_t *data, size_t n)`
#'   on the calling thread;
#'   `size_t vtl_count_nonzero_threads(const uint8_t *data, size_t n, unsigned threads)`
#'   on up to `threads` threads (0: [simd_threads()]), in parts of at least
#'   8 MiB; `size_t vtl_count_nonzero_blocks(const uint8_t *data, size_t n, size_t size, size_t *counts)`
#'   stores the count of each block of `size` bytes (the last may be
#'   shorter) into `counts`, which has room for `ceil(n / size)` values, and
#'   returns how many it stored (0 when `size` is 0).
#' * Counting one byte value: `size_t vtl_count_byte(const uint8_t *data, size_t n, uint8_t byte)`,
#'   `size_t vtl_count_byte_threads(const uint8_t *data, size_t n, uint8_t byte, unsigned threads)`
#'   and `size_t vtl_count_byte_blocks(const uint8_t *data, size_t n, uint8_t byte, size_t size, size_t *counts)`
#'   count the bytes equal to `byte` as the three functions above count the
#'   bytes that are not zero, through the same backend.
#' * Counting the values of R's integer, logical and double vectors:
#'   `size_t vtl_count_nonzero_int32(const int32_t *data, size_t n, size_t *na)`
#'   (the values of `INTEGER(x)` or `LOGICAL(x)`; `NA_INTEGER` is
#'   `INT32_MIN`) and
#'   `size_t vtl_count_nonzero_double(const double *data, size_t n, size_t *na)`
#'   (the values of `REAL(x)`) return how many of the `n` values are neither
#'   zero nor NA, `sum(x != 0, na.rm = TRUE)`, on the calling thread. Unless
#'   `na` is a null pointer, `*na` receives how many are NA: for doubles
#'   every NaN is, R's `NA` among them, and `-0` is zero.
#' * Counting lines: `size_t vtl_count_lines(const uint8_t *data, size_t n)`
#'   returns the lines of the text in `data` as [count_lines()] counts them,
#'   on the calling thread: a line ends at LF, at CRLF (one end) or at a CR
#'   that no LF follows, a last line without an end counts too, and `n = 0`
#'   has 0 lines.
#' * Counting every byte value: `void vtl_count_bytes(const uint8_t *data, size_t n, uint64_t *counts)`
#'   fills `counts[v]`, for each of the 256 byte values `v`, with how many
#'   bytes of the buffer are `v`, on the calling thread, as [count_bytes()]
#'   counts them.
#' * Dispatch: `vtl_set_backend(name)` forces a backend or returns to
#'   `"auto"`; `vtl_init_dispatch()` runs the automatic choice if none was
#'   made; `vtl_requested_backend()`, `vtl_selected_backend()` and
#'   `vtl_dispatch_mode()` report the state.
#' * Catalogue: `vtl_backend_known(name)`, `vtl_backend_compiled(name)`,
#'   `vtl_backend_cpu_supported(name)` and `vtl_backend_available(name)`,
#'   each 0 or 1.
#' * Processor and build: `vtl_cpu_has_sse2()`, `vtl_cpu_has_sse41()`,
#'   `vtl_cpu_has_avx2()`, `vtl_cpu_has_avx512()`, `vtl_cpu_has_neon()`;
#'   `vtl_target_arch()` and `vtl_target_os()`.
#' * Lists: `vtl_compiled_backends_csv()`,
#'   `vtl_cpu_supported_backends_csv()` and `vtl_available_backends_csv()`,
#'   comma-separated names in catalogue order, `"none"` when empty.
#'
#' @section Rules:
#' * `vtl_set_backend()` refuses a name with an R error, raised through
#'   `Rf_error()`: the call does not return, and nothing changes. In C++,
#'   keep no object with a destructor alive across such a call (none of
#'   Rcpp's, for instance: force backends from R there). The error names
#'   the R function that made your `.Call`, and its message is one line:
#'   `backend must be a non-empty string` (a null or empty name),
#'   `unknown SIMD backend 'NAME'`,
#'   `SIMD backend 'NAME' was not compiled into this build` or
#'   `SIMD backend 'NAME' is not supported on this CPU/runtime`. That is
#'   the first line of [simd_set_backend()]'s error only: the line it adds
#'   under an unknown name (`Valid names here: ...` and `Did you mean`)
#'   comes from its R code, so a C caller does not get it;
#'   `vtl_available_backends_csv()` gives the names for a message of your
#'   own.
#' * Returned texts belong to Vantrel and are overwritten by later calls:
#'   copy what you keep (for instance with `Rf_mkChar()`), never free it.
#' * Threads: every counting function above, the catalogue and probe
#'   queries and `vtl_init_dispatch()` may be called from any thread, for
#'   instance from RcppParallel or OpenMP workers. A count takes no lock and
#'   sees either the backend before a concurrent change or the one after.
#'   `vtl_set_backend()` (it raises R errors), `vtl_requested_backend()`,
#'   `vtl_selected_backend()` (their text is rewritten by the next
#'   selection) and the three list functions (a shared ring of buffers) are
#'   for R's main thread only.
#' * Each header wrapper looks its function up through R on its first call,
#'   and keeps what it found in the source file that includes the header.
#'   So in each source file whose code worker threads run, call
#'   `vtl_init_dispatch()` on R's main thread before starting them: it looks
#'   up there every function a worker may call, and makes the first
#'   selection. In a file that does not, a worker's first call would look
#'   its function up through R, which no worker thread may call.
#'
#' @section From Rcpp:
#' `Rcpp::cppFunction()` with `depends = "Vantrel"` finds the header; the
#' example below (not run: it needs Rcpp and compiles for a while) counts a
#' raw vector from C++. Only the counting functions, which never raise an
#' R error, are called there.
#'
#' @examples
#' \dontrun{
#' library(Vantrel)
#' Rcpp::cppFunction(
#'   "double count_nonzero_cpp(Rcpp::RawVector x) {
#'      return (double) vtl_count_nonzero(RAW(x), (size_t) x.size());
#'    }",
#'   includes = "#include <vantrel.h>", depends = "Vantrel"
#' )
#' x <- as.raw(c(0, 3, 0, 255, 7))
#' count_nonzero_cpp(x) == count_nonzero(x)
#' }
#'
#' @seealso [simd_set_backend()], [simd_info()]; "Linking to native
#'   routines in other packages" in Writing R Extensions.
#' @name vantrel-c-api
#' @aliases vantrel.h
#' @md
NULL
