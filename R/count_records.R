#' Count the records of delimited text, and the fields of each
#'
#' `count_records()` counts the records of CSV-like text held in a raw
#' vector: how many rows a reader of delimited text finds, where a quoted
#' field may hold line ends. `count_fields()` tells how many fields those
#' records have, so that a ragged row is found without reading the text.
#' Vectors of 16 MiB and more are counted on up to [simd_threads()]
#' threads.
#'
#' @section The rule:
#' A record ends at a line end (LF, CRLF, or a CR not followed by LF: the
#' rule of [count_lines()]) that is outside quotes. Every `quote` byte goes
#' in or out of quotes, so a doubled quote inside a quoted field (`""`, as
#' RFC 4180 writes a quote) leaves the state as it was, and a quote in the
#' middle of a field opens a quoted part as well. A last record without a
#' line end counts; an empty text has 0 records, and an empty line is a
#' record of one empty field. Text that ends inside quotes gives its count,
#' its last record running to the end, with a warning that it ends inside a
#' quoted field. The fields of a record are the `sep` bytes outside quotes,
#' plus one.
#'
#' How this differs from other counts:
#' * [count_lines()] counts every line end, also those inside quoted
#'   fields: it is `count_records(x, quote = NULL)`, and more than the
#'   records as soon as a quoted field holds a line end.
#' * `data.table::fread()` and [utils::read.csv()] take the first record for
#'   a header: `count_records(x) - 1` is the number of data rows when there
#'   is one. They also skip blank lines, which are records here.
#' * [utils::count.fields()] gives the fields of each line, NA where a
#'   quoted field spans lines, and skips blank lines; it also takes both
#'   `"` and `'` for quotes by default, where `quote` here is one byte.
#'
#' @inheritParams count_nonzero
#' @param x A raw vector, such as `readBin(path, "raw", n)` or
#'   `charToRaw(text)`.
#' @param quote The quote byte: a string of one byte or a raw value; `NULL`
#'   for text without quotes, whose records are its lines. LF and CR are
#'   refused.
#' @return `count_records()`: the number of records of `x[from:to]`, as a
#'   double.
#' @seealso [count_lines()] for lines.
#' @export
#' @examples
#' csv <- charToRaw('id,text\n1,"two\nlines"\n2,"a ""quoted"" word"\n')
#' count_records(csv)
#' count_lines(csv)
#' count_records(csv) - 1 # the data rows under the header
#' nrow(read.csv(text = rawToChar(csv)))
#'
#' count_fields(charToRaw("a,b,c\n1,2,3\n4,5\n6,7,8\n"))
#' count_fields(charToRaw("a;b\n1;2\n"), sep = ";")
count_records <- function(x, quote = "\"", from = 1, to = length(x)) {
  .Call(RC_count_records, x, quote, from, to)
}

#' @rdname count_records
#' @param sep The separator byte between fields: a string of one byte or a
#'   raw value, other than `quote`, LF and CR.
#' @return `count_fields()`: how many records have each number of fields,
#'   as a named double vector in increasing order of field count (the names
#'   are the field counts), as [table()] would give of every record's
#'   fields; its attribute `first_ragged` is the number of the first record
#'   whose field count differs from the first record's, `NA` when all
#'   agree. An empty text gives an empty vector. The table holds every
#'   field count below 128 and up to 128 different counts from 128 on; text
#'   with more is refused.
#' @export
count_fields <- function(x, sep = ",", quote = "\"") {
  .Call(RC_count_fields, x, sep, quote)
}
