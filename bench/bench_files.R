# Counting files that the page cache holds, each way against what a user
# would otherwise run, interleaved round by round so that all of them see
# the same state of the host:
# - the non-zero bytes of a 1 GiB file: count_nonzero_file() on the
#   default threads and on one, against `cat FILE > /dev/null` (a plain
#   read) and against the obvious R loop (readBin in 1 MiB chunks plus
#   count_nonzero());
# - the lines of a 1 GiB text file: count_lines_file() against `wc -l`, and
#   length(readLines()) on its first 64 MiB, scaled to 1 GiB;
# - the lines of a gzip file (256 MiB of that text, `gzip -1`):
#   count_lines_file() against `gzip -dc FILE | wc -l`.
# - two threads against one on files of 8 to 64 MiB: where reading in
#   parts starts to pay.
# Shell commands are timed by the shell around them alone. Times are
# medians, with the fastest and slowest round beside them.
# Usage: Rscript bench/bench_files.R [FOLDER]; the files are made in FOLDER
# (build/ by default) when they do not exist, and kept for the next run.
library(Vantrel)

args <- commandArgs(trailingOnly = TRUE)
folder <- if (length(args) > 0) args[1] else "build"
size <- 2^30
text_size <- 2^30
readlines_size <- 2^26
gzip_size <- 2^28
rounds <- 9
slow_rounds <- 3

paths <- list(
  bytes = file.path(folder, "bench-1GiB.bin"),
  text = file.path(folder, "bench-1GiB.txt"),
  readlines = file.path(folder, "bench-64MiB.txt"),
  gzip = file.path(folder, "bench-256MiB.txt.gz")
)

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

# One piece written over and over, in large writes: quick to make, and the
# page cache holds every copy on its own pages.
write_pieces <- function(path, size, piece) {
  con <- file(path, "wb")
  on.exit(close(con))
  for (i in seq_len(ceiling(size / length(piece)))) writeBin(piece, con)
}

# Half-zero random bytes.
byte_piece <- function(n = 2^24) {
  bytes <- as.raw(sample.int(255, n, replace = TRUE))
  bytes[sample.int(n, n / 2)] <- as.raw(0)
  bytes
}

# Words of a CSV-like text, lines of about 60 bytes ending in LF.
text_piece <- function(words = 2.5e6) {
  vocabulary <- c("alpha", "beta", "gamma", "delta", "1234", "56.78", "x", "yy", "zzz", "2024-01-01",
                  "NA", "TRUE", "-0.001", "Vantrel", "count", "lines")
  separators <- sample(c(" ", ",", "\n"), words, replace = TRUE, prob = c(0.75, 0.15, 0.1))
  separators[words] <- "\n"
  charToRaw(paste0(sample(vocabulary, words, replace = TRUE), separators, collapse = ""))
}

make_files <- function() {
  dir.create(folder, showWarnings = FALSE)
  if (!file.exists(paths$bytes) || file.size(paths$bytes) != size)
    write_pieces(paths$bytes, size, byte_piece())
  if (!file.exists(paths$text) || !file.exists(paths$readlines) || !file.exists(paths$gzip)) {
    piece <- text_piece()
    write_pieces(paths$text, text_size, piece)
    write_pieces(paths$readlines, readlines_size, piece)
    plain <- tempfile(fileext = ".txt")
    write_pieces(plain, gzip_size, piece)
    system2("gzip", c("-1", "-c", shQuote(plain)), stdout = paths$gzip)
    unlink(plain)
  }
}

seconds <- function(expr) {
  start <- Sys.time()
  force(expr)
  as.double(Sys.time() - start, units = "secs")
}

default_threads <- simd_threads()

# The seconds of `expr` counted on `threads` threads.
seconds_on <- function(threads, expr) {
  old <- simd_set_threads(threads)
  on.exit(simd_set_threads(old))
  seconds(expr)
}

