test_that("small texts count as the state machine reads them, under every backend", {
  local_auto_backend()
  references <- lapply(small_texts, function(text) records_by_machine(charToRaw(text)))
  for (name in names(small_texts)) {
    expect_identical(records_by_vectors(charToRaw(small_texts[[name]])), references[[name]], label = name)
  }
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    expect_identical(lapply(small_texts, function(text) counted(charToRaw(text))),
                     lapply(references, expected), label = backend)
  }
})

test_that("another quote byte and another separator are taken as given", {
  text <- charToRaw("a;'b;\nc';d\n'e'';f'\n")
  reference <- records_by_machine(text, quote = charToRaw("'"), sep = charToRaw(";"))
  expect_identical(counted(text, quote = "'", sep = ";"), expected(reference))
  expect_identical(counted(text, quote = as.raw(0x27), sep = as.raw(0x3b)), expected(reference))
  # The double quote is then an ordinary byte.
  expect_identical(count_records(charToRaw('"a\nb"'), quote = "'"), 2)
})

test_that("without a quote byte the records are the lines", {
  for (text in small_texts) {
    x <- charToRaw(text)
    expect_identical(count_records(x, quote = NULL), count_lines(x))
    expect_identical(count_fields(x, quote = NULL), expected(records_by_machine(x, quote = NULL))$fields)
  }
})

test_that("a random text counts as the state machine reads it from every start offset", {
  local_auto_backend()
  set.seed(28)
  bytes <- charToRaw('a,"\n\r')
  text <- sample(bytes, 700, replace = TRUE, prob = c(8, 2, 1, 1, 1))
  starts <- 0:63
  names(starts) <- sprintf("offset %d", starts)
  references <- lapply(starts, function(offset) expected(records_by_machine(text[seq(offset + 1, length(text))])))
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    actual <- lapply(starts, function(offset) {
      list(records = suppressWarnings(count_records(text, from = offset + 1)),
           fields = suppressWarnings(count_fields(text[seq(offset + 1, length(text))])))
    })
    expect_identical(actual, references, label = backend)
  }
})

test_that("a text ending inside quotes is counted, with a warning", {
  x <- charToRaw('a\n"b\nc')
  expect_warning(records <- count_records(x), "^x ends inside a quoted field")
  expect_identical(records, 2)
  expect_warning(fields <- count_fields(x), "ends inside a quoted field")
  expect_identical(fields, field_table(c(1, 1)))
  expect_no_warning(count_records(x, quote = NULL))
  expect_no_warning(count_records(charToRaw('"a\nb"')))
})

test_that("the parts of several threads join to the count of one", {
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  set.seed(29)
  n <- 2^24 + 4099
  text <- sample(charToRaw('a,"\n\r'), n, replace = TRUE, prob = c(40, 8, 1, 4, 1))
  # The second part starts near the middle, on a multiple of 64: a CRLF
  # split there, once outside quotes and once inside (one quote more in front).
  middle <- (ceiling(n / 64) %/% 2) * 64
  text[middle + 0:1] <- charToRaw("\r\n")
  for (x in list(text, c(charToRaw('"'), text[-1]))) {
    reference <- expected(records_by_vectors(x))
    for (threads in c(1, 2)) {
      simd_set_threads(threads)
      expect_identical(counted(x), reference, label = sprintf("%d threads", threads))
    }
  }
})

test_that("quote and sep must be single bytes other than line ends, and differ", {
  x <- charToRaw("a,b\n")
  either <- function(name, given) sprintf("%s must be a one-byte string or a raw value, not %s", name, given)
  cases <- list(
    list(quote(count_records(x, quote = 34)), either("quote", "a double vector")),
    list(quote(count_records(x, quote = NA)), either("quote", "a logical vector")),
    list(quote(count_records(x, quote = factor('"'))), either("quote", "a factor")),
    list(quote(count_fields(x, sep = 44L)), either("sep", "an integer vector")),
    list(quote(count_fields(x, sep = NULL)), either("sep", "NULL")),
    list(quote(count_records(x, quote = "ab")), 'quote must be a string of one byte, not "ab" (2 bytes)'),
    list(quote(count_records(x, quote = "")), 'quote must be a string of one byte, not "" (0 bytes)'),
    list(quote(count_records(x, quote = "\u00e9")), NULL),
    list(quote(count_records(x, quote = NA_character_)), "quote must be a string of one byte, not NA"),
    list(quote(count_fields(x, sep = c(",", ";"))), "sep must be a single byte, not a character vector of length 2"),
    list(quote(count_fields(x, sep = raw(2))), "sep must be a single byte, not a raw vector of length 2"),
    list(quote(count_fields(x, sep = raw(0))), "sep must be a single byte, not a raw vector of length 0"),
    list(quote(count_records(x, quote = "\n")), "quote must be a byte other than a line end, not LF"),
    list(quote(count_fields(x, sep = as.raw(13))), "sep must be a byte other than a line end, not CR"),
    list(quote(count_fields(x, sep = '"')), 'sep and quote must be two different bytes, not both "\\""'),
    list(quote(count_fields(x, sep = as.raw(1), quote = as.raw(1))),
         "sep and quote must be two different bytes, not both as.raw(0x01)"),
    list(quote(count_records("a,b")), "x must be a raw vector, not a character vector"),
    list(quote(count_fields(list())), "x must be a raw vector, not a list"),
    list(quote(count_records(x, from = 6)), "from must be at most length(x) + 1 = 5, not 6")
  )
  for (case in cases) {
    message <- conditionMessage(tryCatch(eval(case[[1]]), error = identity))
    if (is.null(case[[2]])) {
      expect_match(message, "^quote must be a string of one byte, not .* \\(2 bytes\\)$")
    } else {
      expect_identical(message, case[[2]], label = deparse1(case[[1]]))
    }
  }
})

test_that("a CSV with quoted line ends has as many rows as read.csv() reads, with the header", {
  set.seed(30)
  rows <- 300
  words <- c("plain", "two\nlines", "dos\r\nlines", 'a ""quote""', "comma, inside", "")
  text <- paste0("id,name,note\n", paste0(seq_len(rows), ",\"", sample(words, rows, replace = TRUE), "\",",
                                          sample(c("x", "y z", ""), rows, replace = TRUE), "\n", collapse = ""))
  x <- charToRaw(text)
  expect_identical(count_records(x) - 1, as.double(nrow(utils::read.csv(text = text))))
  expect_gt(count_lines(x), count_records(x))
  expect_identical(count_fields(x), structure(c(`3` = rows + 1), first_ragged = NA_real_))
})

test_that("wide records are tabled up to the table's room, and past it refused", {
  wide <- charToRaw(paste0(strrep(",", c(127:200, 5000)), collapse = "\n"))
  expect_identical(count_fields(wide), field_table(c(128:201, 5001)))
  wider <- charToRaw(paste0(strrep(",", 127:300), collapse = "\n"))
  expect_error(count_fields(wider), "^x has records of more than 128 different field counts from 128 on")
})
