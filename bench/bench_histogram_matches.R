# The byte histogram and the fixed-string count from R, each beside what R
# users write instead, in one run, alternating which goes first in every
# round (the second of a pair finds less of the buffer in L3): speed ratios
# as median [lowest-highest] of the rounds.
library(Vantrel)

seconds_per_call <- function(f, reps) {
  system.time(for (i in seq_len(reps)) f())[["elapsed"]] / reps
}

# How many times as fast f is as g.
alternating_ratio <- function(f, g, reps, rounds) {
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

gb_per_s <- function(f, bytes, reps, rounds = 5) {
  speeds <- vapply(seq_len(rounds), function(i) bytes / seconds_per_call(f, reps) / 1e9, 0)
  sprintf("%.2f GB/s [%.2f-%.2f]", stats::median(speeds), min(speeds), max(speeds))
}

threads <- simd_threads()
cat(sprintf("Backend %s; the machine's threads: %d\n\n", simd_backend(), threads))

cat("Histogram of 256 MiB of random bytes\n")
x <- as.raw(sample(0:255, 2^28, replace = TRUE))
simd_set_threads(1)
cat("  count_bytes() one thread:", gb_per_s(function() count_bytes(x), length(x), 3), "\n")
cat("  count_bytes() one thread over tabulate(as.integer(x) + 1L, 256L), target >= 100:",
    alternating_ratio(function() count_bytes(x), function() tabulate(as.integer(x) + 1L, 256L), 1, 3), "\n")
cat("  count_bytes() over count_nonzero(), one thread each, target >= 0.1:",
    alternating_ratio(function() count_bytes(x), function() count_nonzero(x), 3, 7), "\n")
for (n in c(2, 4, 8)[c(2, 4, 8) <= max(threads, 2)]) {
  one <- function() {
    simd_set_threads(1)
    count_bytes(x)
  }
  several <- function() {
    simd_set_threads(n)
    count_bytes(x)
  }
  cat(sprintf("  %d threads over one (target >= %.1f): %s\n", n, 0.6 * n, alternating_ratio(several, one, 3, 7)))
}
rm(x)
invisible(gc())

cat("\nFixed strings in 256 MiB of log-like text (lines of a level, a time, a message; 1 in 20 an ERROR)\n")
set.seed(29)
lines <- 2e4
levels <- sample(c("INFO", "DEBUG", "WARN", "ERROR"), lines, replace = TRUE, prob = c(12, 5, 2, 1))
words <- c("disk", "request", "served", "user", "retry", "timeout", "cache", "miss", "Error", "Eviction")
messages <- vapply(seq_len(lines), function(i) paste(sample(words, 6, replace = TRUE), collapse = " "), "")
block <- charToRaw(paste0(sprintf("2026-12-18 03:%02d:%02d %s ", sample(0:59, lines, TRUE),
                                  sample(0:59, lines, TRUE), levels), messages, "\n", collapse = ""))
text <- rep(block, length.out = 2^28)
simd_set_threads(1)
cat("  count_matches(x, \"ERROR\") one thread:", gb_per_s(function() count_matches(text, "ERROR"), length(text), 3), "\n")
cat("  count_matches(x, \"ERROR\") over count_byte(x, \"E\"), one thread each, target >= 0.3:",
    alternating_ratio(function() count_matches(text, "ERROR"), function() count_byte(text, "E"), 3, 7), "\n")
string <- rawToChar(text)
if (requireNamespace("stringi", quietly = TRUE)) {
  stopifnot(count_matches(text, "ERROR") == stringi::stri_count_fixed(string, "ERROR"))
  cat("  count_matches() one thread over stringi::stri_count_fixed() on the text as a string, target >= 10:",
      alternating_ratio(function() count_matches(text, "ERROR"),
                        function() stringi::stri_count_fixed(string, "ERROR"), 1, 5), "\n")
} else {
  cat("  stringi is not installed: no comparison with stri_count_fixed()\n")
}
small <- rawToChar(text[seq_len(2^24)])
cat("  count_matches() one thread over lengths(gregexpr(fixed = TRUE)) on 16 MiB of it:",
    alternating_ratio(function() count_matches(text[seq_len(2^24)], "ERROR"),
                      function() sum(gregexpr("ERROR", small, fixed = TRUE)[[1]] > 0), 1, 3), "\n")
simd_set_threads(threads)
cat(sprintf("  count_matches(x, \"ERROR\") on %d threads: %s\n", threads,
            gb_per_s(function() count_matches(text, "ERROR"), length(text), 5)))
if (requireNamespace("stringi", quietly = TRUE)) {
  cat(sprintf("  count_matches() on %d threads over stringi::stri_count_fixed(): %s\n", threads,
              alternating_ratio(function() count_matches(text, "ERROR"),
                                function() stringi::stri_count_fixed(string, "ERROR"), 1, 5)))
  # Where the memory does not set the pace of both: 1 MiB, in L2.
  cached <- text[seq_len(2^20)]
  cached_string <- rawToChar(cached)
  simd_set_threads(1)
  cat("  the same on 1 MiB of it, one thread:",
      alternating_ratio(function() count_matches(cached, "ERROR"),
                        function() stringi::stri_count_fixed(cached_string, "ERROR"), 200, 5), "\n")
  simd_set_threads(threads)
}
periodic <- rep(charToRaw("a"), 2^26)
cat(sprintf("  count_matches(x, \"aa\") on 64 MiB of one 'a' after another, %d threads: %s\n", threads,
            gb_per_s(function() count_matches(periodic, "aa"), length(periodic), 1, 3)))
