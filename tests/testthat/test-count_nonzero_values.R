# The values that matter for each type: both zeros, R's NA and other NaNs,
# infinities, subnormals, the integer extremes beside NA, TRUE and FALSE.
value_table <- list(
  logical = c(TRUE, FALSE, NA),
  integer = c(0L, 1L, -1L, NA, .Machine$integer.max, -.Machine$integer.max),
  double = c(0, -0, NA, NaN, -NaN, Inf, -Inf, 5e-324, -5e-324, .Machine$double.xmin, 1.5)
)

# The answer count_nonzero() must give, from base R.
expected_count <- function(x, na.rm) as.double(sum(x != 0, na.rm = na.rm))

test_that("typed counts equal sum(x != 0) with and without na.rm, under every backend", {
  local_auto_backend()
  # Lengths around the 16- to 64-byte blocks and the 256- and 512-byte steps.
  lengths <- c(0:40, 63:65, 127:129, 255:257, 1000, 4099)
  for (type in names(value_table)) {
    pool <- withr::with_seed(4, sample(value_table[[type]], max(lengths) + 16, replace = TRUE))
    # Zeros with a few others: whole blocks of zeros next to counted ones.
    sparse <- replace(pool, seq_along(pool) %% 37 != 5, as(0, typeof(pool)))
    cases <- sweep_cases(lengths, c(1L, 2L, 7L))
    for (values in list(pool, sparse)) {
      slices <- case_slices(values, cases)
      expected <- list(
        all = vapply(slices, expected_count, double(1), na.rm = FALSE),
        na.rm = vapply(slices, expected_count, double(1), na.rm = TRUE)
      )
      expected$range <- expected$na.rm
      for (backend in backends_to_sweep()) {
        simd_set_backend(backend)
        counted <- list(
          all = vapply(slices, count_nonzero, double(1)),
          na.rm = vapply(slices, count_nonzero, double(1), na.rm = TRUE),
          # The same values as a range of the whole vector, without copying.
          range = setNames(mapply(function(n, start) count_nonzero(values, start, start + n - 1, na.rm = TRUE),
                                  cases$n, cases$start), cases$name)
        )
        expect_identical(lapply(counted, as.list), lapply(expected, as.list), label = paste(backend, type))
      }
    }
  }
})

test_that("every table value alone counts as base R says, matrices and arrays too", {
  for (type in names(value_table)) {
    for (v in value_table[[type]]) {
      x <- rep(v, 100)
      for (shaped in list(x, matrix(x, 10), array(x, c(5, 5, 4)))) {
        expect_identical(count_nonzero(shaped), expected_count(x, FALSE), label = paste(type, v))
        expect_identical(count_nonzero(shaped, na.rm = TRUE), expected_count(x, TRUE), label = paste(type, v))
      }
    }
  }
})

test_that("typed block counts are NA for a block with an NA unless na.rm", {
  local_auto_backend()
  x <- withr::with_seed(5, sample(value_table$double, 1000, replace = TRUE))
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (size in c(1, 7, 8, 64, 333, 2000)) {
      for (na.rm in c(FALSE, TRUE)) {
        starts <- seq(1, length(x), by = size)
        expected <- vapply(starts, function(s) {
          block <- x[s:min(s + size - 1, length(x))]
          as.integer(sum(block != 0, na.rm = na.rm))
        }, integer(1))
        label <- sprintf("%s, size %d, na.rm %s", backend, size, na.rm)
        expect_identical(count_nonzero_blocks(x, size, na.rm = na.rm), expected, label = label)
      }
    }
  }
  expect_identical(count_nonzero_blocks(c(TRUE, NA, FALSE, TRUE, TRUE), 2, 2), c(NA, 2L))
  expect_identical(count_nonzero_blocks(integer(0), 3), integer(0))
})

test_that("large typed counts are the same on one thread and on several", {
  x <- rep(c(0, 1.5, -0, NaN, 3), length.out = 5 * 2^20 + 3) # 40 MiB
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  one <- list(count_nonzero(x, na.rm = TRUE), count_nonzero(x, 3, length(x) - 1, na.rm = TRUE),
              count_nonzero_blocks(x, 4099, na.rm = TRUE), count_nonzero(x))
  simd_set_threads(4)
  expect_identical(list(count_nonzero(x, na.rm = TRUE), count_nonzero(x, 3, length(x) - 1, na.rm = TRUE),
                        count_nonzero_blocks(x, 4099, na.rm = TRUE), count_nonzero(x)), one)
  expect_identical(one[[1]], expected_count(x, TRUE))
  expect_identical(one[[4]], NA_real_)
})

test_that("na.rm must be TRUE or FALSE", {
  refusals <- list(
    list(quote(count_nonzero(1, na.rm = NA)), "^na.rm must be TRUE or FALSE, not NA$"),
    list(quote(count_nonzero(raw(1), na.rm = 1)), "^na.rm must be TRUE or FALSE, not a double vector$"),
    list(quote(count_nonzero_blocks(1, 1, na.rm = c(TRUE, FALSE))),
         "^na.rm must be TRUE or FALSE, not a logical vector of length 2$"),
    list(quote(count_nonzero_rows(matrix(1), na.rm = "yes")), "^na.rm must be TRUE or FALSE, not a character vector$"),
    list(quote(count_nonzero_cols(matrix(1), na.rm = NULL)), "^na.rm must be TRUE or FALSE, not NULL$")
  )
  for (r in refusals) expect_error(eval(r[[1]]), r[[2]], label = deparse(r[[1]]))
})

