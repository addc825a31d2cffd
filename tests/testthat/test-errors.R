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

test_that("a long class is cut before a character, never inside one", {
  # 1 + 2 * 14 bytes fit in the 30 shown; the fifteenth e-acute would not
  x <- structure(1, class = paste0("a", strrep("\u00e9", 20)))
  described <- Vantrel:::describe_value(x)
  expect_true(validUTF8(described))
  expect_identical(charToRaw(described),
                   charToRaw(paste0('an object of class "a', strrep("\u00e9", 14), '"')))
})

test_that("a refused whole number names what was given, in R's words, and its exact value", {
  x <- raw(10)
  whole <- function(name, given) sprintf("%s must be a whole number, not %s", name, given)
  magnitude <- function(name, given) sprintf("%s must be at most 2^52 in size, not %s", name, given)
  cases <- list(
    # What a value is: R's article and its type's noun.
    list(quote(count_nonzero(x, from = integer(0))), whole("from", "an empty integer vector")),
    list(quote(count_nonzero(x, from = TRUE)), whole("from", "a logical vector")),
    list(quote(count_nonzero(x, from = 1i)), whole("from", "a complex vector")),
    list(quote(count_nonzero_blocks(x, as.raw(4))), whole("size", "a raw vector")),
    list(quote(count_nonzero(x, from = list(1))), whole("from", "a list")),
    list(quote(count_nonzero(x, from = quote(a))), whole("from", "a symbol")),
    list(quote(count_nonzero(x, from = quote(f(a)))), whole("from", "a call")),
    list(quote(count_nonzero(x, from = sum)), whole("from", "a function")),
    list(quote(count_nonzero(x, from = globalenv())), whole("from", "an environment")),
    # A number with a class is not taken for its codes or days.
    list(quote(count_nonzero_blocks(x, factor("4096"))), whole("size", "a factor")),
    list(quote(count_nonzero(x, from = factor("10"))), whole("from", "a factor")),
    list(quote(count_nonzero(x, to = as.Date("1970-01-06"))),
         whole("to", 'an object of class "Date"')),
    list(quote(count_nonzero(x, from = structure(2, class = "offset"))),
         whole("from", 'an object of class "offset"')),
    list(quote(count_nonzero_blocks(x, data.frame(size = 4))), whole("size", "a data frame")),
    list(quote(simd_set_threads(factor("9"))), whole("n", "a factor")),
    list(quote(simd_set_threads(as.difftime(2, units = "secs"))),
         whole("n", 'an object of class "difftime"')),
    # Whole numbers past 15 digits are printed exactly; a magnitude in a range
    # is refused as one.
    list(quote(count_nonzero(x, from = 2^53)), magnitude("from", "9007199254740992")),
    list(quote(count_nonzero(x, from = 2^53 + 2)), magnitude("from", "9007199254740994")),
    list(quote(count_nonzero(x, from = 2^60)), magnitude("from", "1152921504606846976")),
    list(quote(count_nonzero(x, to = -2^60)), magnitude("to", "-1152921504606846976")),
    list(quote(count_nonzero_blocks(x, 4, to = 2^52 + 1)), magnitude("to", "4503599627370497")),
    list(quote(count_nonzero_blocks(x, -2^52 - 1)), magnitude("size", "-4503599627370497")),
    list(quote(count_nonzero(x, from = 1e300)), magnitude("from", "1e+300")),
    list(quote(count_nonzero_blocks(x, 1e15)),
         "size must be at most .Machine$integer.max = 2147483647, not 1000000000000000"),
    list(quote(count_nonzero(x, from = 123456789012345)),
         "from must be at most length(x) + 1 = 11, not 123456789012345"),
    list(quote(count_nonzero(x, from = 2.5)), whole("from", "2.5"))
  )
  for (case in cases) {
    expect_identical(conditionMessage(error_of(eval(case[[1]]))), case[[2]],
                     label = deparse1(case[[1]]))
  }
})
