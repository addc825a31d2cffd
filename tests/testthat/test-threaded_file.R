# Large files are read by several threads, each a part of its own: every
# count must be what one thread reading every byte gives, wherever the
# parts are cut, and a failure or an interrupt must leave nothing behind.

MiB <- 2^20

# Every count of the file. Block sizes that parts of whole megabytes cut on
# their edges, inside and beyond, and one larger than any part.
file_counts <- function(path) {
  sizes <- c(4096, 1000, 3 * MiB + 7, 20 * MiB)
  c(list(nonzero = count_nonzero_file(path), zeros = count_byte_file(path, 0),
         a = count_byte_file(path, "A"), lines = count_lines_file(path)),
    lapply(sizes, function(size) count_nonzero_file_blocks(path, size)),
    lapply(sizes, function(size) count_byte_file_blocks(path, "\n", size)))
}

file_counts_on <- function(threads, path) {
  old <- simd_set_threads(threads)
  on.exit(simd_set_threads(old))
  file_counts(path)
}

# Bytes with CRLF astride every 64 KiB edge, where parts may be cut, so
# that a line end split between two threads is counted once.
text_across_edges <- function(n) {
  bytes <- random_bytes(n, c(0, 10, 13, 65, 66, 200))
  edges <- seq(65536, n - 1, by = 65536)
  bytes[edges] <- as.raw(13)
  bytes[edges + 1] <- as.raw(10)
  bytes
}

test_that("files around the threshold count on several threads as on one", {
  for (size in cases_to_run(c(16 * MiB, 16 * MiB - 1, 16 * MiB + 1, 41 * MiB + 12345))) {
    bytes <- text_across_edges(size)
    path <- local_file_of(bytes, fileext = ".bin")
    one <- file_counts_on(1, path)
    expect_identical(one$nonzero, count_nonzero(bytes), label = paste("one thread,", size, "bytes"))
    expect_identical(one$lines, count_lines(bytes), label = paste("one thread,", size, "bytes"))
    for (threads in cases_to_run(c(2, 4, 7)))
      expect_identical(file_counts_on(threads, path), one, label = paste(threads, "threads,", size, "bytes"))
  }
})

test_that("ranges of a large file count on several threads as on one", {
  bytes <- text_across_edges(40 * MiB)
  path <- local_file_of(bytes, fileext = ".bin")
  old <- simd_set_threads(4)
  withr::defer(simd_set_threads(old))
  for (range in cases_to_run(list(c(1, 40 * MiB), c(12345, 33 * MiB + 1), c(8 * MiB + 1, 40 * MiB - 3)))) {
    part <- bytes[range[1]:range[2]]
    label <- paste(range, collapse = " to ")
    expect_identical(count_nonzero_file(path, range[1], range[2]), count_nonzero(part), label = label)
    expect_identical(count_lines_file(path, range[1], range[2]), count_lines(part), label = label)
    expect_identical(count_byte_file_blocks(path, 0, 1000, range[1], range[2]),
                     count_byte_blocks(part, 0, 1000), label = label)
  }
})

test_that("holes of a large file are skipped by every thread alike", {
  pieces <- list("0" = as.raw(1:200), "8388000" = as.raw(rep(c(13, 10, 7), 400)),
                 "16777215" = charToRaw("\r\nA"), "33553000" = as.raw(rep(c(255, 0, 10), 1000)))
  path <- local_sparse_file(48 * MiB + 3, pieces)
  one <- file_counts_on(1, path)
  expect_identical(one, withr::with_options(list(vantrel.skip_holes = FALSE), file_counts_on(1, path)))
  expect_identical(one$nonzero, count_nonzero(read_bytes(path)))
  for (threads in c(2, 5))
    expect_identical(file_counts_on(threads, path), one, label = paste(threads, "threads"))
})

test_that("a read that fails in a worker's part names the path and the offset it failed at", {
  path <- local_byte_file(32 * MiB)
  # Every read from the third on fails, in whichever thread: the first part,
  # a worker's, fails whatever the caller meets, and the first failure in
  # the file's order is the one reported.
  call <- sprintf("{Vantrel::simd_set_threads(2); Vantrel::count_nonzero_file('%s')}", path)
  out <- run_under_strace(path, "error=EIO:when=3+", call)
  offset <- as.numeric(sub(".* after ([0-9]+) bytes.*", "\\1", out[length(out) - 1]))
  expect_match(out[length(out) - 1], "cannot read '.*' after [0-9]+ bytes: Input/output error")
  expect_true(offset %in% attr(out, "failed_at"), label = "the offset of a read that failed")
  expect_lt(offset, 16 * MiB)
  expect_identical(out[length(out)], "TRUE")
})

test_that("an interrupt stops a threaded count and leaves no descriptor and no thread", {
  skip_on_cran() # writes outside the session's temporary folder
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not(has_proc_fd() && dir.exists("/proc/self/task") && dir.exists("/dev/shm"),
              "needs /proc/self/fd, /proc/self/task and /dev/shm")
  path <- local_tebibyte_in_memory()
  # With on_error = "na" too: an interrupt is no file's failure.
  calls <- c(sprintf("Vantrel::count_nonzero_file('%s')", path),
             sprintf("Vantrel::count_nonzero_file(c('%s', '%s'), on_error = 'na')", path, path))
  withr::local_envvar(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  for (call in cases_to_run(calls)) {
    code <- paste(
      "options(vantrel.skip_holes = FALSE); Vantrel::simd_set_threads(2)",
      "fds <- list.files('/proc/self/fd'); tasks <- length(list.files('/proc/self/task'))",
      "system(sprintf('(sleep 1; kill -INT %d) &', Sys.getpid()))",
      "started <- Sys.time()",
      sprintf("result <- tryCatch(%s, interrupt = function(e) 'interrupted')", call),
      "cat(result, as.double(Sys.time() - started, units = 'secs') < 30,",
      "    identical(fds, list.files('/proc/self/fd')), tasks == length(list.files('/proc/self/task')), sep = '\\n')",
      sep = "\n")
    out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", shQuote(code)), stdout = TRUE, stderr = TRUE)
    expect_identical(tail(out, 4), c("interrupted", "TRUE", "TRUE", "TRUE"), label = call)
  }
})

test_that("many files are spread over the threads and their counts keep the order of the paths", {
  here <- environment()
  small <- lapply(sample(c(0:3, 4095:4097, 70000), 60, replace = TRUE), local_byte_file, env = here)
  large <- local_file_of(text_across_edges(17 * MiB), fileext = ".bin")
  gzip <- local_file_of(gzip_bytes(strrep("a line\r\n", 5000)), fileext = ".gz")
  paths <- unlist(c(small[1:30], large, gzip, small[31:60], large))
  one_each <- function(f) vapply(paths, f, 0)
  expected <- list(nonzero = one_each(count_nonzero_file), zeros = one_each(function(p) count_byte_file(p, 0)),
                   lines = one_each(count_lines_file))
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  for (threads in cases_to_run(c(1, 2, 5))) {
    simd_set_threads(threads)
    counts <- list(nonzero = count_nonzero_file(paths), zeros = count_byte_file(paths, 0),
                   lines = count_lines_file(paths))
    expect_identical(counts, expected, label = paste(threads, "threads"))
    # The first path that fails is the one named, as on one thread.
    expect_error(count_nonzero_file(c(paths[1:40], file.path(tempdir(), "missing"), tempdir(), paths)),
                 "cannot open '.*missing': No such file or directory")
  }
})
