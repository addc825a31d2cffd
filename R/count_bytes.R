#' Count every byte value of a raw vector
#'
#' Counts, in one pass and without copying, how many bytes of `x[from:to]`
#' hold each of the 256 byte values: the histogram that tells text from
#' binary data, estimates entropy or finds a delimiter. The answer equals
#' `tabulate(as.integer(x[from:to]) + 1L, 256L)`, which allocates four bytes
#' per byte of `x`. Vectors of 16 MiB and more are counted on up to
#' [simd_threads()] threads, each into a table of its own.
#'
#' @inheritParams count_byte
#' @return A double vector of 256 counts (exact up to 2^53 bytes), named
#'   `"00"` to `"ff"` after the byte values in hexadecimal: element `v + 1`
#'   is the count of byte value `v`.
#' @seealso [count_byte()] for one value, [count_matches()] for a string of
#'   several bytes.
#' @export
#' @examples
#' x <- charToRaw("a,b,c\n1,2,3\n")
#' counts <- count_bytes(x)
#' counts[counts > 0]
#' counts[["2c"]] == count_byte(x, ",")
#'
#' # The share of bytes outside printable ASCII and white space
#' buffer <- as.raw(sample(0:255, 1e5, replace = TRUE))
#' text <- c(9:10, 13, 32:126) + 1
#' 1 - sum(count_bytes(buffer)[text]) / length(buffer)
count_bytes <- function(x, from = 1, to = length(x)) {
  .Call(RC_count_bytes, x, from, to)
}
