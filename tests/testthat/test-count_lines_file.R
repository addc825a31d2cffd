# Lines as readLines() sees them, in plain and gzip files, read in chunks
# of 1 MiB and inflated in pieces of 1 MiB: line ends on both sides of
# those edges, and gzip streams that end early or do not inflate.

# The lines readLines() reads from a file, embedded NULs and all.
lines_read <- function(path) length(suppressWarnings(readLines(path, warn = FALSE)))

# A CR at `at` (0-based) and an LF after it, in 2 MiB of text without other
# line ends.
crlf_at <- function(at) {
  bytes <- rep(charToRaw("x"), 2 * 2^20)
  bytes[at + 1:2] <- charToRaw("\r\n")
  bytes
}

# Name, bytes, lines (NA: as many as readLines() reads), and whether
# readLines() reads as many: it reads CR CR LF as three line ends.
line_cases <- list(
  list("LF", charToRaw("one\ntwo\nthree\n"), 3, TRUE),
  list("CRLF", charToRaw("one\r\ntwo\r\nthree\r\n"), 3, TRUE),
  list("CR", charToRaw("one\rtwo\rthree\r"), 3, TRUE),
  list("mixed", charToRaw("one\ntwo\r\nthree\rfour\n\r\n\r"), 6, TRUE),
  list("no final end", charToRaw("one\ntwo\r\nthree"), 3, TRUE),
  list("empty", raw(0), 0, TRUE),
  list("ends only", charToRaw("\n\r\n\r\r\n"), 4, FALSE),
  list("UTF-8", charToRaw("caf\u00e9\n\u4e2d\u6587\r\n\u00fcber"), 3, TRUE),
  list("NUL bytes", as.raw(c(0x61, 0, 0x62, 0x0a, 0, 0x0d, 0x0a, 0x63, 0)), 3, TRUE),
  list("CRLF split over the first read", crlf_at(2^20 - 1), 2, TRUE),
  list("CRLF ending the first read", crlf_at(2^20 - 2), 2, TRUE),
  list("CRLF starting the second read", crlf_at(2^20), 2, TRUE),
  list("random lines over several reads", random_text(40000), NA, TRUE)
)

test_that("lines end at LF, CRLF and CR, as readLines() reads them, on every backend", {
  local_auto_backend()
  test <- environment()
  paths <- vapply(line_cases, function(case) local_file_of(case[[2]], env = test), "")
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (i in seq_along(line_cases)) {
      case <- line_cases[[i]]
      label <- sprintf("%s, %s", backend, case[[1]])
      if (!is.na(case[[3]])) expect_identical(count_lines_file(paths[i]), case[[3]], label = label)
      if (case[[4]]) expect_identical(count_lines_file(paths[i]), as.double(lines_read(paths[i])), label = label)
      expect_identical(count_lines_file(paths[i]), count_lines(case[[2]]), label = label)
    }
  }
  expected <- vapply(line_cases, function(case) count_lines(case[[2]]), 0)
  expect_identical(count_lines_file(paths), setNames(expected, paths))
})

test_that("gzip files are inflated and their lines counted as readLines() reads them", {
  test <- environment()
  for (case in line_cases) {
    path <- local_file_of(gzip_bytes(case[[2]]), env = test, fileext = ".gz")
    expect_identical(count_lines_file(path), count_lines(case[[2]]), label = case[[1]])
    if (case[[4]]) expect_identical(count_lines_file(path), as.double(lines_read(path)), label = case[[1]])
  }
  # Inflated past many pieces from compressed data past many reads.
  bytes <- c(random_text(30000), as.raw(sample.int(255, 3 * 2^20, replace = TRUE)), crlf_at(2^20 - 1))
  path <- local_file_of(gzip_bytes(bytes), fileext = ".gz")
  expect_gt(file.size(path), 3 * 2^20)
  expect_identical(count_lines_file(path), count_lines(bytes))
})

test_that("every member of a concatenated gzip file is read, as gzip -dc reads them", {
  first <- random_text(3000)
  second <- random_text(5000)
  # The first member ends inside a line that the second goes on with.
  first <- first[seq_len(length(first) - 1)]
  path <- local_file_of(c(gzip_bytes(first), gzip_bytes(second), gzip_bytes(raw(0))), fileext = ".gz")
  expect_identical(count_lines_file(path), count_lines(c(first, second)))
  expect_identical(count_lines_file(path), as.double(lines_read(path)))
})

test_that("a gzip stream that ends early or does not inflate is an error, never a short count", {
  skip_if_not(has_proc_fd(), "needs /proc/self/fd")
  compressed <- gzip_bytes(random_text(20000))
  n <- length(compressed)
  flipped <- function(at) replace(compressed, at, xor(compressed[at], as.raw(0x55)))
  cases <- list(
    list("cut in half", compressed[seq_len(n %/% 2)], "unexpected end of file"),
    list("without its trailer", compressed[seq_len(n - 8)], "unexpected end of file"),
    list("the magic bytes alone", compressed[1:2], "unexpected end of file"),
    list("a byte of the deflate data changed", flipped(n %/% 2), "[a-z]"),
    list("its CRC changed", flipped(n - 6), "incorrect data check"),
    # ISA-L reports a wrong length as a failed data check.
    list("its length changed", flipped(n - 2), "incorrect (length|data) check"),
    list("bytes after the last member", c(compressed, charToRaw("trailing text\n")),
         sprintf("the bytes after the last member, at offset %d, are not a gzip member", n))
  )
  before <- open_descriptors()
  for (case in cases) {
    path <- local_file_of(case[[2]], fileext = ".gz")
    expect_error(count_lines_file(path), sprintf("cannot decompress '.*', a gzip file: .*%s", case[[3]]),
                 label = case[[1]])
  }
  expect_identical(open_descriptors(), before)
})

test_that("of several files, the first that fails stops the count with its name", {
  path <- local_file_of(random_text(100))
  missing <- file.path(tempdir(), "no-such-lines.txt")
  expect_error(count_lines_file(c(path, missing)), "cannot open '.*no-such-lines.txt': No such file or directory")
  expect_error(count_lines_file(c(path, NA)), "path[2] must be a file name, not NA", fixed = TRUE)
  expect_error(count_lines_file(NULL), "path must be a character vector of file names, not NULL", fixed = TRUE)
  expect_identical(count_lines_file(character(0)), double(0))
})
