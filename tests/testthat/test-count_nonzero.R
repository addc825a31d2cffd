test_that("counts agree with sum(x != 0) under every backend", {
  local_auto_backend()
  set.seed(1)
  lengths <- c(0:70, 127:129, 255:257, 1000, 4099, 65537)
  bytes <- as.raw(sample(c(rep(0L, 255), 1:255), max(lengths) + 64, replace = TRUE))
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (n in lengths) {
      for (start in c(1L, 2L, 33L)) {
        x <- bytes[seq_len(n) + start - 1L]
        expect_identical(count_nonzero(x), as.double(sum(x != as.raw(0))),
                         label = sprintf("%s, length %d, start %d", backend, n, start))
      }
    }
  }
})

test_that("patterns count exactly: zeros, 0xFF and high-bit bytes", {
  local_auto_backend()
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    expect_identical(count_nonzero(raw(1000)), 0)
    expect_identical(count_nonzero(as.raw(rep(0xFF, 1000))), 1000)
    expect_identical(count_nonzero(as.raw(rep(c(0x80, 0x00), length.out = 999))), 500)
  }
})

test_that("the result is a double scalar, 0 for an empty vector", {
  expect_identical(count_nonzero(raw(0)), 0)
  expect_type(count_nonzero(as.raw(1)), "double")
})

test_that("anything but a raw, logical, integer or double vector is refused with one message", {
  bad_inputs <- list(character = "00", null = NULL, list = list(as.raw(1)), complex = 1i,
                     factor = factor("a"))
  for (name in names(bad_inputs)) {
    expect_error(count_nonzero(bad_inputs[[name]]),
                 "^x must be a raw, logical, integer or double vector, not ", label = name)
  }
})

test_that("vectors longer than 2^32 bytes are counted exactly by every backend", {
  skip_on_cran()
  skip_if(Sys.getenv("VANTREL_SKIP_LONG_VECTORS") == "true", "long vectors skipped")
  n <- 2^32 + 100
  # Mostly 0xFF overflows a narrowed count; mostly zero, a narrowed zero counter.
  long_vectors <- list(
    mostly_ff = list(fill = as.raw(0xFF), other = as.raw(0), at = c(1, 2^31, 2^31 + 1, 2^32, n)),
    mostly_zero = list(fill = as.raw(0), other = as.raw(0x5A), at = c(1, 2^31 + 1, 2^32, 2^32 + 1, n))
  )
  local_auto_backend()
  for (name in names(long_vectors)) {
    v <- long_vectors[[name]]
    # raw() hands out zeroed pages without a loop over them: the mostly-zero
    # vector costs a fraction of rep.int()'s time.
    make <- if (v$fill == as.raw(0)) function() raw(n) else function() rep.int(v$fill, n)
    x <- tryCatch(make(), error = function(e) NULL)
    skip_if(is.null(x), "not enough memory for a 4 GiB vector")
    x[v$at] <- v$other
    expected <- if (v$fill == as.raw(0)) as.double(length(v$at)) else n - length(v$at)
    # A range and its blocks past 2^31, on the installed backend.
    from <- 2^31 + 1
    planted_after <- v$at[v$at >= from]
    in_range <- if (v$fill == as.raw(0)) length(planted_after) else n - from + 1 - length(planted_after)
    expect_identical(count_nonzero(x, from), as.double(in_range), label = paste(name, "range"))
    blocks <- count_nonzero_blocks(x, 2^30, from)
    expect_identical(sum(as.double(blocks)), as.double(in_range), label = paste(name, "blocks"))
    expect_length(blocks, 3L)
    for (backend in backends_to_sweep()) {
      simd_set_backend(backend)
      expect_identical(count_nonzero(x), expected, label = paste(name, backend))
    }
    rm(x)
    gc()
  }
})

# Ranges and block sizes around the block widths (16, 32, 64 bytes) and the
# unrolled steps (up to 1 KiB), the empty range and the whole vector.
range_cases <- data.frame(
  from = c(1, 1, 2, 17, 64, 65, 100, 1000, 1025, 5000, 4097),
  to   = c(0, 8192, 8191, 48, 63, 1088, 1123, 999, 2048, 8192, 8192),
  size = c(1, 4096, 16, 1, 7, 64, 32, 5, 1024, 3000, 4096)
)

test_that("ranges and block maps agree with the bytes they cover, under every backend", {
  local_auto_backend()
  set.seed(2)
  x <- as.raw(sample(c(rep(0L, 200), 1:255), 8192, replace = TRUE))
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (i in seq_len(nrow(range_cases))) {
      from <- range_cases$from[i]
      to <- range_cases$to[i]
      size <- range_cases$size[i]
      label <- sprintf("%s, from %d to %d, size %d", backend, from, to, size)
      bytes <- x[seq_len(to - from + 1) + from - 1]
      starts <- seq_len(ceiling(length(bytes) / size)) * size - size + 1
      expected_blocks <- vapply(starts, function(s) {
        sum(bytes[s:min(s + size - 1, length(bytes))] != as.raw(0))
      }, integer(1))
      expect_identical(count_nonzero(x, from, to), as.double(sum(bytes != as.raw(0))), label = label)
      expect_identical(count_nonzero_blocks(x, size, from, to), expected_blocks, label = label)
      expect_identical(count_nonzero(x, from = as.integer(from), to = as.integer(to)),
                       count_nonzero(x, from, to), label = label)
    }
  }
})

