# Counting a 1 GiB file that the page cache holds: count_nonzero_file()
# against `cat FILE > /dev/null` (a plain read, timed by the shell around cat
# alone) and against the obvious R loop (readBin in 1 MiB chunks plus
# count_nonzero()), interleaved round by round so that all three see the
# same state of the host.
# Usage: Rscript bench/bench_files.R [FILE]; the file is made (half-zero
# random bytes) when it does not exist, and kept for the next run.
library(Vantrel)

args <- commandArgs(trailingOnly = TRUE)
path <- if (length(args) > 0) args[1] else file.path("build", "bench-1GiB.bin")
size <- 2^30
rounds <- 9
loop_rounds <- 3

# The rise of a fresh R's peak resident memory (VmHWM) over one count of
# the file and one block map of it, in MiB; NA where /proc does not say.
peak_rise_mib <- function(path) {
  if (!file.exists("/proc/self/status")) return(NA_real_)
  code <- sprintf(paste(
    "peak <- function() { s <- readLines('/proc/self/status')",
    "as.double(gsub('[^0-9]', '', s[startsWith(s, 'VmHWM')])) / 1024 }",
    "library(Vantrel); before <- peak()",
    "invisible(count_nonzero_file('%s')); invisible(count_nonzero_file_blocks('%s', 4096))",
    "cat(peak() - before)", sep = "; "), path, path)
  as.double(system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", shQuote(code)), stdout = TRUE))
}

# One random piece written over and over: quick to make, and the page
# cache holds every copy on its own pages.
make_file <- function(path, size, piece = 2^24) {
  bytes <- as.raw(sample.int(255, piece, replace = TRUE))
  bytes[sample.int(piece, piece / 2)] <- as.raw(0)
  con <- file(path, "wb")
  on.exit(close(con))
  for (i in seq_len(size / piece)) writeBin(bytes, con)
}

seconds <- function(expr) {
  start <- Sys.time()
  force(expr)
  as.double(Sys.time() - start, units = "secs")
}

# The shell's clock around a command, less what the clock itself costs (the
# same around the builtin `true`): cat's own time, start-up included.
shell_seconds <- function(command) {
  script <- sprintf("s=$(date +%%s%%N); %s; e=$(date +%%s%%N); echo $((e - s))", command)
  as.double(system(script, intern = TRUE)) / 1e9
}
cat_seconds <- function(path) {
  shell_seconds(sprintf("cat '%s' > /dev/null", path)) - shell_seconds("true")
}

r_loop <- function(path, chunk = 2^20) {
  con <- file(path, "rb")
  on.exit(close(con))
  total <- 0
  repeat {
    bytes <- readBin(con, "raw", chunk)
    if (length(bytes) == 0) return(total)
    total <- total + count_nonzero(bytes)
  }
}

if (!file.exists(path) || file.size(path) != size) make_file(path, size)
invisible(count_nonzero_file(path)) # into the page cache
stopifnot(count_nonzero_file(path) == r_loop(path))

times <- list(cat = numeric(0), file = numeric(0), blocks = numeric(0), loop = numeric(0))
for (round in seq_len(rounds)) {
  times$cat <- c(times$cat, cat_seconds(path))
  times$file <- c(times$file, seconds(count_nonzero_file(path)))
  times$blocks <- c(times$blocks, seconds(count_nonzero_file_blocks(path, 4096)))
  if (round <= loop_rounds) times$loop <- c(times$loop, seconds(r_loop(path)))
}

gbps <- vapply(times, function(t) size / median(t) / 1e9, 0)
cat(sprintf("1 GiB file in the page cache, backend %s; GB/s, median of %d rounds (R loop: %d)\n",
            simd_backend(), rounds, loop_rounds))
writeLines(sprintf("  %-38s %6.2f", c(
  "cat FILE > /dev/null",
  "count_nonzero_file()",
  "count_nonzero_file_blocks(size = 4096)",
  "readBin 1 MiB chunks + count_nonzero()"), gbps))
cat(sprintf("count_nonzero_file(): %.2f of cat's speed, %.1fx the R loop\n",
            gbps[["file"]] / gbps[["cat"]], gbps[["file"]] / gbps[["loop"]]))
cat(sprintf("peak resident memory of a fresh R rose by %.1f MiB over both counts of the file\n",
            peak_rise_mib(path)))

# A 64 GiB sparse file made by truncate with 3 MiB of data written at three
# offsets (one random 1 MiB piece each): its holes are not read, so its
# count and its 1 MiB block map should each take well under a second.
# Skipped where the file system of the file's directory stores no holes.
sparse_bench <- function(path, size = 64 * 2^30, rounds = 5) {
  on.exit(unlink(path))
  if (system2("truncate", c("-s", format(size, scientific = FALSE), shQuote(path))) != 0) return(invisible())
  used <- as.double(sub("\\s.*", "", system2("du", c("-k", shQuote(path)), stdout = TRUE))) * 1024
  if (used >= size) {
    cat("the file system of", dirname(path), "stores no holes: no sparse bench\n")
    return(invisible())
  }
  piece <- as.raw(sample(0:255, 2^20, replace = TRUE))
  offsets <- c(2^30 + 12345, size / 2, size - 2^20)
  con <- file(path, "r+b")
  for (offset in offsets) {
    seek(con, offset, rw = "write")
    writeBin(piece, con)
  }
  close(con)
  expected <- 3 * count_nonzero(piece)
  stopifnot(count_nonzero_file(path) == expected, sum(count_nonzero_file_blocks(path, 2^20)) == expected)
  count <- replicate(rounds, seconds(count_nonzero_file(path)))
  blocks <- replicate(rounds, seconds(count_nonzero_file_blocks(path, 2^20)))
  cat(sprintf("64 GiB sparse file, 3 MiB of data: count %.4f s, 1 MiB block map %.4f s (median of %d)\n",
              median(count), median(blocks), rounds))
}
sparse_bench(file.path(dirname(path), "bench-sparse-64GiB.bin"))
