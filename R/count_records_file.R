#' Count the records of delimited text files, and the fields of each
#'
#' `count_records_file()` counts the records of each CSV-like file by the
#' rule of [count_records()]: a line end inside a quoted field does not end
#' a record. `count_fields_file()` tells how many fields those records have.
#' Both read a file in constant memory, a large one on up to
#' [simd_threads()] threads, each part after the first counted for both quote
#' states it may start in and the parts joined in order; a file that begins with the gzip
#' magic bytes is inflated as it is read, as by [count_lines_file()].
#'
#' A file that ends inside quotes gives its count, its last record running
#' to its end, with a warning that names it. With a header line,
#' `count_records_file(path) - 1` is the number of data rows that
#' `data.table::fread()` and [utils::read.csv()] read (they also skip blank
#' lines, which are records here).
#'
#' `count_fields_file()` tables at most 128 different field counts of 128
#' fields and more in one part of a file; a file with more is refused.
#'
#' @inheritSection count_nonzero_file Reading
#' @inheritSection count_nonzero_file Holes
#' @inheritSection count_records The rule
#' @inheritParams count_nonzero_file
#' @inheritParams count_records
#' @return `count_records_file()`: for each file, in order, its number of
#'   records, as a double.
#' @seealso [count_records()] and [count_fields()] for raw vectors;
#'   [count_lines_file()] for lines.
#' @export
#' @examples
#' path <- tempfile(fileext = ".csv")
#' writeLines(c("id,text", '1,"two', 'lines"', '2,"one line"', "3,4,5"), path)
#' count_records_file(path)
#' count_lines_file(path)
#' count_records_file(path) - 1 # the data rows under the header
#' count_fields_file(path)
#' unlink(path)
count_records_file <- function(path, quote = "\"") {
  .Call(RC_count_records_file, path, quote)
}

#' @rdname count_records_file
#' @return `count_fields_file()`: for one file, how many records have each
#'   number of fields, as [count_fields()] gives it; for several, a list of
#'   those, one for each file in order, named by the paths.
#' @export
count_fields_file <- function(path, sep = ",", quote = "\"") {
  .Call(RC_count_fields_file, path, sep, quote)
}
