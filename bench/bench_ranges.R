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

# Speed ratio of f to g, alternating which goes first: median of `rounds`
# rounds with the spread.
alternating_ratio <- function(f, g, reps, rounds = 11) {
  ratios <- vapply(seq_len(rounds), function(round) {
    if (round %% 2) {
      a <- seconds_per_call(f, reps)
      b <- seconds_per_call(g, reps)
    } else {
      b <- seconds_per_call(g, reps)
      a <- seconds_per_call(f, reps)
    }
    b / a
  }, 0)
  sprintf("%.2f [%.2f-%.2f]", stats::median(ratios), min(ratios), max(ratios))
}

cat("\nTyped counts on one thread: 1 GiB of doubles (half zero, some NA)\n")
old_threads <- simd_set_threads(1)
d <- sample(c(0, 0, 1.5, -2, NA), 2^27, replace = TRUE)
r <- as.raw(sample(0:3, 2^30, replace = TRUE))
cat("  count_nonzero(doubles) speed over count_nonzero(1 GiB raw), target >= 0.8:",
    alternating_ratio(function() count_nonzero(d, na.rm = TRUE), function() count_nonzero(r), 3), "\n")
rm(r)
cat("  count_nonzero(doubles) speed over sum(x != 0, na.rm = TRUE), target >= 20:",
    alternating_ratio(function() count_nonzero(d, na.rm = TRUE), function() sum(d != 0, na.rm = TRUE), 1, 5), "\n")
rm(d)
invisible(gc())

cat("\nRows and columns of an 8000 x 8000 double matrix (one thread for rows)\n")
m <- matrix(sample(c(0, 0, 1, 2.5), 8000 * 8000, replace = TRUE), 8000)
cat("  count_nonzero_rows() over rowSums(m != 0), target >= 10:",
    alternating_ratio(function() count_nonzero_rows(m), function() rowSums(m != 0), 1, 5), "\n")
cat("  count_nonzero_cols() over colSums(m != 0), target >= 10:",
    alternating_ratio(function() count_nonzero_cols(m), function() colSums(m != 0), 1, 5), "\n")
rm(m)
invisible(gc())

cat("\nRows and columns of an 8000 x 6000 raw mask\n")
mask <- matrix(as.raw(sample(c(0, 0, 0, 1), 8000 * 6000, replace = TRUE)), 8000)
cat("  count_nonzero_rows() over rowSums(mask != as.raw(0)), target >= 10:",
    alternating_ratio(function() count_nonzero_rows(mask), function() rowSums(mask != as.raw(0)), 1, 5), "\n")
cat("  count_nonzero_cols() over colSums(mask != as.raw(0)), target >= 10:",
    alternating_ratio(function() count_nonzero_cols(mask), function() colSums(mask != as.raw(0)), 1, 5), "\n")
simd_set_threads(old_threads)
