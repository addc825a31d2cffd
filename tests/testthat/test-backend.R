test_that("each available backend can be forced and is then reported", {
  local_auto_backend()
  for (backend in available_backends()) {
    expect_identical(withVisible(simd_set_backend(backend)),
                     list(value = backend, visible = FALSE))
    expect_identical(simd_backend(), backend)
    info <- simd_info()
    expect_identical(info$requested_backend, backend)
    expect_identical(info$selected_backend, backend)
  }
})

test_that("auto returns the best available backend, not the word auto", {
  local_auto_backend()
  simd_set_backend("scalar")
  best <- best_backend()
  expect_identical(simd_set_backend("auto"), best)
  expect_identical(simd_info()$requested_backend, "auto")
  expect_identical(simd_backend(), best)
})

test_that("bad backend arguments are refused and change nothing", {
  local_auto_backend()
  scalar_msg <- "^backend must be a non-missing character scalar$"
  cases <- list(
    list(character(0), scalar_msg),
    list(c("sse2", "avx2"), scalar_msg),
    list(NA_character_, scalar_msg),
    list(2, scalar_msg),
    list("", "^backend must be a non-empty string$"),
    list("AVX2", "^unknown SIMD backend 'AVX2'\n"),
    list("Auto", "^unknown SIMD backend 'Auto'\n"),
    list("sse4.1", "^unknown SIMD backend 'sse4\\.1'\n")
  )
  info <- simd_info()
  for (backend in setdiff(catalogue, info$compiled_backends)) {
    cases[[length(cases) + 1]] <- list(
      backend, sprintf("^SIMD backend '%s' was not compiled into this build$", backend))
  }
  for (backend in setdiff(info$compiled_backends, info$available_backends)) {
    cases[[length(cases) + 1]] <- list(
      backend, sprintf("^SIMD backend '%s' is not supported on this CPU/runtime$", backend))
  }
  forced <- forced_backend()
  simd_set_backend(forced)
  for (case in cases) {
    expect_error(simd_set_backend(case[[1]]), case[[2]], label = deparse(case[[1]]))
    info <- simd_info()
    expect_identical(c(info$requested_backend, info$selected_backend), c(forced, forced))
  }
})

test_that("refusals quote hostile names as given", {
  # R cuts messages at getOption("warning.length") bytes, NUL included.
  limit <- getOption("warning.length") - 1L
  # The first line is the routine's; the package adds the valid names below it.
  first_line <- function(e) strsplit(conditionMessage(e), "\n", useBytes = TRUE)[[1]][1]
  for (long in c(strrep("x", 40), strrep("x", 5000), strrep("y", 20000))) {
    err <- tryCatch(simd_set_backend(long), error = first_line)
    expect_identical(err, substr(paste0("unknown SIMD backend '", long, "'"), 1L, limit))
  }
  expect_error(simd_set_backend("100%s%d%n"), "^unknown SIMD backend '100%s%d%n'\n")
  latin1 <- iconv("caf\u00e9", "UTF-8", "latin1")
  err <- tryCatch(simd_set_backend(latin1), error = first_line)
  expect_identical(charToRaw(err),
                   c(charToRaw("unknown SIMD backend 'caf"), as.raw(0xe9), charToRaw("'")))
  invalid <- rawToChar(as.raw(c(0x61, 0xff, 0xfe, 0x62)))
  err <- tryCatch(simd_set_backend(invalid), error = first_line)
  expect_identical(charToRaw(err), charToRaw(paste0("unknown SIMD backend '", invalid, "'")))
})

test_that("a fresh process selects automatically on first use", {
  skip_on_cran()
  # The new process judges by its own probes: under valgrind this process
  # sees a different processor than its children do.
  best <- paste0("intersect(", paste(deparse(preference), collapse = ""),
                 ", i$available_backends)[1]")
  first_backend <- run_in_fresh_r(paste0(
    "library(Vantrel); b <- simd_backend(); i <- simd_info(); cat(b, ", best, ")"))
  fields <- strsplit(first_backend, " ")[[1]]
  expect_identical(fields, c(fields[2], fields[2]))
  expect_true(fields[1] %in% c("scalar", build_vector_backends()))
  first_report <- run_in_fresh_r(paste0(
    "library(Vantrel); i <- simd_info(); cat(i$requested_backend, i$selected_backend, ", best, ")"))
  fields <- strsplit(first_report, " ")[[1]]
  expect_identical(fields, c("auto", fields[3], fields[3]))
})

test_that("the routines are reachable by their registered names", {
  expect_identical(.Call("RC_simd_backend", PACKAGE = "Vantrel"), simd_backend())
  expect_identical(.Call("RC_count_nonzero", as.raw(c(0, 2)), PACKAGE = "Vantrel"), 1)
  expect_length(.Call("RC_simd_info", PACKAGE = "Vantrel"), 16)
})
