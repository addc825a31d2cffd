# Runs the benchmark with as little timing as it allows.
quick_benchmark <- function(bytes = c(64, 4096), times = 3) {
  simd_benchmark(bytes = bytes, times = times)
}

test_that("bad arguments are refused with the argument and the value named", {
  whole_bytes <- "bytes must be whole numbers of at least 1, not "
  whole_times <- "times must be a whole number of at least 1, not "
  cases <- list(
    list(quote(simd_benchmark(0)), paste0(whole_bytes, "0")),
    list(quote(simd_benchmark(-1)), paste0(whole_bytes, "-1")),
    list(quote(simd_benchmark(1000.5)), paste0(whole_bytes, "1000.5")),
    list(quote(simd_benchmark(Inf)), paste0(whole_bytes, "Inf")),
    list(quote(simd_benchmark(NA_real_)), paste0(whole_bytes, "NA")),
    list(quote(simd_benchmark(c(4096, 1.5, -2))), paste0(whole_bytes, "1.5")),
    list(quote(simd_benchmark("many")),
         'bytes must be a number or a vector of numbers, not "many"'),
    list(quote(simd_benchmark(numeric(0))),
         "bytes must be a number or a vector of numbers, not numeric(0)"),
    list(quote(simd_benchmark(NULL)), "bytes must be a number or a vector of numbers, not NULL"),
    list(quote(simd_benchmark(as.list(1:4))),
         "bytes must be a number or a vector of numbers, not a list of length 4"),
    list(quote(simd_benchmark(times = 1.5)), paste0(whole_times, "1.5")),
    list(quote(simd_benchmark(times = 0)), paste0(whole_times, "0")),
    list(quote(simd_benchmark(times = Inf)), paste0(whole_times, "Inf")),
    list(quote(simd_benchmark(times = NA_integer_)), paste0(whole_times, "NA")),
    list(quote(simd_benchmark(times = "many")), 'times must be a single number, not "many"'),
    list(quote(simd_benchmark(times = 1:5)),
         "times must be a single number, not an integer of length 5"),
    list(quote(simd_benchmark(times = 1e300)), "times must be at most 100, not 1e+300"),
    list(quote(simd_benchmark(times = 101)), "times must be at most 100, not 101"),
    list(quote(simd_benchmark(rep(4096, 33))), "bytes must hold at most 32 sizes, not 33"),
    list(quote(simd_benchmark(factor("4096"))),
         "bytes must be a number or a vector of numbers, not a factor"),
    list(quote(simd_benchmark(structure(4096, class = "size"))),
         'bytes must be a number or a vector of numbers, not an object of class "size"'),
    list(quote(simd_benchmark(times = as.difftime(3, units = "secs"))),
         'times must be a single number, not an object of class "difftime"')
  )
  for (case in cases) {
    err <- tryCatch(eval(case[[1]]), error = identity)
    expect_identical(conditionMessage(err), case[[2]], label = deparse1(case[[1]]))
    expect_identical(conditionCall(err), case[[1]], label = deparse1(case[[1]]))
  }
})

test_that("32 sizes are taken, one block of rows each", {
  result <- simd_benchmark(rep(64, 32), times = 1)
  expect_identical(nrow(result), 32L * (length(available_backends()) + 1L))
})

test_that("sizes beyond the memory bound are refused before anything is allocated", {
  expect_error(simd_benchmark(c(4096, 1e15)),
               "^bytes must be at most [0-9]+ \\([0-9.]+ [KMG]iB\\) on this machine, not 1e\\+15$")
  expect_error(simd_benchmark(2^32 + 1), "^bytes must be at most ")
})

test_that("the result has one row per backend and size, base R last", {
  local_auto_backend()
  result <- quick_benchmark()
  rows <- c(available_backends(), "base R")
  expect_s3_class(result, c("vantrel_benchmark", "data.frame"), exact = TRUE)
  expect_identical(names(result), c("bytes", "backend", "seconds", "gb_per_s", "gb_per_s_low",
                                    "gb_per_s_high", "vs_base_r", "timed_bytes", "unsteady"))
  expect_identical(result$backend, rep(rows, 2))
  expect_identical(result$bytes, rep(c(64, 4096), each = length(rows)))
  expect_identical(result$timed_bytes, result$bytes)
  expect_identical(result$vs_base_r[result$backend == "base R"], c(1, 1))
  expect_identical(attr(result, "times"), 3)
  expect_gte(attr(result, "round_seconds"), 0.005)
  expect_true(all(is.finite(result$seconds) & result$seconds > 0))
  expect_true(all(result$gb_per_s_low <= result$gb_per_s & result$gb_per_s <= result$gb_per_s_high))
  expect_type(result$unsteady, "logical")
  expect_false(anyNA(result$unsteady))
  # The median of an odd number of rounds is one round: speed and time agree.
  expect_equal(result$gb_per_s, result$bytes / result$seconds / 1e9)
})

