# rowSums() and colSums() of x != 0, as the integers the counts must be.
expected_rows <- function(x, na.rm) {
  counts <- rowSums(x != 0, na.rm = na.rm)
  storage.mode(counts) <- "integer"
  counts
}
expected_cols <- function(x, na.rm) {
  counts <- colSums(x != 0, na.rm = na.rm)
  storage.mode(counts) <- "integer"
  counts
}

matrices <- list(
  double = matrix(c(0, -0, NA, NaN, Inf, 5e-324, 1, 0, 0, 2, 3, 0), 3,
                  dimnames = list(c("a", "b", "c"), c("w", "x", "y", "z"))),
  integer = matrix(c(0L, 1L, NA, .Machine$integer.max, 0L, 0L), 2, dimnames = list(NULL, c("p", "q", "r"))),
  logical = matrix(c(TRUE, FALSE, NA, TRUE), 2, dimnames = list(c("s", "t"), NULL)),
  raw = matrix(as.raw(c(0, 1, 255, 0, 0, 7)), 3),
  one_column = matrix(c(1, 0, NA, 4), 4),
  one_row = matrix(c(1L, 0L, NA), 1),
  no_rows = matrix(0, 0, 3, dimnames = list(NULL, c("a", "b", "c"))),
  no_columns = matrix(0L, 4, 0),
  wide = matrix(withr::with_seed(6, sample(c(0, 1, NA), 37 * 129, replace = TRUE)), 37)
)

test_that("row and column counts are rowSums(x != 0) and colSums(x != 0) as integers, names included", {
  local_auto_backend()
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (name in names(matrices)) {
      m <- matrices[[name]]
      for (na.rm in c(FALSE, TRUE)) {
        label <- sprintf("%s %s, na.rm %s", backend, name, na.rm)
        expect_identical(count_nonzero_rows(m, na.rm = na.rm), expected_rows(m, na.rm), label = label)
        expect_identical(count_nonzero_cols(m, na.rm = na.rm), expected_cols(m, na.rm), label = label)
      }
    }
  }
})

test_that("what is not a countable matrix is refused naming what it is", {
  refusals <- list(
    list(quote(count_nonzero_rows(1:3)), "^x must be a matrix, not an integer vector$"),
    list(quote(count_nonzero_cols(array(0, c(2, 2, 2)))), "^x must be a matrix, not a double array$"),
    list(quote(count_nonzero_rows(NULL)), "^x must be a matrix, not NULL$"),
    list(quote(count_nonzero_cols(data.frame(a = 1:2))),
         "^x must be a matrix, not a data frame \\(as.matrix\\(\\) makes one of it\\)$"),
    list(quote(count_nonzero_rows(matrix("a"))),
         "^x must be a raw, logical, integer or double matrix, not a character matrix$"),
    list(quote(count_nonzero_cols(matrix(1i))),
         "^x must be a raw, logical, integer or double matrix, not a complex matrix$")
  )
  for (r in refusals) expect_error(eval(r[[1]]), r[[2]], label = deparse(r[[1]]))
})
