#' Count the non-zero bytes of a raw vector
#'
#' Counts through the backend installed by the automatic choice or by
#' [simd_set_backend()]; every backend gives the same answer.
#'
#' @param x A raw vector, of any length (long vectors included).
#' @return The number of bytes of `x` that are not `00`, as a double (exact
#'   up to 2^53 bytes).
#' @export
#' @examples
#' count_nonzero(as.raw(c(0, 1, 0, 255)))
#' x <- as.raw(sample(0:255, 1e6, replace = TRUE))
#' count_nonzero(x) == sum(x != as.raw(0))
count_nonzero <- function(x) {
  .Call(RC_count_nonzero, x)
}
