# Loads the package in a new R process with option vantrel.backend set to
# `value` and returns what that process saw: the warnings of the load, the
# request, the selection and the backends it runs.
load_with_backend_option <- function(value) {
  code <- paste0(
    "options(vantrel.backend = ", deparse1(value), "); warnings <- character(); ",
    "withCallingHandlers(library(Vantrel), warning = function(w) {",
    " warnings <<- c(warnings, conditionMessage(w)); invokeRestart('muffleWarning') }); ",
    "i <- simd_info(); cat(deparse1(list(warnings = warnings, requested = i$requested_backend, ",
    "selected = i$selected_backend, available = i$available_backends)))")
  eval(parse(text = run_in_fresh_r(code)))
}

test_that("option vantrel.backend forces its backend at load", {
  skip_on_cran()
  seen <- load_with_backend_option("scalar")
  expect_identical(seen[c("warnings", "requested", "selected")],
                   list(warnings = character(), requested = "scalar", selected = "scalar"))
})

test_that("a refused option gives one warning and leaves the automatic choice", {
  skip_on_cran()
  stays <- 'option vantrel.backend ignored, the request stays "auto": '
  cases <- list(
    list(" Scalar", "unknown SIMD backend ' Scalar'\nValid names here: %s. Did you mean \"scalar\"?"),
    list(2, "backend must be a non-missing character scalar")
  )
  for (case in cases) {
    seen <- load_with_backend_option(case[[1]])
    valid <- paste0('"', c("auto", seen$available), '"', collapse = ", ")
    expect_identical(seen$warnings, paste0(stays, sub("%s", valid, case[[2]], fixed = TRUE)),
                     label = deparse1(case[[1]]))
    expect_identical(c(seen$requested, seen$selected), c("auto", best_of(seen$available)))
  }
})

test_that("option vantrel.backend is honoured when the package loads through ::", {
  skip_on_cran()
  forced <- forced_backend()
  code <- paste0("options(vantrel.backend = ", deparse1(forced), "); ",
                 "i <- Vantrel::simd_info(); cat(i$requested_backend, i$selected_backend)")
  expect_identical(run_in_fresh_r(code), paste(forced, forced))
})
