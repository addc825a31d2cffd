#' Count the non-zero values of a vector
#'
#' Counts through the backend installed by the automatic choice or by
#' [simd_set_backend()]; every backend gives the same answer. With `from`
#' or `to`, counts values `from` to `to` of `x`, as `x[from:to]` would hold
#' them, without copying them. Vectors of 16 MiB and more are counted on up
#' to [simd_threads()] threads.
#'
#' The answer is `sum(x[from:to] != 0, na.rm = na.rm)`, exactly, and
#' allocates nothing: `NA` and `NaN` are NA, `-0` is zero, `Inf` and
#' subnormal numbers are not zero, `FALSE` is zero. ALTREP vectors without a
#' data pointer, such as the compact sequence `1:1e10`, are read region by
#' region and never expanded, with a look for an interrupt every four
#' million values: Ctrl-C and [setTimeLimit()] stop a long count.
#'
#' @param x A raw, logical, integer or double vector (a matrix or an array
#'   too), of any length (long vectors included). Factors, whose values are
#'   codes, are refused, as are complex and character vectors and lists.
#' @param from,to The first and the last value to count, 1-based and
#'   inclusive: whole numbers (integers, or doubles up to 2^52) with
#'   `1 <= from <= to + 1 <= length(x) + 1`. `to = from - 1` is the empty
#'   range.
#' @param na.rm `TRUE` or `FALSE`: whether NAs are left out of the count
#'   rather than make it `NA`.
#' @return The number of values that are not zero, as a double (exact up to
#'   2^53 values); `NA_real_` when the range holds an NA, unless `na.rm`.
#' @seealso [count_nonzero_blocks()] for the count of each block of a
#'   vector, [count_nonzero_rows()] for the rows and columns of a matrix,
#'   [count_nonzero_file()] for a file.
#' @export
#' @examples
#' count_nonzero(as.raw(c(0, 1, 0, 255)))
#' x <- as.raw(sample(0:255, 1e6, replace = TRUE))
#' count_nonzero(x) == sum(x != as.raw(0))
#' count_nonzero(x, from = 1001, to = 2000) == sum(x[1001:2000] != as.raw(0))
#'
#' count_nonzero(c(0, -0, 1.5, Inf, NA))
#' count_nonzero(c(0, -0, 1.5, Inf, NA), na.rm = TRUE)
#' count_nonzero(c(TRUE, FALSE, TRUE))
#' count_nonzero(0:1e7) # a compact sequence, counted without expanding it
count_nonzero <- function(x, from = 1, to = length(x), na.rm = FALSE) {
  .Call(RC_count_nonzero_range, x, from, to, na.rm)
}

#' Count the non-zero values of each block of a vector
#'
#' Splits values `from` to `to` of `x` into blocks of `size` values and
#' counts the non-zero values of each, in one pass and without copying:
#' which pages of a buffer are empty, or, with `size = nrow(m)`, how dense
#' each column of a matrix is (see [count_nonzero_cols()] and
#' [count_nonzero_rows()] for the columns and rows of a matrix).
#'
#' @inheritParams count_nonzero
#' @param size The block size in values (bytes for a raw vector), a whole
#'   number from 1 to `.Machine$integer.max`.
#' @return An integer vector with one count per block, in order; `NA` for a
#'   block that holds an NA, unless `na.rm`. The last block may be shorter
#'   than `size`; its count is of the values it has. An empty range gives
#'   `integer(0)`.
#' @seealso [count_nonzero_file_blocks()] for the blocks of a file.
#' @export
#' @examples
#' x <- as.raw(c(0, 0, 0, 0, 1, 2, 0, 0, 3))
#' count_nonzero_blocks(x, 4)
#'
#' # Which 4 KiB pages of a buffer hold anything at all
#' buffer <- raw(64 * 4096)
#' buffer[c(5000, 200000)] <- as.raw(1)
#' which(count_nonzero_blocks(buffer, 4096) > 0)
#'
#' count_nonzero_blocks(c(0, 1, NA, 2, 0, 0), 2)
#' count_nonzero_blocks(c(0, 1, NA, 2, 0, 0), 2, na.rm = TRUE)
count_nonzero_blocks <- function(x, size, from = 1, to = length(x), na.rm = FALSE) {
  .Call(RC_count_nonzero_blocks, x, size, from, to, na.rm)
}
