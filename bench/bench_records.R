# Records and fields of a cached 1 GiB CSV whose quoted fields hold a line
# end (LF or CRLF) in every seventh row, each way against what a user would
# otherwise run, interleaved round by round so that all see the same state
# of the host:
# - count_records_file() and count_fields_file() against count_lines_file()
#   on the same file, on one thread each and on the default threads;
# - count.fields() and nrow(read.csv()) on its first 64 MiB, scaled to
#   1 GiB; nrow(data.table::fread(select = 1L)) and vroom's row count on the
#   whole file where those packages are installed.
# Times are medians, with the fastest and slowest round beside them.
# Usage: Rscript bench/bench_records.R [FOLDER]; the files are made in
# FOLDER (build/ by default) when they do not exist, and kept.
library(Vantrel)

args <- commandArgs(trailingOnly = TRUE)
folder <- if (length(args) > 0) args[1] else "build"
size <- 2^30
slice_size <- 2^26
rounds <- 7
slow_rounds <- 3
paths <- list(csv = file.path(folder, "bench-1GiB.csv"), slice = file.path(folder, "bench-64MiB.csv"))

# Rows of an id, a quoted text, a number and a word; every seventh text
# holds a line end. Whole rows, so that pieces written one after another
# make a valid CSV.
csv_piece <- function(rows = 2e5) {
  words <- c("alpha", "beta gamma", "delta, epsilon", 'say ""hi""', "zeta", "eta theta iota")
  text <- sample(words, rows, replace = TRUE)
  broken <- seq(7, rows, by = 7)
  text[broken] <- paste0(text[broken], sample(c("\n", "\r\n"), length(broken), replace = TRUE), "kappa")
  charToRaw(paste0(seq_len(rows), ",\"", text, "\",", round(runif(rows) * 1000, 3), ",",
                   sample(c("x", "yy", "zzz"), rows, replace = TRUE), "\n", collapse = ""))
}

# A header, then one piece over and over in large writes.
write_pieces <- function(path, size, piece, header = charToRaw("id,text,value,word\n")) {
  con <- file(path, "wb")
  on.exit(close(con))
  writeBin(header, con)
  for (i in seq_len(ceiling(size / length(piece)))) writeBin(piece, con)
}

make_files <- function() {
  dir.create(folder, showWarnings = FALSE)
  if (file.exists(paths$csv) && file.exists(paths$slice)) return(invisible())
  piece <- csv_piece()
  write_pieces(paths$csv, size, piece)
  write_pieces(paths$slice, slice_size, piece)
}

seconds <- function(expr) {
  start <- Sys.time()
  force(expr)
  as.double(Sys.time() - start, units = "secs")
}

seconds_on <- function(threads, expr) {
  old <- simd_set_threads(threads)
  on.exit(simd_set_threads(old))
  seconds(expr)
}

make_files()
bytes <- vapply(paths, file.size, 0)
for (path in paths) invisible(count_nonzero_file(path)) # into the page cache
data_rows <- count_records_file(paths$slice) - 1
stopifnot(data_rows == nrow(utils::read.csv(paths$slice)),
          count_lines_file(paths$csv) > count_records_file(paths$csv))

csv <- paths$csv
ways <- list(
  lines_one = list(bytes[["csv"]], function() seconds_on(1, count_lines_file(csv))),
  records_one = list(bytes[["csv"]], function() seconds_on(1, count_records_file(csv))),
  fields_one = list(bytes[["csv"]], function() seconds_on(1, count_fields_file(csv))),
  lines = list(bytes[["csv"]], function() seconds(count_lines_file(csv))),
  records = list(bytes[["csv"]], function() seconds(count_records_file(csv))),
  fields = list(bytes[["csv"]], function() seconds(count_fields_file(csv))),
  count_fields = list(bytes[["slice"]], function() seconds(utils::count.fields(paths$slice, sep = ",", quote = "\"")),
                      slow = TRUE),
  read_csv = list(bytes[["slice"]], function() seconds(nrow(utils::read.csv(paths$slice))), slow = TRUE)
)
if (requireNamespace("data.table", quietly = TRUE))
  ways$fread <- list(bytes[["csv"]], function() seconds(nrow(data.table::fread(csv, select = 1L))), slow = TRUE)
if (requireNamespace("vroom", quietly = TRUE))
  ways$vroom <- list(bytes[["csv"]], function() seconds(nrow(vroom::vroom(csv, col_select = 1L, altrep = FALSE,
                                                                         show_col_types = FALSE))), slow = TRUE)

times <- lapply(ways, function(way) numeric(0))
for (round in seq_len(rounds)) {
  # Each round in the other order, so that no way always follows the same one.
  order <- if (round %% 2 == 1) names(ways) else rev(names(ways))
  for (name in order) {
    if (isTRUE(ways[[name]]$slow) && round > slow_rounds) next
    times[[name]] <- c(times[[name]], ways[[name]][[2]]())
  }
}

per_gib <- function(name) times[[name]] * 2^30 / ways[[name]][[1]]
row <- function(label, name) {
  if (is.null(times[[name]])) return(sprintf("  %-52s not installed", label))
  t <- per_gib(name)
  sprintf("  %-52s %8.3f s  [%.3f-%.3f]  %6.2f GB/s", label, median(t), min(t), max(t), 2^30 / median(t) / 1e9)
}
# The speed of `fast` over `slow`, median of the rounds' ratios [range].
speed <- function(fast, slow) {
  r <- per_gib(slow)[seq_along(per_gib(fast))] / per_gib(fast)
  r <- r[!is.na(r)]
  sprintf("%.2f [%.2f-%.2f]", median(r), min(r), max(r))
}
cat(sprintf(paste("A cached 1 GiB CSV, a quoted line end in every seventh row; backend %s, %d threads by default;",
                  "seconds per GiB, median [fastest-slowest] of %d rounds (%d for R's readers)\n"),
            simd_backend(), simd_threads(), rounds, slow_rounds))
writeLines(c(
  row("count_lines_file(), one thread", "lines_one"),
  row("count_records_file(), one thread", "records_one"),
  row("count_fields_file(), one thread", "fields_one"),
  row("count_lines_file()", "lines"),
  row("count_records_file()", "records"),
  row("count_fields_file()", "fields"),
  row("count.fields() of 64 MiB, scaled", "count_fields"),
  row("nrow(read.csv()) of 64 MiB, scaled", "read_csv"),
  row("nrow(data.table::fread(select = 1L))", "fread"),
  row("vroom, one column", "vroom")))
cat("one thread, speed against count_lines_file(), median of the rounds [range]:\n")
cat(sprintf("  count_records_file() %s (target >= 0.4); count_fields_file() %s (target >= 0.3)\n",
            speed("records_one", "lines_one"), speed("fields_one", "lines_one")))
cat("default threads, speed of count_records_file() against:\n")
for (other in intersect(c("fread", "vroom", "count_fields", "read_csv"), names(times)))
  cat(sprintf("  %-14s %.0fx\n", other, median(per_gib(other)) / median(per_gib("records"))))
