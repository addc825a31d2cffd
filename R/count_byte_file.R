#' Count the bytes of files equal to a given value
#'
#' Reads each file in chunks of 256 KiB, as [count_nonzero_file()] does, and
#' counts the bytes equal to `byte`: how many times a delimiter or a marker
#' occurs in a file larger than the memory. `count_byte_file(path, "\n")` is
#' the number `wc -l` prints; [count_lines_file()] counts lines as
#' [readLines()] does. `count_byte_file_blocks()` gives the count of each
#' block of `size` bytes of one file instead.
#'
#' @inheritSection count_nonzero_file Reading
#' @inheritSection count_nonzero_file Several files
#' @inheritSection count_nonzero_file Progress
#' @inheritSection count_nonzero_file Holes
#' @inheritSection count_nonzero_file Compressed files
#' @inheritParams count_nonzero_file
#' @inheritParams count_byte
#' @return `count_byte_file()`: for each file, in order, the number of bytes
#'   equal to `byte`, as a double (exact up to 2^53 bytes), named by the
#'   paths when there are several; `NA` for a file that failed with
#'   `on_error = "na"`.
#' @seealso [count_byte()] and [count_byte_blocks()] for raw vectors.
#' @export
#' @examples
#' path <- tempfile()
#' writeLines(c("a,b,c", "1,2,3", "4,5,6"), path)
#' count_byte_file(path, ",")
#' count_byte_file(path, "\n")
#' count_byte_file(path, ",", from = 7)
#' count_byte_file_blocks(path, as.raw(0x2c), 6)
#' unlink(path)
count_byte_file <- function(path, byte, from = NULL, to = NULL, decompress = FALSE, on_error = c("stop", "na")) {
  .Call(RC_count_byte_file, path, byte, from, to, decompress, on_error)
}

#' @rdname count_byte_file
#' @inheritParams count_nonzero_file_blocks
#' @return `count_byte_file_blocks()`: an integer vector with the count of
#'   each block of `size` bytes, in order. The last block may be shorter
#'   than `size`; an empty file gives `integer(0)`.
#' @export
count_byte_file_blocks <- function(path, byte, size, from = NULL, to = NULL, decompress = FALSE) {
  .Call(RC_count_byte_file_blocks, path, byte, size, from, to, decompress)
}
