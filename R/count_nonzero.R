#' Count the non-zero bytes of a raw vector
#'
#' Counts through the backend installed by the automatic choice or by
#' [simd_set_backend()]; every backend gives the same answer. With `from`
#' or `to`, counts bytes `from` to `to` of `x`, as `x[from:to]` would hold
#' them, without copying them. Vectors of 16 MiB and more are counted on up
#' to [simd_threads()] threads.
#'
#' @param x A raw vector, of any length (long vectors included).
#' @param from,to The first and the last byte to count, 1-based and
#'   inclusive: whole numbers (integers, or doubles up to 2^52) with
#'   `1 <= from <= to + 1 <= length(x) + 1`. `to = from - 1` is the empty
#'   range.
#' @return The number of bytes that are not `00`, as a double (exact up to
#'   2^53 bytes).
#' @seealso [count_nonzero_blocks()] for the count of each block of a
#'   vector, [count_nonzero_file()] for a file.
#' @export
#' @examples
#' count_nonzero(as.raw(c(0, 1, 0, 255)))
#' x <- as.raw(sample(0:255, 1e6, replace = TRUE))
#' count_nonzero(x) == sum(x != as.raw(0))
#' count_nonzero(x, from = 1001, to = 2000) == sum(x[1001:2000] != as.raw(0))
count_nonzero <- function(x, from = 1, to = length(x)) {
  .Call(RC_count_nonzero_range, x, from, to)
}

#' Count the non-zero bytes of each block of a raw vector
#'
#' Splits bytes `from` to `to` of `x` into blocks of `size` bytes and counts
#' the non-zero bytes of each, in one pass and without copying: which pages
#' of a buffer are empty, or how dense each row of a byte matrix is.
#'
#' @inheritParams count_nonzero
#' @param size The block size in bytes, a whole number from 1 to
#'   `.Machine$integer.max`.
#' @return An integer vector with one count per block, in order. The last
#'   block may be shorter than `size`; its count is of the bytes it has. An
#'   empty range gives `integer(0)`.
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
count_nonzero_blocks <- function(x, size, from = 1, to = length(x)) {
  .Call(RC_count_nonzero_blocks, x, size, from, to)
}
