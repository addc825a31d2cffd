#' Count the bytes of a raw vector equal to a given value
#'
#' Counts the bytes of `x[from:to]` equal to `byte` through the installed
#' backend, without copying them: how many times a delimiter, a marker or a
#' byte value occurs. `count_byte(x, 0) + count_nonzero(x)` is always
#' `length(x)`. Vectors of 16 MiB and more are counted on up to
#' [simd_threads()] threads.
#'
#' @param x A raw vector, such as `readBin(path, "raw", n)` or
#'   `charToRaw(text)`. Logical, integer and double vectors are refused:
#'   their values are not bytes ([count_nonzero()] takes them).
#' @inheritParams count_nonzero
#' @param byte The byte to count: a raw value (`as.raw(10)`), a whole number
#'   from 0 to 255, or a string of exactly one byte (`"\n"`; a character
#'   that takes several bytes in UTF-8, such as `"\u00e9"`, is refused).
#' @return `count_byte()`: the number of bytes equal to `byte`, as a double
#'   (exact up to 2^53 bytes).
#' @seealso [count_lines()] for lines, which also end at CR;
#'   [count_byte_file()] for files.
#' @export
#' @examples
#' x <- charToRaw("a,b,c\n1,2,3\n")
#' count_byte(x, ",")
#' count_byte(x, "\n")
#' count_byte(x, 0x2c, from = 1, to = 6)
#'
#' # How often each 4 KiB page of a buffer holds the byte 0xFF
#' buffer <- as.raw(sample(0:255, 4 * 4096, replace = TRUE))
#' count_byte_blocks(buffer, 0xFF, 4096)
count_byte <- function(x, byte, from = 1, to = length(x)) {
  .Call(RC_count_byte, x, byte, from, to)
}

#' @rdname count_byte
#' @inheritParams count_nonzero_blocks
#' @return `count_byte_blocks()`: an integer vector with the count of each
#'   block of `size` bytes of `x[from:to]`, in order; the last block may be
#'   shorter.
#' @export
count_byte_blocks <- function(x, byte, size, from = 1, to = length(x)) {
  .Call(RC_count_byte_blocks, x, byte, size, from, to)
}

#' Count the lines of text held in a raw vector
#'
#' Counts lines as [readLines()] sees them, without building them: a line
#' ends at LF (`"\n"`), at CRLF (`"\r\n"`, one end) or at a CR not followed
#' by LF (old Mac text); a last line without an end counts too, and an empty
#' vector has 0 lines. Vectors of 16 MiB and more are counted on up to
#' [simd_threads()] threads.
#'
#' This differs from `wc -l`, which counts LF bytes only: `wc -l` gives one
#' less for text whose last line has no end, and 0 for text whose lines end
#' in CR alone. `count_byte(x, "\n")` is what `wc -l` prints. It also
#' differs from `readLines()` in one case: `readLines()` takes a CR followed
#' by CRLF (`"\r\r\n"`) for three line ends, where the rule above sees two.
#'
#' @param x A raw vector, such as `readBin(path, "raw", n)` or
#'   `charToRaw(text)`.
#' @return The number of lines, as a double.
#' @seealso [count_lines_file()] for files, gzip-compressed ones included.
#' @export
#' @examples
#' count_lines(charToRaw("one\ntwo\r\nthree\rfour"))
#' length(readLines(textConnection("one\ntwo\r\nthree\rfour")))
#' count_lines(raw(0))
count_lines <- function(x) {
  .Call(RC_count_lines, x)
}
