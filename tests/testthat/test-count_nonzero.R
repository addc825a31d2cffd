test_that("counts agree with sum(x != 0) under every backend", {
  local_auto_backend()
  set.seed(1)
  lengths <- c(0:70, 127:129, 255:257, 1000, 4099, 65537)
  bytes <- as.raw(sample(c(rep(0L, 255), 1:255), max(lengths) + 64, replace = TRUE))
  for (backend in available_backends()) {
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
  for (backend in available_backends()) {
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

test_that("anything but a raw vector is refused with one message", {
  bad_inputs <- list(integer = 1:3, double = c(0, 1), logical = TRUE,
                     character = "00", null = NULL, list = list(as.raw(1)))
  for (name in names(bad_inputs)) {
    expect_error(count_nonzero(bad_inputs[[name]]), "^x must be a raw vector$",
                 label = name)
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
    x <- tryCatch(rep.int(v$fill, n), error = function(e) NULL)
    skip_if(is.null(x), "not enough memory for a 4 GiB vector")
    x[v$at] <- v$other
    expected <- if (v$fill == as.raw(0)) as.double(length(v$at)) else n - length(v$at)
    for (backend in available_backends()) {
      simd_set_backend(backend)
      expect_identical(count_nonzero(x), expected, label = paste(name, backend))
    }
    rm(x)
    gc()
  }
})
