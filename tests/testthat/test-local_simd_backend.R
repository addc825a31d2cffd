test_that("a backend forced in a function lasts until the function exits", {
  local_auto_backend()
  simd_set_backend("sse2")
  inside <- function() {
    previous <- withVisible(local_simd_backend("scalar"))
    list(previous, simd_backend(), simd_info()$requested_backend)
  }
  expect_identical(inside(), list(list(value = "sse2", visible = FALSE), "scalar", "scalar"))
  expect_identical(c(simd_info()$requested_backend, simd_backend()), c("sse2", "sse2"))
})

test_that("the request is restored when the function fails", {
  local_auto_backend()
  simd_set_backend("sse2")
  failing <- function() {
    local_simd_backend("scalar")
    stop("boom")
  }
  expect_error(failing(), "^boom$")
  expect_identical(simd_backend(), "sse2")
})

test_that("restoring auto runs the automatic choice again", {
  local_auto_backend()
  best <- simd_set_backend("auto")
  (function() local_simd_backend("scalar"))()
  expect_identical(c(simd_info()$requested_backend, simd_backend()), c("auto", best))
})

test_that("two requests in one frame are undone last first", {
  local_auto_backend()
  simd_set_backend("sse2")
  twice <- function() {
    local_simd_backend("scalar")
    local_simd_backend("auto")
    simd_info()$requested_backend
  }
  expect_identical(twice(), "auto")
  expect_identical(simd_info()$requested_backend, "sse2")
})

test_that(".local_envir chooses the frame whose exit restores", {
  local_auto_backend()
  simd_set_backend("sse2")
  force_for_caller <- function(envir = parent.frame()) local_simd_backend("scalar", .local_envir = envir)
  caller <- function() {
    force_for_caller()
    simd_backend()
  }
  expect_identical(caller(), "scalar")
  expect_identical(simd_backend(), "sse2")
})

test_that("a refused name changes nothing and schedules no restore", {
  local_auto_backend()
  simd_set_backend("sse2")
  refused_then_set <- function() {
    expect_error(local_simd_backend("bogus"), "^unknown SIMD backend 'bogus'\n")
    simd_set_backend("scalar")
  }
  refused_then_set()
  expect_identical(simd_backend(), "scalar")
})
