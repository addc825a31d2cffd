#' Count the lines of text files, compressed ones included
#'
#' Counts the lines of each file as [readLines()] sees them, without
#' building them and in constant memory: a line ends at LF (`"\n"`), at
#' CRLF (`"\r\n"`, one end, also when the CR and the LF fall in two
#' different reads) or at a CR not followed by LF (old Mac text); a last
#' line without an end counts too, and an empty file has 0 lines. (R's own
#' `readLines()` reads CR CR LF as three line ends, taking the second CR for
#' an LF; by the rule above it is two.)
#'
#' This differs from `wc -l`, which counts LF bytes only: `wc -l` gives one
#' less for a file whose last line has no end, and 0 for a file whose lines
#' end in CR alone. [count_byte_file()] with `"\n"` is what `wc -l` prints.
#'
#' The lines of a compressed file's text are counted, whatever its format:
#' gzip (every member, one after the other, as `readLines()` and `gzip -dc`
#' read them), BGZF, zstd (every frame), xz and bzip2, told by the file's
#' first bytes and never by its name (see [file_formats()] for what this
#' build reads, and "Compressed files" in [count_nonzero_file()] for the
#' refusals). The progress bar follows the compressed bytes. A stream that
#' ends early, does not decode, or fails its check is an error that names
#' the file, the format and the decoder's reason, never a short count; so
#' are bytes after the last gzip member that are neither another member
#' nor zero padding. A range (`from` or `to`) of a compressed file is
#' refused: its bytes are not the text's.
#' A range of a plain file is counted as a text of its own: a CR that ends
#' the range ends a line, whatever byte follows it in the file.
#'
#' @section Lines are not rows:
#' A CSV file's quoted field may hold a line end (`"a","two\nlines"`): a
#' CSV reader such as [utils::read.csv()] takes it for part of one row,
#' while the count, as `readLines()`, sees one line more. The line count of
#' a CSV file is then larger than its number of rows plus its header; it is
#' the same only for files whose fields hold no line end.
#'
#' @inheritSection count_nonzero_file Reading
#' @inheritSection count_nonzero_file Several files
#' @inheritSection count_nonzero_file Progress
#' @inheritSection count_nonzero_file Holes
#' @inheritParams count_nonzero_file
#' @return For each file, in order, its number of lines, as a double, named
#'   by the paths when there are several; `NA` for a file that failed with
#'   `on_error = "na"`.
#' @seealso [count_lines()] for raw vectors.
#' @export
#' @examples
#' path <- tempfile()
#' writeBin(charToRaw("one\ntwo\r\nthree\rfour"), path)
#' count_lines_file(path)
#' length(readLines(path, warn = FALSE))
#'
#' gz <- tempfile(fileext = ".gz")
#' con <- gzfile(gz, "w")
#' writeLines(c("a", "b", "c"), con)
#' close(con)
#' count_lines_file(c(path, gz))
#'
#' # Four lines, but a header and two rows: a quoted field holds a line end
#' csv <- tempfile(fileext = ".csv")
#' writeLines(c("id,note", "1,\"one\"", "2,\"two", "lines\""), csv)
#' count_lines_file(csv)
#' nrow(read.csv(csv))
#' unlink(c(path, gz, csv))
count_lines_file <- function(path, from = NULL, to = NULL, on_error = c("stop", "na")) {
  .Call(RC_count_lines_file, path, from, to, on_error)
}