test_that("the defaults cover the whole vector, integer lengths beyond float's precision too", {
  x <- as.raw(rep(0xFF, 2^24 + 1)) # length(x) is an integer that float would round
  expect_identical(count_nonzero(x, from = 2^24 - 98), 100)
  expect_identical(count_nonzero(x, to = 2^24 + 1), 2^24 + 1)
  expect_identical(count_nonzero_blocks(x, 2^24)[2], 1L)
  expect_identical(count_nonzero_blocks(raw(0), 10), integer(0))
  expect_identical(count_nonzero_blocks(as.raw(1:5), 10), 5L)
})

test_that("large counts are the same on one thread and on several", {
  x <- as.raw(rep(c(0, 1, 0, 255, 7), length.out = 40 * 2^20 + 13))
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  one <- list(count_nonzero(x), count_nonzero(x, 7, length(x) - 5), count_nonzero_blocks(x, 4096))
  simd_set_threads(4)
  expect_identical(list(count_nonzero(x), count_nonzero(x, 7, length(x) - 5),
                        count_nonzero_blocks(x, 4096)), one)
  expect_identical(one[[1]], as.double(sum(x != as.raw(0))))
})

test_that("bad ranges and block sizes are refused with the argument, the value and the limit", {
  x <- raw(10)
  refusals <- list(
    list(quote(count_nonzero(x, from = 0)), "^from must be at least 1, not 0$"),
    list(quote(count_nonzero(x, from = NA)), "^from must be a whole number, not NA$"),
    list(quote(count_nonzero(x, from = NA_real_)), "^from must be a whole number, not NA$"),
    list(quote(count_nonzero(x, from = 1.5)), "^from must be a whole number, not 1.5$"),
    list(quote(count_nonzero(x, from = Inf)), "^from must be a whole number, not Inf$"),
    list(quote(count_nonzero(x, from = "1")), "^from must be a whole number, not a character vector$"),
    list(quote(count_nonzero(x, from = 1:2)), "^from must be a single whole number, not a vector of length 2$"),
    list(quote(count_nonzero(x, from = 2^53)), "^from must be at most 2\\^52 in size"),
    list(quote(count_nonzero(x, from = 12)), "^from must be at most length\\(x\\) \\+ 1 = 11, not 12$"),
    list(quote(count_nonzero(x, to = 11)), "^to must be at most length\\(x\\) = 10, not 11$"),
    list(quote(count_nonzero(x, to = -1)), "^to must be at least 0, not -1$"),
    list(quote(count_nonzero(x, from = 6, to = 4)), "^from must be at most to \\+ 1 = 5, not 6$"),
    list(quote(count_nonzero_blocks(x, 0)), "^size must be at least 1, not 0$"),
    list(quote(count_nonzero_blocks(x, 2^31)),
         "^size must be at most .Machine\\$integer.max = 2147483647, not 2147483648$"),
    list(quote(count_nonzero_blocks(x, NULL)), "^size must be a whole number, not NULL$"),
    list(quote(count_nonzero_blocks(x, 4, to = 11)), "^to must be at most length\\(x\\) = 10, not 11$")
  )
  for (r in refusals) expect_error(eval(r[[1]]), r[[2]], label = deparse(r[[1]]))
})

test_that("an x that cannot be counted is refused naming what it is, with no conversion hint", {
  given <- list(list("00", "a character vector"), list(NULL, "NULL"), list(list(1), "a list"),
                list(1i, "a complex vector"), list(matrix("a"), "a character matrix"),
                list(factor("a"), "a factor \\(its values are codes\\)"))
  for (g in given) {
    for (f in list(count_nonzero, function(x) count_nonzero_blocks(x, 4))) {
      expect_error(f(g[[1]]), paste0("^x must be a raw, logical, integer or double vector, not ",
                                     g[[2]], "$"), label = g[[2]])
    }
  }
  # The raw-only counts say so, and nothing more.
  expect_error(count_byte(1:3, 1), "^x must be a raw vector, not an integer vector$")
  expect_error(count_lines(c(0, 1)), "^x must be a raw vector, not a double vector$")
})

test_that("the raw-only counts of text say how to make it bytes", {
  hint <- " \\(charToRaw\\(\\) makes one of a string\\)$"
  raw_only <- list(count_lines = function(x) count_lines(x), count_byte = function(x) count_byte(x, "\n"),
                   count_byte_blocks = function(x) count_byte_blocks(x, "\n", 2))
  for (name in names(raw_only)) {
    expect_error(raw_only[[name]]("a\nb"), paste0("^x must be a raw vector, not a character vector", hint),
                 label = name)
    expect_error(raw_only[[name]](matrix("a")), paste0("^x must be a raw vector, not a character matrix", hint),
                 label = name)
  }
})
