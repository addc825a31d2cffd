# A range of a file, from and to in bytes as for vectors: counted as the
# vector functions count the same slice of the bytes R reads.

slice <- function(bytes, from, to) if (from <= to) bytes[from:to] else raw(0)

# from, to (NULL: the default) over a file of 2.5 MiB + 3 bytes: the whole
# file, empty ranges at both ends, ranges across chunk edges, one byte.
size <- 2.5 * 2^20 + 3
range_cases <- list(
  list(NULL, NULL), list(1, size), list(1, 0), list(size + 1, size), list(777, NULL),
  list(NULL, 2^20 + 5), list(1000, 2^20 + 5), list(2^20 + 1, 2^20 + 1), list(5, size - 1), list(2^21, 2^21 + 4095)
)

test_that("a range counts as the vector functions count the same slice, block maps included", {
  bytes <- random_text(25000)[seq_len(size)]
  bytes[sample(length(bytes), 1e5)] <- as.raw(0)
  path <- local_file_of(bytes)
  for (case in range_cases) {
    from <- if (is.null(case[[1]])) 1 else case[[1]]
    to <- if (is.null(case[[2]])) size else case[[2]]
    part <- slice(bytes, from, to)
    label <- sprintf("from = %s, to = %s", format(from), format(to))
    expect_identical(count_nonzero_file(path, case[[1]], case[[2]]), count_nonzero(part), label = label)
    expect_identical(count_byte_file(path, "\n", case[[1]], case[[2]]), count_byte(part, "\n"), label = label)
    expect_identical(count_byte_file(path, 0, case[[1]], case[[2]]), count_byte(part, 0), label = label)
    expect_identical(count_lines_file(path, case[[1]], case[[2]]), count_lines(part), label = label)
    for (block in c(4096, 1000003)) {
      expect_identical(count_nonzero_file_blocks(path, block, case[[1]], case[[2]]),
                       count_nonzero_blocks(part, block), label = label)
      expect_identical(count_byte_file_blocks(path, "\r", block, case[[1]], case[[2]]),
                       count_byte_blocks(part, "\r", block), label = label)
    }
  }
})

test_that("a range cutting a CRLF counts the CR as an end", {
  path <- local_file_of("ab\r\ncd\r\n")
  expect_identical(count_lines_file(path, 1, 3), 1)
  expect_identical(count_lines_file(path, 4, 8), 2)
  expect_identical(count_lines_file(path, 5, 8), 1)
})

test_that("holes inside a range count as the bytes read count them", {
  pieces <- list("1048000" = as.raw(c(1:200, 10, 13)), "3000000" = charToRaw("a\r"))
  path <- local_sparse_file(4 * 2^20, pieces)
  bytes <- read_bytes(path)
  for (case in list(list(1, 2^20), list(500000, 3000001), list(1048100, NULL), list(3000002, 3500000))) {
    counts <- function() list(count_nonzero_file(path, case[[1]], case[[2]]),
                              count_byte_file(path, 0, case[[1]], case[[2]]),
                              count_lines_file(path, case[[1]], case[[2]]),
                              count_byte_file_blocks(path, 0, 4096, case[[1]], case[[2]]))
    part <- slice(bytes, case[[1]], if (is.null(case[[2]])) length(bytes) else case[[2]])
    expected <- list(count_nonzero(part), count_byte(part, 0), count_lines(part), count_byte_blocks(part, 0, 4096))
    expect_identical(counts(), expected, label = format(case[[1]]))
    expect_identical(withr::with_options(list(vantrel.skip_holes = FALSE), counts()), expected, label = format(case[[1]]))
  }
})

test_that("ranges are refused as for vectors, with the file's size as the limit, and leave no file open", {
  path <- local_file_of(as.raw(1:100))
  gz <- local_file_of(gzip_bytes("a\nb\n"), fileext = ".gz")
  before <- open_descriptors()
  cases <- list(
    list(quote(count_nonzero_file(path, 0)), "from must be at least 1, not 0"),
    list(quote(count_nonzero_file(path, 1, 101)), "to must be at most the file's size = 100, not 101"),
    list(quote(count_byte_file(path, 0, 102)), "from must be at most the file.s size \\+ 1 = 101, not 102"),
    list(quote(count_lines_file(path, 10, 5)), "from must be at most to \\+ 1 = 6, not 10"),
    list(quote(count_nonzero_file_blocks(path, 10, "a")), "from must be a whole number, not a character vector"),
    list(quote(count_byte_file_blocks(path, 0, 10, 1, 1.5)), "to must be a whole number"),
    list(quote(count_nonzero_file(c(path, path), to = 5)), "path must be a single file name when from or to is given"),
    list(quote(count_lines_file(c(path, path), 2)), "path must be a single file name when from or to is given"),
    list(quote(count_lines_file(gz, 1, 2)), "cannot count a range of .*: it is gzip-compressed"),
    list(quote(count_lines_file(gz, 2)), "cannot count a range of .*: it is gzip-compressed")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], label = deparse(case[[1]]))
  if (has_proc_fd()) expect_identical(open_descriptors(), before)
  # Only lines inflate: the bytes of a gzip file count in a range as in any file.
  expect_identical(count_nonzero_file(gz, 1, 2), 2)
})

test_that("a range of a file that reports no size is refused, whichever count takes it", {
  # Not a file of /proc/self: qemu's user mode stands in for those with
  # files of its own, which report their size.
  proc <- "/proc/version"
  skip_if_not(file.exists(proc) && file.size(proc) == 0, "needs a /proc file that reports no size")
  refusal <- paste0("^cannot count a range of '/proc/version': the file reports no size, ",
                    "as files in /proc and /sys do; only the whole file can be counted$")
  ranged <- list(quote(count_nonzero_file(proc, 1, 3)), quote(count_nonzero_file(proc, from = 2)),
                 quote(count_byte_file(proc, 0, to = 3)), quote(count_lines_file(proc, 1, 0)),
                 quote(count_nonzero_file_blocks(proc, 7, 1, 3)), quote(count_byte_file_blocks(proc, 0, 7, from = 1)))
  for (call in ranged) expect_error(eval(call), refusal, label = deparse(call))
  # An empty file has its size, 0, as the limit.
  empty <- local_file_of(raw(0))
  expect_error(count_nonzero_file(empty, 1, 3), "^to must be at most the file's size = 0, not 3$")
  expect_identical(count_nonzero_file(empty, 1, 0), 0)
})
