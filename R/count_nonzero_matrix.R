#' Count the non-zero values of each row or column of a matrix
#'
#' The integer counts `rowSums(x != 0)` and `colSums(x != 0)` would give, in
#' one pass over `x` and allocating only the result: named from
#' `dimnames(x)`, `NA` for a row or column that holds an NA unless `na.rm`.
#' The columns are counted as blocks of `nrow(x)` values, on up to
#' [simd_threads()] threads for large matrices; the rows column by column
#' into the row counts, on one thread. A matrix without a data pointer (a
#' compact sequence given dimensions) is read region by region, never
#' expanded, and Ctrl-C stops a long count, as for [count_nonzero()].
#'
#' @param x A raw, logical, integer or double matrix. Vectors without two
#'   dimensions are refused, and so are data frames: `as.matrix()` makes a
#'   matrix of one.
#' @inheritParams count_nonzero
#' @return An integer vector: one count per row (`count_nonzero_rows()`) or
#'   per column (`count_nonzero_cols()`).
#' @seealso [count_nonzero()] and [count_nonzero_blocks()] for vectors.
#' @export
#' @examples
#' m <- matrix(c(0, 1, 2, 0, NA, 3), nrow = 2, dimnames = list(c("a", "b"), NULL))
#' count_nonzero_rows(m)
#' count_nonzero_rows(m, na.rm = TRUE)
#' count_nonzero_cols(m)
#' identical(count_nonzero_cols(m), as.integer(colSums(m != 0)))
count_nonzero_rows <- function(x, na.rm = FALSE) {
  .Call(RC_count_nonzero_rows, x, na.rm)
}

#' @rdname count_nonzero_rows
#' @export
count_nonzero_cols <- function(x, na.rm = FALSE) {
  .Call(RC_count_nonzero_cols, x, na.rm)
}
