#' The compressed formats this build reads
#'
#' Which formats of compressed files the package reads the text of, told by
#' their first bytes and never by the file's name, with the library that
#' decodes each and how many threads may decode one file. zlib is always
#' there; libzstd, liblzma and libbz2 are linked where `configure` found
#' them when the package was installed. A format whose decoder is `NA` is
#' refused, never counted as text: the message says what to install, or
#' that the package does not read that format.
#'
#' [count_lines_file()] reads the text of every format here; the other
#' file counts read it with `decompress = TRUE`.
#'
#' @return A data frame with one row a format and the columns `format`
#'   (`"gzip"`, `"BGZF"`, `"zstd"`, `"xz"`, `"bzip2"`, then the formats
#'   that are only named: `"lz4"`, `"Unix compress"`, `"lzip"`), `decoder`
#'   (the library, or `NA` where this build does not read it) and `threads`
#'   (`"several"`: one file may be decoded on up to [simd_threads()]
#'   threads; `"one"`; `"none"`). BGZF blocks and zstd frames are found by
#'   their headers and decoded in parts of whole blocks or frames, one part
#'   a thread; a file of one zstd frame stays on one thread. liblzma 5.4
#'   and later decodes the blocks of an xz stream on threads of its own
#'   where their headers give their sizes, as `xz -T` writes them; a file
#'   of one block, an older liblzma, gzip and bzip2 decode on one thread.
#' @seealso [count_lines_file()], [count_nonzero_file()].
#' @export
#' @examples
#' file_formats()
#' subset(file_formats(), !is.na(decoder))$format
file_formats <- function() {
  .Call(RC_file_formats)
}