test_that("base R is timed on the first MiB of a larger buffer", {
  result <- simd_benchmark(bytes = 2^21, times = 1)
  base_r <- result[result$backend == "base R", ]
  expect_identical(base_r$timed_bytes, 2^20)
  expect_identical(base_r$bytes, 2^21)
  expect_identical(setdiff(unique(result$timed_bytes[result$backend != "base R"]), 2^21),
                   numeric(0))
})

test_that("the benchmark keeps the request and the random-number stream", {
  local_auto_backend()
  withr::local_seed(7)
  seed <- .Random.seed
  forced <- forced_backend()
  simd_set_backend(forced)
  quick_benchmark(bytes = 64, times = 1)
  expect_identical(simd_info()$requested_backend, forced)
  expect_identical(.Random.seed, seed)
  simd_set_backend("auto")
  withr::local_preserve_seed()
  rm(".Random.seed", envir = globalenv())
  quick_benchmark(bytes = 64, times = 1)
  expect_false(exists(".Random.seed", envir = globalenv(), inherits = FALSE))
  expect_identical(simd_info()$requested_backend, "auto")
})

test_that("the test data is half zero bytes and costs about its own size", {
  n <- 2^24
  invisible(gc(reset = TRUE))
  before <- gc()[2, 5]
  x <- Vantrel:::benchmark_bytes(n)
  peak <- (gc()[2, 5] - before) * 8
  expect_lte(peak, 2 * n)
  expect_length(x, n)
  first_mib <- x[seq_len(2^20)]
  expect_equal(mean(first_mib == as.raw(0)), 0.5, tolerance = 0.01)
  expect_setequal(unique(first_mib), as.raw(0:255))
  # Not periodic at any vector or cache-line width.
  for (width in c(16, 32, 64, 4096)) {
    expect_false(identical(x[1:width], x[width + 1:width]), label = width)
  }
})

test_that("print shows one line per row and plot draws", {
  result <- simd_benchmark(bytes = c(64, 2^21), times = 1)
  out <- capture.output(printed <- print(result))
  expect_identical(printed, result)
  expect_match(out[1], "^Vantrel benchmark: GB/s, median of 1 rounds of at least [0-9.]+ ms")
  expect_match(out[3], "^ +64 B  scalar ")
  expect_match(out[3 + nrow(result) / 2], "^ +2 MiB  scalar ")
  expect_identical(out[length(out)], "base R timed on the first 1 MiB of larger buffers")
  expect_length(out, nrow(result) + 3)
  # One round has nothing to disagree with.
  expect_false(any(result$unsteady))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_invisible(plot(result, main = "speed"))
})

# A made-up result: no timing, and speeds a thousand times apart as measured.
fixture_benchmark <- function() {
  backends <- c("scalar", "avx512", "base R")
  speed <- rep(c(3.4, 80, 0.08), 2) * rep(c(1, 1.1), each = 3)
  result <- data.frame(bytes = rep(c(4096, 2^21), each = 3), backend = rep(backends, 2),
                       seconds = rep(c(4096, 2^21), each = 3) / speed / 1e9, gb_per_s = speed,
                       gb_per_s_low = speed * 0.9, gb_per_s_high = speed * 1.1,
                       vs_base_r = speed / rep(speed[c(3, 6)], each = 3),
                       timed_bytes = c(rep(4096, 3), 2^21, 2^21, 2^20),
                       unsteady = FALSE)
  structure(result, class = c("vantrel_benchmark", "data.frame"), times = 3, round_seconds = 0.005)
}

test_that("a row subset keeps its methods, one that loses a column or every row is a data frame", {
  result <- fixture_benchmark()
  rows <- result[result$backend != "base R", ]
  expect_s3_class(rows, "vantrel_benchmark")
  expect_identical(attributes(rows)[c("times", "round_seconds")], list(times = 3, round_seconds = 0.005))
  out <- capture.output(print(rows))
  expect_length(out, nrow(rows) + 2)
  expect_match(out[3], "^ +4 KiB  scalar ")
  expect_match(out[5], "^ +2 MiB  scalar ")
  # Reordered rows: each run of one size is labelled.
  reordered <- capture.output(print(result[c(2, 5, 1), ]))
  expect_identical(substr(reordered[3:5], 1, 17),
                   c("    4 KiB  avx512", "    2 MiB  avx512", "    4 KiB  scalar"))
  for (subset in list(result[, c("backend", "gb_per_s")], result[result$bytes > 2^30, ],
                      result[-1])) {
    expect_identical(class(subset), "data.frame")
    expect_null(attr(subset, "times"))
    expect_identical(capture.output(print(subset)), capture.output(print(as.data.frame(subset))))
  }
  expect_identical(result[, "backend"], result$backend)
})