# The shell's clock around a command, less what the clock itself costs (the
# same around the builtin `true`): the command's own time, start-up included.
shell_seconds <- function(command) {
  time_it <- function(command) {
    script <- sprintf("s=$(date +%%s%%N); %s; e=$(date +%%s%%N); echo $((e - s))", command)
    as.double(system(script, intern = TRUE)) / 1e9
  }
  time_it(command) - time_it("true")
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

# A pipeline's printed count, for the agreement checks.
shell_count <- function(command) as.double(system(command, intern = TRUE))

make_files()
file_bytes <- vapply(paths, file.size, 0)
quoted <- lapply(paths, shQuote)
inflated <- as.double(system(sprintf("gzip -dc %s | wc -c", quoted$gzip), intern = TRUE))
for (path in paths) invisible(count_nonzero_file(path)) # into the page cache
stopifnot(count_nonzero_file(paths$bytes) == r_loop(paths$bytes),
          count_lines_file(paths$text) == shell_count(sprintf("wc -l < %s", quoted$text)),
          count_lines_file(paths$readlines) == length(readLines(paths$readlines)),
          count_lines_file(paths$gzip) == shell_count(sprintf("gzip -dc %s | wc -l", quoted$gzip)))

# Each way: the bytes it goes through, and how one round of it runs.
ways <- list(
  cat = list(size, function() shell_seconds(sprintf("cat %s > /dev/null", quoted$bytes))),
  nonzero = list(size, function() seconds(count_nonzero_file(paths$bytes))),
  nonzero_one = list(size, function() seconds_on(1, count_nonzero_file(paths$bytes))),
  blocks = list(size, function() seconds(count_nonzero_file_blocks(paths$bytes, 4096))),
  blocks_one = list(size, function() seconds_on(1, count_nonzero_file_blocks(paths$bytes, 4096))),
  loop = list(size, function() seconds(r_loop(paths$bytes)), slow = TRUE),
  wc = list(file_bytes[["text"]], function() shell_seconds(sprintf("wc -l %s > /dev/null", quoted$text))),
  lines = list(file_bytes[["text"]], function() seconds(count_lines_file(paths$text))),
  lines_one = list(file_bytes[["text"]], function() seconds_on(1, count_lines_file(paths$text))),
  readlines = list(file_bytes[["readlines"]], function() seconds(length(readLines(paths$readlines))), slow = TRUE),
  gzip_wc = list(inflated, function() shell_seconds(sprintf("gzip -dc %s | wc -l > /dev/null", quoted$gzip)),
                 slow = TRUE),
  gzip_lines = list(inflated, function() seconds(count_lines_file(paths$gzip)), slow = TRUE)
)
times <- lapply(ways, function(way) numeric(0))
for (round in seq_len(rounds)) {
  for (name in names(ways)) {
    if (isTRUE(ways[[name]]$slow) && round > slow_rounds) next
    times[[name]] <- c(times[[name]], ways[[name]][[2]]())
  }
}

# Seconds for 1 GiB of what each way reads (inflated bytes for gzip).
per_gib <- function(name) times[[name]] * 2^30 / ways[[name]][[1]]
row <- function(label, name) {
  t <- per_gib(name)
  sprintf("  %-44s %7.3f s  [%.3f-%.3f]  %6.2f GB/s", label, median(t), min(t), max(t), 2^30 / median(t) / 1e9)
}
cat(sprintf("Files in the page cache, backend %s, %d threads by default; seconds per GiB, median [fastest-slowest] of %d rounds",
            simd_backend(), default_threads, rounds), sprintf("(%d for the R loop, readLines and gzip)\n", slow_rounds))
writeLines(c(
  "non-zero bytes of 1 GiB (half-zero random bytes):",
  row("cat FILE > /dev/null", "cat"),
  row("count_nonzero_file()", "nonzero"),
  row("count_nonzero_file(), one thread", "nonzero_one"),
  row("count_nonzero_file_blocks(size = 4096)", "blocks"),
  row("count_nonzero_file_blocks(size = 4096), one thread", "blocks_one"),
  row("readBin 1 MiB chunks + count_nonzero()", "loop"),
  "lines of 1 GiB of text (CSV-like lines of about 60 bytes, LF):",
  row("wc -l FILE", "wc"),
  row("count_lines_file()", "lines"),
  row("count_lines_file(), one thread", "lines_one"),
  row("length(readLines()) of 64 MiB, scaled", "readlines"),
  sprintf("lines of a gzip file (gzip -1; %.0f MiB inflated from %.0f MiB), per inflated GiB:",
          inflated / 2^20, file.size(paths$gzip) / 2^20),
  row("gzip -dc FILE | wc -l", "gzip_wc"),
  row("count_lines_file()", "gzip_lines")))
ratio <- function(slow, fast) median(per_gib(slow)) / median(per_gib(fast))
cat(sprintf("count_nonzero_file(): %.2f of cat's speed [%.2f-%.2f by round], one thread %.2f [%.2f-%.2f], %.1fx the R loop\n",
            1 / ratio("nonzero", "cat"), min(times$cat / times$nonzero), max(times$cat / times$nonzero),
            1 / ratio("nonzero_one", "cat"), min(times$cat / times$nonzero_one), max(times$cat / times$nonzero_one),
            ratio("loop", "nonzero")))
cat(sprintf("count_lines_file(): %.1fx wc -l, %.0fx readLines(); on gzip %.1fx gzip -dc | wc -l\n",
            ratio("wc", "lines"), ratio("readlines", "lines"), ratio("gzip_wc", "gzip_lines")))
cat(sprintf("peak resident memory of a fresh R rose by %.1f MiB over both counts of the file\n",
            peak_rise_mib(paths$bytes)))

# Two threads against one on the first 8 to 64 MiB of the 1 GiB file,
# round by round: the speed-up's median and range.
threshold_bench <- function(sizes = c(8, 16, 32, 64) * 2^20, rounds = 7) {
  cat("two threads against one on smaller files (speed-up, median [lowest-highest] of", rounds, "rounds):\n")
  for (bytes in sizes) {
    path <- file.path(folder, sprintf("bench-%dMiB.bin", bytes / 2^20))
    if (!file.exists(path))
      system2("head", c("-c", format(bytes, scientific = FALSE), shQuote(paths$bytes)), stdout = path)
    repeats <- 2^30 / bytes / 4
    timed <- function(threads) seconds_on(threads, for (i in seq_len(repeats)) count_nonzero_file(path))
    gain <- replicate(rounds, timed(1) / timed(2))
    cat(sprintf("  %3.0f MiB: %.2fx [%.2f-%.2f]\n", bytes / 2^20, median(gain), min(gain), max(gain)))
  }
}
threshold_bench()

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
sparse_bench(file.path(folder, "bench-sparse-64GiB.bin"))

# Compressed text: 256 MiB of CSV-like records with random-looking fields
# (not one repeated line), in each format the package reads, counted by
# count_lines_file() on one thread and on the default threads against the
# command-line decoder piped into `wc -l`, round by round; then, for each,
# the default threads' speed over one thread's, round by round. Formats
# whose tool or decoder is missing are left out and said so.
compressed_bench <- function(size = 2^28, rounds = 3) {
  text <- file.path(folder, "bench-256MiB.csv")
  if (!file.exists(text)) {
    con <- file(text, "wb")
    written <- 0
    while (written < size) {
      n <- 2e5
      lines <- sprintf("%d,%.6f,%s,%d,%s", sample.int(1e9, n, TRUE), runif(n),
                       vapply(seq_len(n), function(i) paste(sample(letters, 8, TRUE), collapse = ""), ""),
                       sample.int(100, n, TRUE), sample(c("TRUE", "FALSE", "NA"), n, TRUE))
      bytes <- charToRaw(paste0(lines, "\n", collapse = ""))
      writeBin(bytes, con)
      written <- written + length(bytes)
    }
    close(con)
  }
  quoted <- shQuote(text)
  has <- function(tool) nzchar(Sys.which(tool))
  reads <- function(format) !is.na(file_formats()$decoder[file_formats()$format == format])
  made <- list(
    gzip = list("gzip", "gzip -6 -c", "gzip -dc", "gzip"),
    bgzf = list("bgzip", "bgzip -@ 8 -c", "bgzip -dc", "BGZF"),
    zstd = list("zstd", "zstd -q -3 -c", "zstd -dc", "zstd"),
    zstd8 = list("zstd", NA, "zstd -dc", "zstd"),
    xz = list("xz", "xz -T8 --block-size=16MiB -c", "xz -dc -T1", "xz"),
    bzip2 = list("bzip2", "bzip2 -c", "bzip2 -dc", "bzip2"))
  lines <- count_lines_file(text)
  ways <- list()
  for (name in names(made)) {
    maker <- made[[name]]
    if (!has(maker[[1]]) || !reads(maker[[4]])) {
      cat("no", name, "bench: no", maker[[1]], "or the build does not read", maker[[4]], "\n")
      next
    }
    path <- file.path(folder, paste0("bench-256MiB.csv.", name))
    if (!file.exists(path)) {
      if (name == "zstd8") { # eight frames, one after the other
        pieces <- file.path(folder, sprintf("bench-piece-%d", 0:7))
        system2("split", c("-n", "8", "-d", "-a", "1", quoted, shQuote(file.path(folder, "bench-piece-"))))
        for (p in pieces) system(sprintf("zstd -q -3 -c %s >> %s", shQuote(p), shQuote(path)))
        unlink(pieces)
      } else {
        system(sprintf("%s %s > %s", maker[[2]], quoted, shQuote(path)))
      }
    }
    stopifnot(count_lines_file(path) == lines)
    local({
      p <- path
      cli <- maker[[3]]
      ways[[paste(name, "cli")]] <<- function() shell_seconds(sprintf("%s %s | wc -l > /dev/null", cli, shQuote(p)))
      ways[[paste(name, "one")]] <<- function() seconds_on(1, count_lines_file(p))
      ways[[paste(name, "all")]] <<- function() seconds(count_lines_file(p))
      if (name == "gzip" && has("igzip"))
        ways[["gzip igzip"]] <<- function() shell_seconds(sprintf("igzip -dc %s | wc -l > /dev/null", shQuote(p)))
    })
  }
  times <- lapply(ways, function(way) numeric(0))
  for (round in seq_len(rounds))
    for (name in names(ways)) times[[name]] <- c(times[[name]], ways[[name]]())
  cat(sprintf("lines of %.0f MiB of CSV-like text, compressed, cached; seconds, median [fastest-slowest] of %d rounds, %d threads for 'all':\n",
              file.size(text) / 2^20, rounds, default_threads))
  for (name in names(times))
    cat(sprintf("  %-12s %7.3f s  [%.3f-%.3f]\n", name, median(times[[name]]), min(times[[name]]), max(times[[name]])))
  cat(sprintf("%d threads over one, the same rounds:\n", default_threads))
  for (name in sub(" one$", "", grep(" one$", names(times), value = TRUE))) {
    gain <- times[[paste(name, "one")]] / times[[paste(name, "all")]]
    cat(sprintf("  %-7s %.2fx [%.2f-%.2f]\n", name, median(gain), min(gain), max(gain)))
  }
  cat("decoders:", paste(file_formats()$format, file_formats()$decoder, sep = "=", collapse = " "), "\n")
}
compressed_bench()
