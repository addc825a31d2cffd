#' Count the occurrences of a fixed string in files, gzip-compressed ones included
#'
#' Counts how many times `pattern` occurs in each file, as [count_matches()]
#' counts it in a raw vector (from left to right, without overlap: `"aa"`
#' occurs twice in `"aaaaa"`), reading the file in chunks of 256 KiB so that
#' memory does not grow with it: `grep -o -F pattern FILE | wc -l` without
#' the lines. An occurrence astride two reads, or two threads' parts, is
#' counted once, and the count is the one a single pass finds. With `from`
#' or `to`, only bytes `from` to `to` of one file are searched.
#'
#' A file that begins with the gzip magic bytes (`1f 8b`) is inflated as it
#' is read and its text is searched, as [count_lines_file()] reads it; a
#' range of such a file is refused.
#'
#' @inheritSection count_nonzero_file Reading
#' @inheritSection count_nonzero_file Threads
#' @inheritParams count_nonzero_file
#' @inheritParams count_matches
#' @return For each file, in order, the number of occurrences, as a double.
#' @seealso [count_matches()] for raw vectors.
#' @export
#' @examples
#' path <- tempfile()
#' writeLines(c("INFO start", "ERROR disk", "INFO retry", "ERROR disk"), path)
#' count_matches_file(path, "ERROR")
#'
#' gz <- tempfile(fileext = ".gz")
#' con <- gzfile(gz, "w")
#' writeLines(rep("aaaaa", 3), con)
#' close(con)
#' count_matches_file(c(path, gz), "aa")
#' unlink(c(path, gz))
count_matches_file <- function(path, pattern, from = NULL, to = NULL) {
  .Call(RC_count_matches_file, path, pattern, from, to)
}
