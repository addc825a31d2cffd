report_types <- c(
  dispatch_mode = "character", requested_backend = "character",
  selected_backend = "character", compiled_backends = "character",
  cpu_supported_backends = "character", available_backends = "character",
  simde_native_backends = "character", cpu_sse2 = "logical", cpu_sse41 = "logical",
  cpu_avx2 = "logical", cpu_avx512 = "logical", cpu_neon = "logical",
  target_arch = "character", target_os = "character", simde_version = "character",
  simde_commit = "character"
)

test_that("the report has its 16 names in order with their types", {
  info <- simd_info()
  expect_s3_class(info, "vantrel_simd_info")
  expect_identical(names(info), names(report_types))
  expect_identical(vapply(info, typeof, ""), report_types)
  scalars <- setdiff(names(report_types), grep("_backends$", names(report_types), value = TRUE))
  expect_true(all(lengths(info[scalars]) == 1L))
})

test_that("the report describes this x86-64 build", {
  info <- simd_info()
  expect_identical(info$dispatch_mode, "single-shlib-function-pointer")
  expect_identical(info$compiled_backends, c("scalar", "sse2", "sse41", "avx2", "avx512"))
  expect_identical(info$simde_native_backends, c("sse2", "sse41", "avx2", "avx512"))
  expect_identical(info$target_arch, "x86_64")
  expect_identical(info$target_os, "linux")
  expect_identical(info$simde_version, "0.7.4")
  expect_identical(info$simde_commit, "7e70d02dda84bdfb1e97777bdb9622f3f29682b4")
  expect_false(info$cpu_neon)
})

test_that("the backend sets agree with the processor flags", {
  info <- simd_info()
  flags <- c(sse2 = info$cpu_sse2, sse41 = info$cpu_sse41, avx2 = info$cpu_avx2,
             avx512 = info$cpu_avx512, neon = info$cpu_neon)
  catalogue <- c("scalar", "sse2", "sse41", "avx2", "avx512", "neon")
  expect_identical(info$cpu_supported_backends,
                   catalogue[catalogue %in% c("scalar", names(flags)[flags])])
  expect_identical(info$available_backends,
                   intersect(info$cpu_supported_backends, info$compiled_backends))
})

test_that("the report follows a forced backend and never changes the selection", {
  local_auto_backend()
  simd_set_backend("sse2")
  info <- simd_info()
  expect_identical(c(info$requested_backend, info$selected_backend), c("sse2", "sse2"))
  expect_identical(simd_backend(), "sse2")
})

test_that("the print method shows an aligned summary", {
  local_auto_backend()
  simd_set_backend("sse2")
  out <- capture.output(printed <- print(simd_info()))
  expect_s3_class(printed, "vantrel_simd_info")
  expect_identical(out[1], "Vantrel SIMD dispatch (single-shlib-function-pointer)")
  expect_identical(out[2:3], c("  requested  sse2", "  selected   sse2"))
  expect_identical(out[4], "  compiled   scalar sse2 sse41 avx2 avx512")
  expect_match(out[10], "^  SIMDe      0\\.7\\.4 \\(7e70d02\\)$")
  expect_length(out, 10)
})

test_that("the print method names empty sets and unknown commits", {
  info <- simd_info()
  info$simde_native_backends <- character(0)
  info$simde_commit <- "unknown"
  out <- capture.output(print(info))
  expect_identical(out[7], "  native     (none)")
  expect_match(out[10], "\\(commit unknown\\)$")
})
