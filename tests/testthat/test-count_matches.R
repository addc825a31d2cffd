# The count gregexpr() gives: non-overlapping, left to right.
fixed_count <- function(text, pattern) {
  found <- gregexpr(pattern, text, fixed = TRUE, useBytes = TRUE)[[1]]
  as.double(sum(found > 0))
}

# One byte, two, self-overlapping, longer than a 64-byte block, with a
# newline, and absent; the text is built of their pieces.
patterns <- c("a", "aa", "ab", "aaa", "abab", "b\na", paste0(strrep("ab", 40), "a"), "ERROR", "zq")
pieces_text <- function(n) {
  pieces <- c("a", "aa", "b", "ab", "\n", "ERR", "ERROR", strrep("ab", 45), "aaaaaaa")
  paste(sample(pieces, n, replace = TRUE), collapse = "")
}

test_that("a table of patterns is counted as gregexpr(fixed = TRUE) counts it, under every backend", {
  local_auto_backend()
  set.seed(31)
  text <- pieces_text(3000)
  x <- charToRaw(text)
  expected <- vapply(patterns, fixed_count, double(1), text = text)
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    expect_identical(vapply(patterns, count_matches, double(1), x = x), expected, label = backend)
  }
  expect_identical(count_matches(charToRaw("aaaaa"), "aa"), 2)
  expect_identical(count_matches(as.raw(c(0, 0, 0, 1, 0, 0)), as.raw(c(0, 0))), 2)
})

test_that("every start offset from 0 to 63 counts as the slice does", {
  local_auto_backend()
  set.seed(32)
  text <- pieces_text(120)
  x <- charToRaw(text)
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (pattern in c("aa", "abab", "ERROR")) {
      got <- vapply(1:64, function(from) count_matches(x, pattern, from = from), double(1))
      expected <- vapply(1:64, function(from) fixed_count(substring(text, from), pattern), double(1))
      expect_identical(got, expected, label = paste(backend, pattern))
    }
  }
})

test_that("a self-overlapping pattern is counted across thread parts as one thread counts it", {
  # Runs of 'a' whose parity changes near where 8 MiB parts end, so that
  # an "aa" astride two parts puts the next part's count a byte off.
  x <- charToRaw(strrep("a", 32 * 2^20 + 7))
  x[c(8 * 2^20 - 2, 16 * 2^20 + 3, 24 * 2^20 - 1)] <- charToRaw("b")
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  one <- vapply(c("aa", "aaa", "ab", "ba"), count_matches, double(1), x = x)
  simd_set_threads(4)
  expect_identical(vapply(c("aa", "aaa", "ab", "ba"), count_matches, double(1), x = x), one)
  expect_identical(one[["aa"]], (8 * 2^20 - 3) %/% 2 + (8 * 2^20 + 4) %/% 2 + (8 * 2^20 - 5) %/% 2 +
                     (8 * 2^20 + 8) %/% 2)
})

test_that("the pattern's refusals name it and what was given", {
  x <- charToRaw("abc")
  cases <- list(
    list(quote(count_matches(x, "")), 'pattern must be a non-empty string, not ""'),
    list(quote(count_matches(x, NA_character_)), "pattern must be a non-empty string, not NA"),
    list(quote(count_matches(x, c("a", "b"))), "pattern must be a single string, not a character vector of length 2"),
    list(quote(count_matches(x, character(0))), "pattern must be a single string, not a character vector of length 0"),
    list(quote(count_matches(x, raw(0))), "pattern must be a non-empty raw vector, not an empty raw vector"),
    list(quote(count_matches(x, strrep("a", 256))), "pattern must be at most 255 bytes, not a string of 256 bytes"),
    list(quote(count_matches(x, raw(300))), "pattern must be at most 255 bytes, not a raw vector of length 300"),
    list(quote(count_matches(x, 10)), "pattern must be a string or a raw vector, not a double vector"),
    list(quote(count_matches(x, factor("a"))), "pattern must be a string or a raw vector, not a factor"),
    list(quote(count_matches(x, list("a"))), "pattern must be a string or a raw vector, not a list"),
    list(quote(count_matches("abc", "a")), "x must be a raw vector, not a character vector")
  )
  for (case in cases) {
    expect_error(eval(case[[1]]), case[[2]], fixed = TRUE, label = deparse1(case[[1]]))
  }
  expect_identical(count_matches(x, strrep("a", 255)), 0)
})

test_that("files count as their bytes do in memory: several paths, a range, gzip text, threads", {
  set.seed(34)
  text <- pieces_text(4000)
  bytes <- charToRaw(text)
  plain <- local_file_of(bytes)
  gz <- local_file_of(gzip_bytes(bytes), fileext = ".gz")
  expected <- vapply(patterns, count_matches, double(1), x = bytes)
  expect_identical(vapply(patterns, count_matches_file, double(1), path = plain), expected)
  expect_identical(vapply(patterns, count_matches_file, double(1), path = gz), expected)
  expect_identical(count_matches_file(c(plain, gz, plain), "aa"), setNames(rep(expected[["aa"]], 3), c(plain, gz, plain)))
  expect_identical(count_matches_file(plain, "abab", from = 17, to = 9000), count_matches(bytes, "abab", 17, 9000))
  # A file of several parts whose "aa" runs across the parts' edges.
  big <- charToRaw(strrep("a", 40 * 2^20 + 3))
  big[c(8 * 2^20 - 2, 16 * 2^20 + 3, 30 * 2^20 + 1)] <- charToRaw("b")
  path <- local_file_of(big, fileext = ".bin")
  old <- simd_set_threads(4)
  withr::defer(simd_set_threads(old))
  expect_identical(count_matches_file(path, "aa"), count_matches(big, "aa"))
  expect_error(count_matches_file(plain, ""), 'pattern must be a non-empty string, not ""', fixed = TRUE)
})

test_that("a hole is text of zeros to a file's fixed-string count", {
  size <- 16 * 2^20 + 5
  sparse <- local_sparse_file(size, list("1048576" = as.raw(c(0x61, 0x62, 0, 0, 0x61, 0x62))))
  expect_identical(count_matches_file(sparse, "ab"), 2)
  # The zeros before the data, the two inside it (too few), and those after.
  expect_identical(count_matches_file(sparse, as.raw(c(0, 0, 0))), floor(2^20 / 3) + floor((size - 2^20 - 6) / 3))
})
