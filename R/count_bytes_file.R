#' Count every byte value of files
#'
#' Counts, for each file, how many of its bytes hold each of the 256 byte
#' values, as [count_bytes()] counts a raw vector, reading the file in
#' chunks of 256 KiB so that memory does not grow with it. With `from` or
#' `to`, only bytes `from` to `to` of one file are counted. With
#' `decompress = TRUE`, a file that begins with the gzip magic bytes
#' (`1f 8b`) is inflated as it is read and the bytes of its text are
#' counted, as [count_lines_file()] reads it; a range of such a file is then
#' refused.
#'
#' @inheritSection count_nonzero_file Reading
#' @inheritSection count_nonzero_file Holes
#' @inheritSection count_nonzero_file Threads
#' @inheritParams count_nonzero_file
#' @param decompress `TRUE` or `FALSE`: whether the text of a gzip file is
#'   counted rather than its bytes as stored.
#' @return For one file, a double vector of 256 counts named `"00"` to
#'   `"ff"`, as [count_bytes()] gives it. For several, a 256-row matrix
#'   with a column per file in the order of `path`, its rows named by byte
#'   value and its columns by path. A hole counts as its zero bytes.
#' @seealso [count_bytes()] for raw vectors, [count_byte_file()] for one
#'   value.
#' @export
#' @examples
#' path <- tempfile()
#' writeBin(charToRaw("a,b,c\n1,2,3\n"), path)
#' counts <- count_bytes_file(path)
#' counts[counts > 0]
#'
#' gz <- tempfile(fileext = ".gz")
#' con <- gzfile(gz, "w")
#' writeLines(c("a,b", "c,d"), con)
#' close(con)
#' count_bytes_file(gz, decompress = TRUE)[c("2c", "0a")]
#' count_bytes_file(c(path, gz))[c("2c", "0a"), ]
#' unlink(c(path, gz))
count_bytes_file <- function(path, from = NULL, to = NULL, decompress = FALSE) {
  .Call(RC_count_bytes_file, path, from, to, decompress)
}
