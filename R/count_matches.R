#' Count the occurrences of a fixed string in a raw vector
#'
#' Counts how many times `pattern` occurs in `x[from:to]`, without copying
#' it: its bytes as they are, never a regular expression, and no encoding is
#' converted. Occurrences are found from left to right and do not overlap,
#' as `gregexpr(pattern, text, fixed = TRUE)` finds them: `"aa"` occurs twice
#' in `"aaaaa"`. Vectors of 16 MiB and more are counted on up to
#' [simd_threads()] threads; an occurrence astride two threads' parts is
#' counted once, and the count is the one thread's.
#'
#' @inheritParams count_byte
#' @param pattern The string to count: a non-empty string (its bytes; a
#'   character such as `"\u00e9"` is as many bytes as its encoding gives it)
#'   or a non-empty raw vector, of at most 255 bytes.
#' @return The number of occurrences, as a double.
#' @seealso [count_byte()], which a one-byte pattern is; [count_bytes()]
#'   for every byte value.
#' @export
#' @examples
#' log <- charToRaw("INFO start\nERROR disk\nINFO retry\nERROR disk\n")
#' count_matches(log, "ERROR")
#' count_matches(log, "\nINFO")
#' count_matches(charToRaw("aaaaa"), "aa")
#' count_matches(as.raw(c(0, 0, 1, 0, 0, 1)), as.raw(c(0, 1)))
count_matches <- function(x, pattern, from = 1, to = length(x)) {
  .Call(RC_count_matches, x, pattern, from, to)
}
