# The rule of the record and field counts, written for the tests of both
# the vectors and the files.

# The rule as a plain state machine, byte by byte: every quote byte goes in
# or out of quotes; outside quotes LF, CRLF and a CR without LF end a record,
# and separators split it. The fields of every record, in order, and whether
# the text ends inside quotes.
records_by_machine <- function(x, quote = as.raw(0x22), sep = as.raw(0x2c)) {
  fields <- numeric(0)
  inside <- FALSE
  separators <- 0
  open <- FALSE
  n <- length(x)
  for (i in seq_len(n)) {
    byte <- x[i]
    if (!is.null(quote) && byte == quote) inside <- !inside
    end <- byte == as.raw(10) || (byte == as.raw(13) && (i == n || x[i + 1] != as.raw(10)))
    if (inside) {
      open <- TRUE
    } else if (end) {
      fields <- c(fields, separators + 1)
      separators <- 0
      open <- FALSE
    } else {
      separators <- separators + (byte == sep)
      open <- TRUE
    }
  }
  if (open) fields <- c(fields, separators + 1)
  list(fields = fields, inside = inside)
}

# The same rule by positions, for texts too long for a loop in R: a byte is
# inside quotes after an odd number of quote bytes up to it.
records_by_vectors <- function(x, quote = as.raw(0x22), sep = as.raw(0x2c)) {
  n <- length(x)
  if (n == 0) return(list(fields = numeric(0), inside = FALSE))
  quotes <- which(x == quote)
  outside <- function(at) findInterval(at, quotes) %% 2L == 0L
  cr <- which(x == as.raw(13))
  lone_cr <- cr[cr == n | x[pmin(cr + 1, n)] != as.raw(10)]
  ends <- sort(c(which(x == as.raw(10)), lone_cr))
  ends <- ends[outside(ends)]
  if (length(ends) == 0 || ends[length(ends)] != n) ends <- c(ends, n)
  separators <- which(x == sep)
  separators <- separators[outside(separators)]
  fields <- diff(c(0, findInterval(ends, separators))) + 1
  list(fields = as.double(fields), inside = !outside(n))
}

# What count_fields() returns for records of these fields (whole numbers
# from 1 on): table() of them, but quick for millions.
field_table <- function(fields) {
  counts <- tabulate(fields)
  present <- which(counts > 0)
  ragged <- which(fields != fields[1])[1]
  structure(as.double(counts[present]), names = as.character(present),
            first_ragged = if (is.na(ragged)) NA_real_ else as.double(ragged))
}

# What both counts say of a text, warnings aside.
counted <- function(x, quote = "\"", sep = ",") {
  suppressWarnings(list(records = count_records(x, quote = quote), fields = count_fields(x, sep, quote)))
}
expected <- function(reference) {
  list(records = as.double(length(reference$fields)), fields = field_table(reference$fields))
}

small_texts <- list(
  quoted_lf = 'a,"b\nc",d\ne,f,g\n',
  quoted_crlf = 'a,"b\r\nc"\r\nd,e\r\n',
  doubled_quotes = 'a,"say ""hi"", then\nleave"\nb,c\n',
  empty_fields = ",,\n,\n\n,,,",
  lone_cr = "a,b\rc,d\re",
  cr_cr_lf = "a\r\r\nb,c\r\r\n",
  unended_last = "a,b\nc,d",
  ends_inside_quotes = 'a,b\n"c,d\ne',
  only_quotes = '""""""',
  one_quote = '"',
  quote_then_line_ends = '"\n\r\n\r"',
  empty = "",
  only_ends = "\n\r\n\r"
)
