# The error a call raises, for its message and its call.
error_of <- function(expr) tryCatch(expr, error = identity)

valid_names_line <- function() {
  paste0("Valid names here: ", paste0('"', c("auto", available_backends()), '"', collapse = ", "), ".")
}

test_that("errors name the user's call, not an internal one", {
  local_auto_backend()
  force_in_function <- function() local_simd_backend("bogus")
  cases <- list(
    list(quote(with_simd_backend("bogus", 1)), quote(with_simd_backend("bogus", 1))),
    list(quote(simd_set_backend("bogus")), quote(simd_set_backend("bogus"))),
    list(quote(simd_set_backend(2)), quote(simd_set_backend(2))),
    list(quote(force_in_function()), quote(local_simd_backend("bogus"))),
    list(quote(simd_benchmark(-1)), quote(simd_benchmark(-1))),
    list(quote(simd_benchmark(times = 1e300)), quote(simd_benchmark(times = 1e300))),
    list(quote(local_simd_backend("scalar", .local_envir = 1)),
         quote(local_simd_backend("scalar", .local_envir = 1))),
    list(quote(count_nonzero("a")), quote(count_nonzero("a"))),
    list(quote(count_nonzero(1, na.rm = NA)), quote(count_nonzero(1, na.rm = NA))),
    list(quote(count_nonzero_rows(1:3)), quote(count_nonzero_rows(1:3)))
  )
  for (case in cases) {
    expect_identical(conditionCall(error_of(eval(case[[1]]))), case[[2]],
                     label = deparse1(case[[1]]))
  }
})

test_that("an unknown name adds the valid names and the name meant", {
  local_auto_backend()
  # A name is suggested only where this processor runs it.
  meant <- function(name) {
    if (name %in% c("auto", available_backends())) paste0(' Did you mean "', name, '"?') else ""
  }
  cases <- list(
    list("bogus", ""),
    list("sse4.1", meant("sse41")),
    list("avx-512", meant("avx512")),
    list("AVX_2", meant("avx2")),
    list("sse_4", ""),
    list("Scalar", meant("scalar")),
    list(" scalar\t", meant("scalar")),
    list("S C A L A R", meant("scalar")),
    list("AUTO", meant("auto")),
    list("\u00e9scalar", "")
  )
  # Byte for byte: in a locale that is not UTF-8 the quoted name comes back
  # with the same bytes but without the UTF-8 mark.
  for (case in cases) {
    expected <- paste0("unknown SIMD backend '", case[[1]], "'\n", valid_names_line(), case[[2]])
    actual <- conditionMessage(error_of(simd_set_backend(case[[1]])))
    expect_identical(charToRaw(actual), charToRaw(expected), label = encodeString(case[[1]]))
  }
})

test_that("other refusals keep the routine's message alone", {
  local_auto_backend()
  cases <- list(
    list("", "backend must be a non-empty string"),
    list(NA_character_, "backend must be a non-missing character scalar"),
    list(c("sse2", "avx2"), "backend must be a non-missing character scalar")
  )
  for (name in setdiff(catalogue, simd_info()$compiled_backends)) {
    cases <- c(cases, list(list(name, sprintf("SIMD backend '%s' was not compiled into this build", name))))
  }
  for (case in cases) {
    expect_identical(conditionMessage(error_of(simd_set_backend(case[[1]]))), case[[2]],
                     label = deparse1(case[[1]]))
  }
})

test_that("names beyond ASCII are explained without raising a new error", {
  local_auto_backend()
  for (name in c(iconv("caf\u00e9", "UTF-8", "latin1"), rawToChar(as.raw(c(0x61, 0xff, 0x62))))) {
    lines <- strsplit(conditionMessage(error_of(simd_set_backend(name))), "\n", useBytes = TRUE)[[1]]
    expect_identical(lines[2], valid_names_line())
  }
})

test_that("describe_value names what a value is, for the hint under a refusal", {
  cases <- list(
    list(1:3, "an integer vector"),
    list(c(0, 1), "a double vector"),
    list(TRUE, "a logical vector"),
    list("00", "a character vector"),
    list(raw(0), "an empty raw vector"),
    list(integer(0), "an empty integer vector"),
    list(matrix(1:4, 2), "an integer matrix"),
    list(array(0, c(1, 1, 1)), "a double array"),
    list(list(as.raw(1)), "a list"),
    list(NULL, "NULL"),
    list(data.frame(x = 1), "a data frame"),
    list(factor("a"), "a factor"),
    list(Sys.Date(), 'an object of class "Date"'),
    list(sum, "a function"),
    list(function(x) x, "a function"),
    list(globalenv(), "an environment"),
    list(quote(x), "a symbol"),
    list(quote(f(x)), "a call")
  )
  for (case in cases) {
    expect_identical(Vantrel:::describe_value(case[[1]]), case[[2]], label = case[[2]])
  }
})