test_that("a row is unsteady when its rounds' quartiles span more than a fifth of the median", {
  # GB/s of each round; 1e9 bytes make a round's speed the inverse of its seconds.
  cases <- list(
    list(c(10, 10, 10), FALSE),
    list(c(9.5, 10, 10.5), FALSE),
    list(c(5, 10, 15), TRUE),
    list(c(rep(10, 8), 1), FALSE),    # one slow round of nine moves no quartile
    list(c(rep(10, 6), 1, 1, 1), TRUE),
    list(c(20, 25, 52, 55, 60), TRUE), # two slow rounds of five
    list(10, FALSE)
  )
  for (case in cases) {
    row <- Vantrel:::benchmark_row("avx512", 1e9, 1 / case[[1]], 1e9)
    expect_identical(row$unsteady, case[[2]], label = toString(case[[1]]))
  }
})

test_that("unsteady rows are marked in print and ringed in the plot", {
  result <- fixture_benchmark()
  result$unsteady <- c(FALSE, TRUE, FALSE, FALSE, FALSE, TRUE)
  out <- capture.output(print(result))
  rows <- out[2 + seq_len(nrow(result))]
  expect_identical(endsWith(rows, " !"), result$unsteady)
  expect_identical(out[length(out)], "! the rounds disagree: quartiles more than 20% of the median apart")
  steady <- capture.output(print(result[!result$unsteady, ]))
  expect_false(any(grepl("!", steady, fixed = TRUE)))
  # The rings: open circles at the unsteady points, drawn by the plot itself.
  rings <- function(x) {
    grDevices::pdf(NULL)
    on.exit(grDevices::dev.off())
    grDevices::dev.control("enable")
    plot(x)
    calls <- Filter(function(e) identical(e[[2]][[1]]$name, "C_plotXY"), grDevices::recordPlot()[[1]])
    drawn <- lapply(calls, function(e) e[[2]][-1])
    drawn <- Filter(function(a) identical(a[[3]], 1) && identical(a[[7]], 2.2), drawn)
    do.call(rbind, lapply(drawn, function(a) data.frame(x = a[[1]]$x, y = a[[1]]$y)))
  }
  ringed <- rings(result)
  marked <- result[result$unsteady, ]
  expect_true(all(paste(marked$bytes, marked$gb_per_s) %in% paste(ringed$x, ringed$y)))
  expect_identical(NROW(rings(result[!result$unsteady, ])), 0L)
})

test_that("base R is drawn dashed black by name, wherever its rows are", {
  cases <- list(
    list(c("scalar", "avx512", "base R"), c(2L, 3L, 1L), c(1L, 1L, 2L)),
    list(c("base R", "scalar", "avx512"), c(2L, 3L, 1L), c(1L, 1L, 2L)),
    list(c("scalar", "avx512"), c(2L, 3L), c(1L, 1L))
  )
  for (case in cases) {
    style <- Vantrel:::line_styles(case[[1]])
    expect_identical(style$backend, c(setdiff(case[[1]], "base R"), intersect("base R", case[[1]])))
    expect_identical(style$col, case[[2]], label = toString(case[[1]]))
    expect_identical(style$lty, case[[3]], label = toString(case[[1]]))
  }
})

test_that("plot uses log axes by default and honours log", {
  result <- fixture_benchmark()
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  slowest <- min(result$gb_per_s_low)
  fastest <- max(result$gb_per_s_high)
  expect_no_warning(plot(result))
  expect_true(par("ylog"))
  expect_true(10^par("usr")[3] < slowest && 10^par("usr")[4] > fastest)
  expect_no_warning(plot(result, log = "xy"))
  expect_true(10^par("usr")[3] > slowest / 10)
  expect_no_warning(plot(result, log = "x"))
  expect_false(par("ylog"))
  expect_true(par("usr")[3] <= 0 && par("usr")[4] > fastest)
  expect_no_warning(plot(result[result$backend != "base R", ], ylim = c(1, 200)))
  expect_true(10^par("usr")[3] <= 1)
})
