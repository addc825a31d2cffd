# The lines readLines() finds in the bytes, read back from a file.
lines_read <- function(bytes) {
  path <- withr::local_tempfile()
  writeBin(bytes, path)
  length(readLines(path, warn = FALSE))
}

test_that("lines end at LF, CRLF and lone CR, as readLines() sees them", {
  local_auto_backend()
  texts <- list(lf = "a\nb\nc\n", crlf = "a\r\nb\r\n", cr = "a\rb\rc", mixed = "a\nb\r\nc\rd\n\re",
                no_final_end = "one\ntwo", only_ends = "\n\r\n\r", empty_lines = "\n\n\n",
                utf8 = "caf\u00e9\nna\u00efve\r\n\u00fcber", nul = "a\001\n\001\001b")
  # Padding moves every end across the block edges of each backend; it
  # joins the first line, so the count stays what readLines() finds.
  # The cases are compared as one named vector per backend: an expectation
  # each made this table minutes of the valgrind run.
  cases <- expand.grid(pad = c(0:70, 1000), text = names(texts), stringsAsFactors = FALSE)
  cases$name <- sprintf("%s, pad %d", cases$text, cases$pad)
  padded <- setNames(Map(function(text, pad) c(charToRaw(strrep("z", pad)), charToRaw(enc2utf8(texts[[text]]))),
                         cases$text, cases$pad), cases$name)
  read <- vapply(texts, function(text) lines_read(charToRaw(enc2utf8(text))), 0L)
  expected <- setNames(as.double(read[cases$text]), cases$name)
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    expect_identical(vapply(padded, count_lines, 0), expected, label = backend)
  }
})

test_that("NUL bytes are text like any other", {
  expect_identical(count_lines(as.raw(c(0, 0, 10, 0))), 2)
})

test_that("an empty vector has no lines, and one byte without an end has one", {
  expect_identical(count_lines(raw(0)), 0)
  expect_identical(count_lines(charToRaw("x")), 1)
  expect_identical(count_lines(charToRaw("\r")), 1)
})

test_that("a CRLF split between two threads' parts is one end", {
  # Parts start on 64-byte boundaries: with a CR before and an LF at every
  # such boundary, each part but the first starts inside a CRLF.
  old <- simd_set_threads(4)
  withr::defer(simd_set_threads(old))
  unit <- c(as.raw(10), charToRaw(strrep("x", 62)), as.raw(13))
  bytes <- rep(unit, length.out = 40 * 2^20)
  expected <- as.double(sum(bytes == as.raw(10)) + 1) # the last CR ends a line too
  expect_identical(count_lines(bytes), expected)
  simd_set_threads(1)
  expect_identical(count_lines(bytes), expected)
})

test_that("anything but a raw vector is refused", {
  expect_error(count_lines("a\nb"),
               "^x must be a raw vector, not a character vector \\(charToRaw\\(\\) makes one of a string\\)$")
  expect_error(count_lines(NULL), "^x must be a raw vector, not NULL$")
})
