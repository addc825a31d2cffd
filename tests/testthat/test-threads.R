test_that("the thread count is set, returned and restored", {
  default <- simd_threads()
  expect_type(default, "integer")
  expect_gte(default, 1L)
  withr::defer(simd_set_threads("auto"))
  expect_invisible(simd_set_threads(3))
  expect_identical(simd_threads(), 3L)
  expect_identical(simd_set_threads(1L), 3L)
  expect_identical(simd_set_threads("auto"), 1L)
  expect_identical(simd_threads(), default)
})

test_that("a bad thread count is refused with its value and changes nothing", {
  withr::defer(simd_set_threads("auto"))
  simd_set_threads(2)
  refusals <- list(
    list(0, "^n must be at least 1, not 0$"),
    list(-3L, "^n must be at least 1, not -3$"),
    list(257, "^n must be at most 256, not 257$"),
    list(1.5, "^n must be a whole number, not 1.5$"),
    list(NA, "^n must be a whole number, not NA$"),
    list(c(1, 2), "^n must be a single whole number, not a vector of length 2$"),
    list(NULL, "^n must be a whole number, not NULL$"),
    list("four", '^n must be a whole number or "auto", not "four"$'),
    list(NA_character_, '^n must be a whole number or "auto", not NA$'),
    list(c("auto", "auto"), '^n must be a whole number or "auto", not a character vector of length 2$')
  )
  for (r in refusals) {
    expect_error(simd_set_threads(r[[1]]), r[[2]], label = deparse1(r[[1]]))
    expect_identical(simd_threads(), 2L)
  }
})

# The default thread count of a new R process with these environment
# variables set (NA: unset).
default_threads_with <- function(...) {
  withr::with_envvar(c(...), as.integer(run_in_fresh_r("cat(Vantrel::simd_threads())")))
}

test_that("the default honours CRAN's core limit and OMP_THREAD_LIMIT", {
  skip_on_cran()
  free <- default_threads_with(`_R_CHECK_LIMIT_CORES_` = NA, OMP_THREAD_LIMIT = NA)
  expect_gte(free, 1L)
  expect_lte(free, max(1L, parallel::detectCores()))
  expect_identical(default_threads_with(`_R_CHECK_LIMIT_CORES_` = "TRUE", OMP_THREAD_LIMIT = NA),
                   min(free, 2L))
  expect_identical(default_threads_with(`_R_CHECK_LIMIT_CORES_` = "false", OMP_THREAD_LIMIT = NA), free)
  expect_identical(default_threads_with(`_R_CHECK_LIMIT_CORES_` = NA, OMP_THREAD_LIMIT = "1"), 1L)
  expect_identical(default_threads_with(`_R_CHECK_LIMIT_CORES_` = NA, OMP_THREAD_LIMIT = "junk"), free)
})

test_that("the default follows the process's affinity mask on Linux", {
  skip_on_cran()
  skip_if_not(Sys.info()[["sysname"]] == "Linux" && nzchar(Sys.which("taskset")), "needs taskset")
  rscript <- file.path(R.home("bin"), "Rscript")
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  out <- withr::with_envvar(c(R_LIBS = libs, `_R_CHECK_LIMIT_CORES_` = NA, OMP_THREAD_LIMIT = NA),
    system2("taskset", c("-c", "0", rscript, "--vanilla", "-e", shQuote("cat(Vantrel::simd_threads())")),
            stdout = TRUE))
  expect_identical(out[length(out)], "1")
})

test_that("option vantrel.threads sets the count at load; a bad one warns and keeps the default", {
  skip_on_cran()
  seen <- function(value) {
    code <- paste0("options(vantrel.threads = ", deparse1(value), "); ",
                   "w <- ''; withCallingHandlers(library(Vantrel), warning = function(x) {",
                   " w <<- conditionMessage(x); invokeRestart('muffleWarning') }); ",
                   "cat(simd_threads(), w, sep = '|')")
    strsplit(run_in_fresh_r(code), "|", fixed = TRUE)[[1]]
  }
  expect_identical(seen(1L)[1], "1")
  default <- seen(NULL)[1]
  # The refusal names the option, not simd_set_threads()'s argument.
  stays <- 'option vantrel.threads ignored, the thread count stays "auto": vantrel.threads must be '
  refused <- list(
    list("many", 'a whole number or "auto", not "many"'),
    list(factor("7"), "a whole number, not a factor"),
    list(0, "at least 1, not 0")
  )
  for (case in refused) {
    expect_identical(seen(case[[1]]), c(default, paste0(stays, case[[2]])),
                     label = deparse1(case[[1]]))
  }
})

test_that("a forked child counts on one thread unless it sets the count itself", {
  skip_on_os("windows")
  withr::defer(simd_set_threads("auto"))
  simd_set_threads(2)
  in_child <- function(expr) parallel::mccollect(parallel::mcparallel(expr))[[1]]
  expect_identical(in_child(simd_threads()), 1L)
  expect_identical(in_child({ simd_set_threads(2); simd_threads() }), 2L)
  expect_identical(parallel::mclapply(1:2, function(i) simd_threads(), mc.cores = 2), list(1L, 1L))
  expect_identical(simd_threads(), 2L)
})
