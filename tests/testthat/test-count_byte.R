# Each way of naming a byte, with the byte it names.
byte_forms <- list(list(as.raw(0), as.raw(0)), list(10L, as.raw(10)), list("\r", as.raw(13)),
                   list(255, as.raw(255)))

test_that("every byte value is counted as sum(x == b) under every backend", {
  local_auto_backend()
  set.seed(2)
  x <- as.raw(sample(0:255, 5000, replace = TRUE))
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    counts <- vapply(0:255, function(b) count_byte(x, b), numeric(1))
    expect_identical(counts, as.double(tabulate(as.integer(x) + 1L, 256)), label = backend)
  }
})

test_that("lengths and offsets around the block widths agree with sum(x == b)", {
  local_auto_backend()
  set.seed(3)
  bytes <- as.raw(sample(c(0, 10, 13, 128, 255, 7), 1200, replace = TRUE))
  slices <- case_slices(bytes, sweep_cases(c(0:70, 127:129, 255:257, 1025), c(1L, 2L, 33L)))
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (form in byte_forms) {
      expect_identical(as.list(vapply(slices, count_byte, double(1), byte = form[[1]])),
                       as.list(vapply(slices, function(x) as.double(sum(x == form[[2]])), double(1))),
                       label = sprintf("%s, byte %s", backend, form[[2]]))
    }
  }
})

test_that("zeros and non-zeros add up to the length", {
  set.seed(4)
  x <- as.raw(sample(c(0, 0, 0, 1:5), 70001, replace = TRUE))
  expect_identical(count_byte(x, 0) + count_nonzero(x), as.double(length(x)))
})

test_that("ranges and blocks count as their slices do", {
  set.seed(5)
  x <- as.raw(sample(c(9, 10, 11), 10000, replace = TRUE))
  ranges <- list(c(1, 10000), c(17, 4096), c(5000, 4999), c(10000, 10000))
  for (r in ranges) {
    slice <- x[seq(r[1], length.out = r[2] - r[1] + 1)]
    expect_identical(count_byte(x, "\n", r[1], r[2]), as.double(sum(slice == as.raw(10))))
    for (size in c(1, 7, 64, 4096, 20000)) {
      expected <- vapply(split(slice, (seq_along(slice) - 1) %/% size), function(b) sum(b == as.raw(10)),
                         integer(1), USE.NAMES = FALSE)
      expect_identical(count_byte_blocks(x, 10, size, r[1], r[2]), expected,
                       label = sprintf("range %s, size %d", deparse(r), size))
    }
  }
})

test_that("large counts are the same on one thread and on several", {
  x <- as.raw(rep(c(10, 1, 0, 10, 10), length.out = 40 * 2^20 + 13))
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  one <- list(count_byte(x, 10), count_byte(x, 10, 7, length(x) - 5), count_byte_blocks(x, 10, 4096))
  simd_set_threads(4)
  expect_identical(list(count_byte(x, 10), count_byte(x, 10, 7, length(x) - 5),
                        count_byte_blocks(x, 10, 4096)), one)
  expect_identical(one[[1]], as.double(sum(x == as.raw(10))))
})

test_that("anything but one byte is refused, naming byte and what was given", {
  x <- as.raw(1:10)
  refusals <- list(
    list(256, "^byte must be at most 255, not 256$"),
    list(-1, "^byte must be at least 0, not -1$"),
    list(1.5, "^byte must be a whole number, not 1.5$"),
    list(NA, "^byte must be a raw value, a whole number from 0 to 255 or a one-byte string, not NA$"),
    list(NA_integer_, "^byte must be a whole number, not NA$"),
    list(NULL, "^byte must be a raw value, a whole number from 0 to 255 or a one-byte string, not NULL$"),
    list(list(1), "not a list$"),
    list(TRUE, "^byte must be a raw value, a whole number from 0 to 255 or a one-byte string, not a logical vector$"),
    list(1:2, "^byte must be a single whole number, not a vector of length 2$"),
    list(raw(2), "^byte must be a single byte, not a raw vector of length 2$"),
    list(raw(0), "^byte must be a single byte, not a raw vector of length 0$"),
    list("ab", '^byte must be a string of one byte, not "ab" \\(2 bytes\\)$'),
    list("", '^byte must be a string of one byte, not "" \\(0 bytes\\)$'),
    list("\u00e9", "^byte must be a string of one byte, not .* \\(2 bytes\\)$"),
    list(NA_character_, "^byte must be a string of one byte, not NA$"),
    list(c("a", "b"), "^byte must be a single byte, not a character vector of length 2$")
  )
  for (r in refusals) {
    expect_error(count_byte(x, r[[1]]), r[[2]], label = deparse(r[[1]]))
    expect_error(count_byte_blocks(x, r[[1]], 4), r[[2]], label = deparse(r[[1]]))
  }
  expect_error(count_byte(1:3, 1), "^x must be a raw vector, not an integer vector$")
  expect_error(count_byte_blocks(x, 1, 0), "^size must be at least 1, not 0$")
  expect_error(count_byte(x, 1, to = 11), "^to must be at most length\\(x\\) = 10, not 11$")
})
