test_that("a backend forced in a function lasts until the function exits", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  simd_set_backend(outer)
  inside <- function() {
    previous <- withVisible(local_simd_backend(inner))
    list(previous, simd_backend(), simd_info()$requested_backend)
  }
  expect_identical(inside(), list(list(value = outer, visible = FALSE), inner, inner))
  expect_identical(c(simd_info()$requested_backend, simd_backend()), c(outer, outer))
})

test_that("a function at the top of the call stack restores the request when it returns", {
  skip_on_cran()
  # Under testthat every test runs inside other frames; a fresh R process
  # calls the function from top level, where it is the only frame.
  # The fresh process may see another processor than this one (valgrind
  # hides AVX-512 from this one only), so it judges its own automatic choice.
  inner <- another_backend(best_backend())
  code <- paste0("f <- function() { Vantrel::local_simd_backend(", deparse1(inner), "); ",
                 "c(sys.nframe(), Vantrel::simd_backend()) }; inside <- f(); ",
                 "i <- Vantrel::simd_info(); ",
                 "cat(inside, i$requested_backend, i$selected_backend == Vantrel::simd_set_backend('auto'))")
  expect_identical(run_in_fresh_r(code), paste("1", inner, "auto", TRUE))
})

test_that("the request is restored when the function fails", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  simd_set_backend(outer)
  failing <- function() {
    local_simd_backend(inner)
    stop("boom")
  }
  expect_error(failing(), "^boom$")
  expect_identical(simd_backend(), outer)
})

test_that("restoring auto runs the automatic choice again", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  best <- simd_set_backend("auto")
  (function() local_simd_backend(inner))()
  expect_identical(c(simd_info()$requested_backend, simd_backend()), c("auto", best))
})

test_that("two requests in one frame are undone last first", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  simd_set_backend(outer)
  twice <- function() {
    local_simd_backend(inner)
    local_simd_backend("auto")
    simd_info()$requested_backend
  }
  expect_identical(twice(), "auto")
  expect_identical(simd_info()$requested_backend, outer)
})

test_that(".local_envir chooses the frame whose exit restores", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  simd_set_backend(outer)
  force_for_caller <- function(envir = parent.frame()) local_simd_backend(inner, .local_envir = envir)
  caller <- function() {
    force_for_caller()
    simd_backend()
  }
  expect_identical(caller(), inner)
  expect_identical(simd_backend(), outer)
})

test_that("a refused name changes nothing and schedules no restore", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  simd_set_backend(outer)
  refused_then_set <- function() {
    expect_error(local_simd_backend("bogus"), "^unknown SIMD backend 'bogus'\n")
    simd_set_backend(inner)
  }
  refused_then_set()
  expect_identical(simd_backend(), inner)
})

test_that(".local_envir that no exit would restore is refused before anything is forced", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  simd_set_backend(outer)
  returned <- (function() environment())()
  rule <- ".local_envir must be the frame of a running function or the global environment, not "
  cases <- list(
    list(1, "a double vector"),
    list(NULL, "NULL"),
    list(list(), "a list"),
    list(new.env(), "an environment outside the call stack"),
    list(emptyenv(), "an environment outside the call stack"),
    list(returned, "an environment outside the call stack")
  )
  refuse_in_function <- function(envir) {
    tryCatch(local_simd_backend(inner, .local_envir = envir), error = identity)
  }
  for (case in cases) {
    label <- case[[2]]
    err <- refuse_in_function(case[[1]])
    expect_identical(conditionMessage(err), paste0(rule, case[[2]]), label = label)
    expect_identical(conditionCall(err), quote(local_simd_backend(inner, .local_envir = envir)),
                     label = label)
    expect_identical(c(simd_info()$requested_backend, simd_backend()), c(outer, outer),
                     label = label)
  }
})

test_that("any running frame and the global environment are taken", {
  local_auto_backend()
  outer <- forced_backend()
  inner <- another_backend(outer)
  simd_set_backend(outer)
  # eval()'s frame is running, as in code run by source() or knitr.
  in_eval <- eval(quote({
    local_simd_backend(inner)
    simd_backend()
  }), new.env())
  expect_identical(c(in_eval, simd_backend()), c(inner, outer))
  # The global environment never exits: the backend stays forced.
  (function() local_simd_backend(inner, .local_envir = globalenv()))()
  expect_identical(simd_info()$requested_backend, inner)
})

test_that("with_simd_backend forces a backend and restores the request", {
  local_auto_backend()
  forced <- forced_backend()
  inner <- another_backend(forced)
  simd_set_backend(forced)
  expect_identical(with_simd_backend(inner, simd_backend()), inner)
  expect_identical(simd_backend(), forced)
  expect_error(with_simd_backend(inner, stop("boom")), "^boom$")
  expect_identical(simd_info()$requested_backend, forced)
  simd_set_backend("auto")
  best <- simd_backend()
  with_simd_backend(another_backend(best), NULL)
  expect_identical(simd_info()$requested_backend, "auto")
  expect_identical(simd_backend(), best)
})

test_that("with_simd_backend leaves the state alone when the name is refused", {
  local_auto_backend()
  forced <- forced_backend()
  simd_set_backend(forced)
  expect_error(with_simd_backend("AVX2", stop("never run")), "^unknown SIMD backend 'AVX2'\n")
  expect_identical(simd_backend(), forced)
})
