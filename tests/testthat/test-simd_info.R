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

test_that("the report describes the build it runs on", {
  info <- simd_info()
  expect_identical(info$dispatch_mode, "single-shlib-function-pointer")
  expect_identical(info$compiled_backends, c("scalar", build_vector_backends()))
  expect_identical(info$simde_native_backends, build_vector_backends())
  expect_identical(info$target_arch, build_arch())
  expect_identical(info$target_os, build_os())
  if (build_arch() == "x86_64") {
    expect_true(info$cpu_sse2) # every x86-64 processor
  } else {
    expect_identical(c(info$cpu_sse2, info$cpu_sse41, info$cpu_avx2, info$cpu_avx512),
                     rep(FALSE, 4))
  }
  expect_identical(info$cpu_neon, build_arch() == "aarch64")
})

test_that("the SIMDe version is x.y.z with a full commit or none", {
  info <- simd_info()
  expect_match(info$simde_version, "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  expect_match(info$simde_commit, "^([0-9a-f]{40}|unknown)$")
})

test_that("SIMDe 0.7.4 is reported and printed with its upstream commit", {
  info <- simd_info()
  skip_if(info$simde_version != "0.7.4", paste("built with SIMDe", info$simde_version))
  expect_identical(info$simde_commit, "7e70d02dda84bdfb1e97777bdb9622f3f29682b4")
  expect_match(capture.output(print(info)), ", SIMDe 0\\.7\\.4 \\(7e70d02\\)$", all = FALSE)
})

test_that("the backend sets agree with the processor flags", {
  info <- simd_info()
  flags <- c(sse2 = info$cpu_sse2, sse41 = info$cpu_sse41, avx2 = info$cpu_avx2,
             avx512 = info$cpu_avx512, neon = info$cpu_neon)
  expect_identical(info$cpu_supported_backends,
                   catalogue[catalogue %in% c("scalar", names(flags)[flags])])
  expect_identical(info$available_backends,
                   intersect(info$cpu_supported_backends, info$compiled_backends))
})

test_that("the report follows a forced backend and never changes the selection", {
  local_auto_backend()
  forced <- forced_backend()
  simd_set_backend(forced)
  info <- simd_info()
  expect_identical(c(info$requested_backend, info$selected_backend), c(forced, forced))
  expect_identical(simd_backend(), forced)
})

test_that("the print method leads with the backend that counts and how it was chosen", {
  local_auto_backend()
  forced <- forced_backend()
  cases <- list(list("auto", best_backend(), "chosen automatically"),
                list(forced, forced, "forced"))
  for (case in cases) {
    simd_set_backend(case[[1]])
    out <- capture.output(printed <- print(simd_info()))
    expect_s3_class(printed, "vantrel_simd_info")
    expect_identical(out[1], sprintf("Vantrel: counting with %s, %s", case[[2]], case[[3]]))
  }
})

test_that("the print method gives one aligned row per backend, then the processor and build", {
  info <- simd_info()
  out <- capture.output(print(info))
  backends <- union(info$compiled_backends, info$cpu_supported_backends)
  mark <- function(set) ifelse(backends %in% set, "yes", "-")
  expect_identical(out[2], "  backend   compiled  supported  native")
  expect_identical(out[2 + seq_along(backends)],
                   sprintf("  %-9s %-9s %-10s %s", backends, mark(info$compiled_backends),
                           mark(info$cpu_supported_backends), mark(info$simde_native_backends)))
  flags <- c(sse2 = info$cpu_sse2, sse41 = info$cpu_sse41, avx2 = info$cpu_avx2,
             avx512 = info$cpu_avx512, neon = info$cpu_neon)
  cpu <- if (any(flags)) paste(names(flags)[flags], collapse = " ") else "(none)"
  commit <- if (info$simde_commit == "unknown") "commit unknown" else substr(info$simde_commit, 1, 7)
  expect_identical(out[-(1:(2 + length(backends)))],
                   c(paste0("  cpu       ", cpu),
                     sprintf("  build     %s-%s, SIMDe %s (%s)", build_arch(), build_os(),
                             info$simde_version, commit)))
})

test_that("the print method marks missing sets and unknown commits", {
  info <- simd_info()
  info$simde_native_backends <- character(0)
  info$cpu_supported_backends <- "scalar"
  info[grep("^cpu_", names(info))] <- FALSE
  info$simde_commit <- "unknown"
  out <- capture.output(print(info))
  rows <- out[2 + seq_along(info$compiled_backends)]
  expect_match(rows[-1], "^  [a-z0-9]+ +yes +- +-$")
  expect_identical(out[length(out) - 1], "  cpu       (none)")
  expect_match(out[length(out)], "\\(commit unknown\\)$")
})
