# The histogram a byte loop of R's own gives.
histogram_of <- function(x) as.double(tabulate(as.integer(x) + 1L, 256L))

test_that("the histogram is named by byte value and equals tabulate()", {
  x <- as.raw(c(0, 255, 10, 10, 0x2c))
  counts <- count_bytes(x)
  expect_identical(names(counts), sprintf("%02x", 0:255))
  expect_identical(unname(counts), histogram_of(x))
  expect_identical(counts[c("00", "0a", "2c", "ff")], c("00" = 1, "0a" = 2, "2c" = 1, ff = 1))
  expect_identical(unname(count_bytes(raw(0))), double(256))
})

test_that("lengths and offsets around the block widths agree with tabulate() under every backend", {
  local_auto_backend()
  set.seed(29)
  bytes <- as.raw(sample(0:255, 1200, replace = TRUE))
  slices <- case_slices(bytes, sweep_cases(c(0:70, 127:129, 255:257, 1025), c(1L, 2L, 33L)))
  expected <- lapply(slices, histogram_of)
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    expect_identical(lapply(slices, function(x) unname(count_bytes(x))), expected, label = backend)
  }
})

test_that("ranges count as their slices do", {
  set.seed(30)
  x <- as.raw(sample(0:255, 10000, replace = TRUE))
  for (r in list(c(1, 10000), c(17, 4096), c(5000, 4999), c(10000, 10000))) {
    slice <- x[seq(r[1], length.out = r[2] - r[1] + 1)]
    expect_identical(unname(count_bytes(x, r[1], r[2])), histogram_of(slice), label = deparse(r))
  }
})

test_that("a large histogram is the same on one thread and on several", {
  x <- as.raw(rep(c(10, 1, 0, 10, 255, 7, 7), length.out = 40 * 2^20 + 13))
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  one <- list(count_bytes(x), count_bytes(x, 7, length(x) - 5))
  simd_set_threads(4)
  expect_identical(list(count_bytes(x), count_bytes(x, 7, length(x) - 5)), one)
})

test_that("the histogram's refusals name the argument", {
  cases <- list(
    list(quote(count_bytes(1:3)), "x must be a raw vector, not an integer vector"),
    list(quote(count_bytes(raw(4), from = 6)), "from must be at most length(x) + 1 = 5, not 6"),
    list(quote(count_bytes(raw(4), to = NA)), "to must be a whole number, not NA")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse1(case[[1]]))
  }
})

test_that("a file's histogram equals the histogram of its bytes, and a range that of its slice", {
  set.seed(33)
  bytes <- as.raw(sample(0:255, 300001, replace = TRUE))
  path <- local_file_of(bytes, fileext = ".bin")
  expect_identical(count_bytes_file(path), count_bytes(bytes))
  expect_identical(count_bytes_file(path, from = 17, to = 4096), count_bytes(bytes, 17, 4096))
})

test_that("several paths give a column each, named by path; holes count as zeros", {
  text <- local_file_of("a,b\n")
  sparse <- local_sparse_file(64 * 2^20, list("1048576" = charToRaw("xyz")))
  counts <- count_bytes_file(c(text, sparse))
  expect_identical(dim(counts), c(256L, 2L))
  expect_identical(dimnames(counts), list(sprintf("%02x", 0:255), c(text, sparse)))
  expect_identical(counts[, 1], count_bytes(charToRaw("a,b\n")))
  expect_identical(counts[c("00", "78", "79", "7a"), 2], c("00" = 64 * 2^20 - 3, "78" = 1, "79" = 1, "7a" = 1))
  expect_identical(dim(count_bytes_file(character(0))), c(256L, 0L))
})

test_that("decompress counts a gzip file's text, else its bytes as stored", {
  text <- charToRaw("one,two\nthree\n")
  gz <- local_file_of(gzip_bytes(text), fileext = ".gz")
  expect_identical(count_bytes_file(gz, decompress = TRUE), count_bytes(text))
  expect_identical(count_bytes_file(gz), count_bytes(read_bytes(gz)))
  expect_error(count_bytes_file(gz, decompress = NA), "decompress must be TRUE or FALSE, not NA", fixed = TRUE)
  expect_error(count_bytes_file(gz, decompress = "yes"), "decompress must be TRUE or FALSE, not a character vector",
               fixed = TRUE)
})
