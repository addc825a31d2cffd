#' Time every available backend
#'
#' Counts one random buffer (about half of its bytes zero) `times` times
#' under each backend this processor runs, and restores the previous
#' request afterwards.
#'
#' @param bytes Size of the buffer in bytes.
#' @param times How many counts to time per backend.
#' @return A data frame with one row per backend: `backend`, `seconds` (the
#'   median time of one count), `gb_per_s` (10^9 bytes per second) and
#'   `vs_scalar` (speed relative to the `"scalar"` backend).
#' @export
#' @examples
#' simd_benchmark(bytes = 2^16, times = 5)
simd_benchmark <- function(bytes = 2^24, times = 20) {
  stopifnot(is.numeric(bytes), length(bytes) == 1L, bytes >= 1,
            is.numeric(times), length(times) == 1L, times >= 1)
  x <- random_half_zero_bytes(bytes)
  info <- simd_info()
  on.exit(simd_set_backend(info$requested_backend), add = TRUE)
  backends <- info$available_backends
  seconds <- vapply(backends, function(backend) {
    simd_set_backend(backend)
    stats::median(vapply(seq_len(times), function(i) time_count(x), numeric(1)))
  }, numeric(1))
  scalar <- seconds[["scalar"]]
  data.frame(backend = backends, seconds = unname(seconds),
             gb_per_s = bytes / unname(seconds) / 1e9,
             vs_scalar = scalar / unname(seconds))
}

random_half_zero_bytes <- function(bytes) {
  values <- sample.int(255L, bytes, replace = TRUE)
  values[stats::runif(bytes) < 0.5] <- 0L
  as.raw(values)
}

# Sys.time() resolves microseconds; proc.time() only milliseconds.
time_count <- function(x) {
  start <- Sys.time()
  count_nonzero(x)
  as.double(difftime(Sys.time(), start, units = "secs"))
}
