# The file counts of byte values and fixed strings on a cached 512 MiB
# log-like text (written in 8 MiB pieces), beside the nearest tools: the
# non-zero count of the same file, and grep -o -F | wc -l. Each pair is
# timed alternately, first one then the other, in every round; medians
# with the fastest and slowest round.
library(Vantrel)

args <- commandArgs(trailingOnly = TRUE)
folder <- if (length(args) > 0) args[1] else "build"
path <- file.path(folder, "bench-log-512MiB.txt")

log_piece <- function(lines = 1.4e5) {
  levels <- sample(c("INFO", "DEBUG", "WARN", "ERROR"), lines, replace = TRUE, prob = c(12, 5, 2, 1))
  words <- c("disk", "request", "served", "user", "retry", "timeout", "cache", "miss", "Error", "Eviction")
  messages <- vapply(seq_len(lines), function(i) paste(sample(words, 6, replace = TRUE), collapse = " "), "")
  piece <- charToRaw(paste0(sprintf("2026-12-18 03:%02d:%02d %s ", sample(0:59, lines, TRUE),
                                    sample(0:59, lines, TRUE), levels), messages, "\n", collapse = ""))
  piece[seq_len(8 * 2^20)]
}

if (!file.exists(path) || file.size(path) != 2^29) {
  dir.create(folder, showWarnings = FALSE)
  con <- file(path, "wb")
  piece <- log_piece()
  for (i in 1:64) writeBin(piece, con)
  close(con)
}
invisible(count_nonzero_file(path)) # into the page cache

seconds <- function(expr) {
  start <- Sys.time()
  force(expr)
  as.double(Sys.time() - start, units = "secs")
}
shell_seconds <- function(command) {
  start <- Sys.time()
  system(command, ignore.stdout = TRUE)
  as.double(Sys.time() - start, units = "secs")
}

pair <- function(rounds, first, second) {
  times <- vapply(seq_len(rounds), function(round) {
    if (round %% 2) c(first(), second()) else rev(c(second(), first()))
  }, double(2))
  times
}
summary_of <- function(t) sprintf("%.3f [%.3f-%.3f]", stats::median(t), min(t), max(t))

threads <- simd_threads()
grep_command <- sprintf("grep -o -F ERROR %s | wc -l", shQuote(path))
stopifnot(count_matches_file(path, "ERROR") == as.double(system(grep_command, intern = TRUE)))
cat(sprintf("512 MiB cached log text, backend %s, %d threads; seconds, median [fastest-slowest]\n",
            simd_backend(), threads))
t <- pair(5, function() seconds(count_matches_file(path, "ERROR")), function() shell_seconds(grep_command))
cat(sprintf("  count_matches_file(path, \"ERROR\"): %s; grep -o -F ERROR | wc -l: %s; %.0fx (target >= 10)\n",
            summary_of(t[1, ]), summary_of(t[2, ]), stats::median(t[2, ]) / stats::median(t[1, ])))
old <- simd_set_threads(1)
t1 <- vapply(1:5, function(i) seconds(count_matches_file(path, "ERROR")), 0)
simd_set_threads(old)
cat(sprintf("  count_matches_file() on one thread: %s\n", summary_of(t1)))
t <- pair(7, function() seconds(count_bytes_file(path)), function() seconds(count_nonzero_file(path)))
cat(sprintf("  count_bytes_file(): %s; count_nonzero_file(): %s\n", summary_of(t[1, ]), summary_of(t[2, ])))
