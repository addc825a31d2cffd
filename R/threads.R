#' The number of threads for large counts
#'
#' `simd_threads()` gives how many threads Vantrel may use for one count;
#' `simd_set_threads()` sets it for the whole R process. A count is split
#' into contiguous parts of at least 8 MiB, one per thread, so counts below
#' 16 MiB always run on the calling thread. Results never depend on it.
#'
#' The default (`"auto"`) is the number of CPUs this process may run on: on
#' Linux, its affinity mask, lowered to the CPU quota of its container's
#' cgroup where one is set (`cpu.max`, or `cpu.cfs_quota_us` over
#' `cpu.cfs_period_us` with cgroup v1), rounded up to whole CPUs; elsewhere
#' the number of hardware threads. It is at most 2 when the environment
#' variable `_R_CHECK_LIMIT_CORES_` is set to anything but `"false"` (as
#' `R CMD check --as-cran` sets it, for CRAN's policy), and at most
#' `OMP_THREAD_LIMIT` when that is a positive number. The option
#' `vantrel.threads`, read once when the package loads, sets it as
#' `simd_set_threads()` would.
#'
#' A forked child process, such as a worker of [parallel::mclapply()] or
#' [parallel::mcparallel()], counts on one thread whatever its parent's
#' setting, so that N workers on N cores start N counting threads rather than
#' N times N. A child that calls `simd_set_threads()` gets what it asks for,
#' and the parent's setting does not change. Windows has no fork.
#'
#' More threads help only while memory can deliver more bytes: on most
#' machines two to four threads reach what the memory channels give, and
#' more add nothing.
#'
#' @param n A whole number from 1 to 256, or `"auto"` for the default.
#' @return `simd_threads()`: the number of threads. `simd_set_threads()`: the
#'   previous number, invisibly.
#' @export
#' @examples
#' simd_threads()
#' old <- simd_set_threads(1)
#' simd_threads()
#' simd_set_threads(old)
simd_threads <- function() {
  .Call(RC_simd_threads)
}

#' @rdname simd_threads
#' @export
simd_set_threads <- function(n) {
  invisible(.Call(RC_simd_set_threads, n, "n"))
}
