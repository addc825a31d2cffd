# Ranges and block maps from R: what they allocate, and the block map's
# speed against counting the whole vector, both timed alternately so that
# the host's drift hits them alike.
library(Vantrel)

# Seconds per call over `reps` calls in a row: one call of a 64 MiB count
# lasts about as long as the clock's resolution.
seconds_per_call <- function(f, reps) {
  system.time(for (i in seq_len(reps)) f())[["elapsed"]] / reps
}

cat("Ranges: count_nonzero(y, 1e6, 2e6) against count_nonzero(y[1e6:2e6]), 10 MB vector\n")
y <- as.raw(sample(0:3, 1e7, replace = TRUE))
# A first call compiles the closures; what it allocates is not the count's.
invisible(list(count_nonzero(y, 1, 2), count_nonzero_blocks(y, 4096, 1, 2)))
marks <- bench::mark(range = count_nonzero(y, 1e6, 2e6), slice = count_nonzero(y[1e6:2e6]),
                     iterations = 200, check = TRUE)
print(marks[, c("expression", "median", "mem_alloc")])

cat("\nBlock map of 4 KiB blocks over count_nonzero(x), 64 MiB vector, on",
    simd_threads(), "threads\n")
x <- as.raw(sample(c(0, 0, 1:5), 64 * 2^20, replace = TRUE))
ratios <- vapply(1:11, function(round) {
  whole <- function() count_nonzero(x)
  blocks <- function() count_nonzero_blocks(x, 4096)
  if (round %% 2) {
    w <- seconds_per_call(whole, 50)
    b <- seconds_per_call(blocks, 50)
  } else {
    b <- seconds_per_call(blocks, 50)
    w <- seconds_per_call(whole, 50)
  }
  w / b
}, 0)
cat(sprintf("  speed ratio, median of 11 rounds: %.2f [%.2f-%.2f]\n", stats::median(ratios),
            min(ratios), max(ratios)))
print(bench::mark(blocks = count_nonzero_blocks(x, 4096), iterations = 20)[, c("median", "mem_alloc")])

cat("\nBlock map of 4 KiB blocks, 50 MB vector: the routine against a vapply over slices\n")
z <- x[seq_len(5e7)]
starts <- seq(1, length(z), by = 4096)
loop <- function() vapply(starts, function(s) {
  as.integer(count_nonzero(z[s:min(s + 4095, length(z))]))
}, 0L)
print(bench::mark(routine = count_nonzero_blocks(z, 4096), vapply = loop(), iterations = 5,
                  check = TRUE)[, c("expression", "median", "mem_alloc")])