test_that("compact sequences are counted region by region, never expanded", {
  x <- 0:(2^25)
  expect_identical(count_nonzero(x), 2^25)
  expect_identical(count_nonzero(x, 2^25 - 8), 10) # values 2^25 - 9 to 2^25
  expect_identical(count_nonzero_blocks(-2:2^21, 2^20)[1], as.integer(2^20 - 1))
  expect_match(paste(capture.output(.Internal(inspect(x))), collapse = "\n"), "compact")
  y <- seq_len(10)
  expect_identical(count_nonzero_rows(`dim<-`(y, c(5, 2))), rep(2L, 5))
})

# Whether x, or the vector a wrapper holds for it, is still a compact sequence.
is_compact <- function(x) any(grepl("(compact)", capture.output(.Internal(inspect(x))), fixed = TRUE))

# Whether this R keeps a compact sequence with dimensions compact once it is
# read. R 4.6 gives one a wrapper, and reading the wrapper, as sum() or
# rowSums() do, expands what it wraps: there no count can keep a compact
# matrix compact.
dimmed_compact_stays_compact <- function() {
  x <- 0:9
  dim(x) <- c(2L, 5L)
  sum(x)
  is_compact(x)
}

test_that("row and column counts of compact sequences cross regions as those of their values do", {
  # A region is 2048 values: rows cross one inside a column, columns of 2500
  # values span two.
  # Each sequence is made twice: base R's counts expand the one they read.
  cases <- list(list("integer rows", quote(-2500:499), c(3L, 1000L)),
                list("integer columns", quote(-3500:1499), c(2500L, 2L)),
                list("double rows", quote((2^31 - 1500):(2^31 + 1499)), c(3L, 1000L)),
                list("double columns", quote((2^31 - 3500):(2^31 + 1499)), c(2500L, 2L)))
  for (case in cases) {
    x <- eval(case[[2]])
    dim(x) <- case[[3]]
    values <- array(eval(case[[2]]), case[[3]])
    expect_identical(count_nonzero_rows(x), as.integer(rowSums(values != 0)), label = case[[1]])
    expect_identical(count_nonzero_cols(x), as.integer(colSums(values != 0)), label = case[[1]])
    expect_identical(count_nonzero_blocks(x, 7), as.integer(tapply(values != 0, (seq_along(values) - 1) %/% 7, sum)),
                     label = case[[1]])
    if (dimmed_compact_stays_compact()) expect_true(is_compact(x), label = case[[1]])
  }
})

test_that("a time limit stops a long count of a compact sequence, whatever the count", {
  withr::defer(setTimeLimit())
  counts <- list(count_nonzero = function() count_nonzero(1:1e10),
                 count_nonzero_blocks = function() count_nonzero_blocks(1:4e9, 2^20))
  # Where reading a compact matrix expands it, its 20 GB would be made.
  keeps_matrices <- dimmed_compact_stays_compact()
  if (keeps_matrices) {
    square <- 0:(5e4^2 - 1) # 2.5e9 doubles, seconds to count
    dim(square) <- c(50000L, 50000L)
    counts <- c(counts, list(count_nonzero_rows = function() count_nonzero_rows(square),
                             count_nonzero_cols = function() count_nonzero_cols(square)))
  }
  for (name in names(counts)) {
    # The limit ends with the count: one that runs to its end raises nothing.
    expect_error({
      setTimeLimit(elapsed = 0.3, transient = TRUE)
      counts[[name]]()
      setTimeLimit()
    }, "time limit", label = name)
    setTimeLimit()
  }
  if (keeps_matrices) expect_true(is_compact(square))
  expect_identical(count_nonzero(1:1e7), 1e7) # nothing was left half-done
})

test_that("the longest compact integer sequence is counted without expanding it", {
  skip_on_cran()
  skip_if(Sys.getenv("VANTREL_SKIP_LONG_VECTORS") == "true", "long vectors skipped")
  x <- 0:(2^31 - 2)
  expect_identical(count_nonzero(x), 2^31 - 2)
  expect_identical(count_nonzero(x, 2^31 - 10), 10) # values 2^31 - 11 to 2^31 - 2
  expect_match(paste(capture.output(.Internal(inspect(x))), collapse = "\n"), "compact")
})

test_that("doubles past 2^31 values are counted exactly", {
  skip_on_cran()
  skip_if(Sys.getenv("VANTREL_SKIP_LONG_VECTORS") == "true", "long vectors skipped")
  n <- 2^31 + 5
  x <- 0:n # a compact double sequence of n + 1 values
  expect_identical(typeof(x), "double")
  expect_identical(count_nonzero(x), n)
  expect_identical(count_nonzero(x, 2^31 + 1), 6) # 2^31 to n
  expect_identical(sum(as.double(count_nonzero_blocks(x, 2^30))), n)
})
