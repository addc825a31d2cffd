# Records and fields of files: the counts of the same bytes in memory, which
# test-count_records.R holds to the rule, through plain and gzip files,
# many paths at once, thread parts and holes.

# What both counts say of a file, warnings aside.
counted_file <- function(path, quote = "\"", sep = ",") {
  suppressWarnings(list(records = count_records_file(path, quote = quote),
                        fields = count_fields_file(path, sep, quote)))
}

test_that("small texts count in files as in memory, plain and gzip, one path or many", {
  test <- environment()
  plain <- vapply(small_texts, function(text) local_file_of(text, env = test), "")
  gzip <- vapply(small_texts, function(text) local_file_of(gzip_bytes(charToRaw(text)), env = test, ".gz"), "")
  expected <- lapply(small_texts, function(text) counted(charToRaw(text)))
  for (paths in list(plain, gzip)) {
    expect_identical(lapply(paths, counted_file), expected)
    records <- suppressWarnings(count_records_file(paths))
    expect_identical(records, setNames(vapply(expected, function(e) e$records, 0), unname(paths)))
    expect_identical(unname(suppressWarnings(count_fields_file(paths))), unname(lapply(expected, `[[`, "fields")))
  }
})

test_that("a CSV file with quoted line ends has as many rows as read.csv() reads, with the header", {
  set.seed(31)
  rows <- 2000
  words <- c("plain", "two\nlines", "dos\r\nlines", 'a ""quote""', "comma, inside", "")
  text <- paste0("id,name,note\n", paste0(seq_len(rows), ",\"", sample(words, rows, replace = TRUE), "\",",
                                          sample(c("x", "y z", ""), rows, replace = TRUE), "\n", collapse = ""))
  path <- local_file_of(text, fileext = ".csv")
  gz <- local_file_of(gzip_bytes(charToRaw(text)), fileext = ".csv.gz")
  rows_read <- as.double(nrow(utils::read.csv(path)))
  expect_identical(count_records_file(c(path, gz)) - 1, setNames(c(rows_read, rows_read), c(path, gz)))
  expect_gt(count_lines_file(path), count_records_file(path))
  expect_identical(count_fields_file(gz), structure(c(`3` = rows + 1), first_ragged = NA_real_))
})

test_that("a file ending inside quotes is named in a warning", {
  path <- local_file_of('a\n"b\nc')
  expect_warning(records <- count_records_file(path), paste0("'", path, "' ends inside a quoted field"),
                 fixed = TRUE)
  expect_identical(records, 2)
  expect_warning(count_fields_file(path), "ends inside a quoted field")
})

test_that("the parts of a large file join on every thread count as the text in memory", {
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  set.seed(32)
  n <- 2^24 + 8191
  text <- sample(charToRaw('a,"\n\r'), n, replace = TRUE, prob = c(40, 8, 1, 4, 1))
  path <- local_file_of(text)
  reference <- expected(records_by_vectors(text))
  for (threads in c(1, 2, 4)) {
    simd_set_threads(threads)
    expect_identical(counted_file(path), reference, label = sprintf("%d threads", threads))
  }
})

test_that("holes are zeros inside the record they fall in, also where NUL is the quote or the separator", {
  size <- 3 * 2^20
  path <- local_sparse_file(size, list(`0` = charToRaw('a,"b\n'), `2097152` = charToRaw('"\nc,d\n')))
  bytes <- read_bytes(path)
  for (holes in c(TRUE, FALSE)) {
    withr::local_options(vantrel.skip_holes = holes)
    expect_identical(counted_file(path), counted(bytes), label = sprintf("holes skipped: %s", holes))
    expect_identical(counted_file(path, quote = as.raw(0)), counted(bytes, quote = as.raw(0)))
    expect_identical(counted_file(path, sep = as.raw(0)), counted(bytes, sep = as.raw(0)))
  }
})

test_that("the file counts refuse what the vector counts refuse, before opening any file", {
  missing <- file.path(tempdir(), "no such file")
  expect_error(count_records_file(missing, quote = "ab"), "^quote must be a string of one byte")
  expect_error(count_fields_file(missing, sep = 1), "^sep must be a one-byte string or a raw value, not a double")
  expect_error(count_fields_file(missing, sep = ";", quote = ";"), "^sep and quote must be two different bytes")
  expect_error(count_records_file(1), "path")
})

test_that("a file of too many different wide records is refused by name", {
  path <- local_file_of(paste0(strrep(",", 127:300), collapse = "\n"))
  expect_error(count_fields_file(path), paste0("'", path, "' has records of more than 128 different field counts"),
               fixed = TRUE)
})
