test_that("counts from C and C++ equal count_nonzero() under every backend", {
  local_auto_backend()
  random <- withr::with_seed(1, as.raw(sample(0:255, 100003, replace = TRUE)))
  inputs <- list(
    empty = raw(0),
    zeros = raw(4099),
    all_set = as.raw(rep(255, 4099)),
    last_byte_only = c(raw(4096), as.raw(1)),
    sparse_odd = as.raw(rep(c(0, 1, 0, 0, 200), length.out = 64 * 3 + 17)),
    random = random
  )
  info <- Vantrel::simd_info()
  for (backend in c(info$available_backends, "auto")) {
    set_backend_c(backend)
    for (name in names(inputs)) {
      x <- inputs[[name]]
      expected <- Vantrel::count_nonzero(x)
      label <- paste(backend, name)
      expect_identical(expected, as.double(sum(x != as.raw(0))), label = label)
      expect_identical(count_c(x), expected, label = paste("C", label))
      expect_identical(count_cpp(x), expected, label = paste("C++", label))
    }
  }
})

test_that("a backend forced from C or C++ is the one Vantrel reports, and back", {
  local_auto_backend()
  available <- Vantrel::simd_info()$available_backends
  for (language in names(setters)) {
    for (backend in available) {
      label <- paste(language, backend)
      expect_identical(setters[[language]](backend), backend, label = label)
      expect_identical(Vantrel::simd_backend(), backend, label = label)
      expect_identical(Vantrel::simd_info()$requested_backend, backend, label = label)
    }
    best <- Vantrel::simd_set_backend("auto")
    Vantrel::simd_set_backend(available[1])
    expect_identical(setters[[language]]("auto"), best, label = language)
    expect_identical(Vantrel::simd_info()$requested_backend, "auto", label = language)
  }
  for (backend in available) {
    Vantrel::simd_set_backend(backend)
    state <- dispatch_state()
    expect_identical(state[c("requested", "selected")],
                     c(requested = backend, selected = backend), label = backend)
  }
})

test_that("refusals raised in C and C++ reach R with their exact messages", {
  local_auto_backend()
  info <- Vantrel::simd_info()
  not_compiled <- setdiff(catalogue, info$compiled_backends)
  not_supported <- setdiff(info$compiled_backends, info$available_backends)
  cases <- data.frame(
    name = c("bogus", "AVX2", "", not_compiled, not_supported),
    message = c("unknown SIMD backend 'bogus'", "unknown SIMD backend 'AVX2'",
                "backend must be a non-empty string",
                sprintf("SIMD backend '%s' was not compiled into this build", not_compiled),
                sprintf("SIMD backend '%s' is not supported on this CPU/runtime", not_supported))
  )
  Vantrel::simd_set_backend("scalar")
  for (language in names(setters)) {
    for (i in seq_len(nrow(cases))) {
      label <- sprintf("%s '%s'", language, cases$name[i])
      expect_identical(error_message(setters[[language]](cases$name[i])), cases$message[i],
                       label = label)
      after <- Vantrel::simd_info()
      expect_identical(c(after$requested_backend, after$selected_backend),
                       c("scalar", "scalar"), label = label)
    }
  }
})

test_that("the lists, the catalogue and the probes match simd_info()", {
  local_auto_backend()
  for (backend in c("auto", Vantrel::simd_info()$available_backends)) {
    Vantrel::simd_set_backend(backend)
    state <- dispatch_state()
    info <- Vantrel::simd_info()
    expect_identical(
      lapply(state[c("compiled", "cpu_supported", "available")], split_csv),
      list(compiled = info$compiled_backends,
           cpu_supported = info$cpu_supported_backends,
           available = info$available_backends),
      label = backend)
    expect_identical(
      unname(state[c("mode", "requested", "selected", "arch", "os")]),
      c(info$dispatch_mode, info$requested_backend, info$selected_backend,
        info$target_arch, info$target_os),
      label = backend)
  }
  info <- Vantrel::simd_info()
  for (name in c(catalogue, "bogus", "AVX2", "")) {
    expect_identical(
      backend_flags(name),
      c(known = name %in% catalogue,
        compiled = name %in% info$compiled_backends,
        cpu_supported = name %in% info$cpu_supported_backends,
        available = name %in% info$available_backends),
      label = name)
  }
  expect_identical(cpu_flags(),
                   c(sse2 = info$cpu_sse2, sse41 = info$cpu_sse41, avx2 = info$cpu_avx2,
                     avx512 = info$cpu_avx512, neon = info$cpu_neon))
})

test_that("block maps and threaded counts from C equal Vantrel's R functions", {
  x <- withr::with_seed(3, as.raw(sample(c(0, 0, 1:9), 20 * 2^20 + 5, replace = TRUE)))
  expected <- Vantrel::count_nonzero(x)
  for (threads in c(0, 1, 2, 3)) {
    expect_identical(count_threads_c(x, threads), expected, label = paste(threads, "threads"))
  }
  for (size in c(1, 4096, 3e6, 1e8)) {
    small <- if (size == 1) x[1:1000] else x
    expect_identical(count_blocks_c(small, size), as.double(Vantrel::count_nonzero_blocks(small, size)),
                     label = paste("size", size))
  }
  expect_identical(count_blocks_c(x, 0), double(0))
  expect_identical(count_blocks_c(raw(0), 10), double(0))
})

test_that("the byte histogram from C equals count_bytes() under every backend", {
  local_auto_backend()
  x <- withr::with_seed(5, as.raw(sample(0:255, 100003, replace = TRUE)))
  for (backend in Vantrel::simd_info()$available_backends) {
    Vantrel::simd_set_backend(backend)
    expect_identical(count_bytes_c(x), unname(Vantrel::count_bytes(x)), label = backend)
    expect_identical(count_bytes_c(x[0]), double(256), label = backend)
  }
})

test_that("the library's own name buffers can be handed back to it", {
  local_auto_backend()
  for (backend in Vantrel::simd_info()$available_backends) {
    Vantrel::simd_set_backend(backend)
    expect_identical(set_backend_to_own_name("selected"), backend)
    expect_identical(Vantrel::simd_backend(), backend)
    expect_identical(set_backend_to_own_name("requested"), backend)
    expect_identical(Vantrel::simd_info()$requested_backend, backend)
  }
  best <- Vantrel::simd_set_backend("auto")
  expect_identical(set_backend_to_own_name("requested"), best)
  expect_identical(Vantrel::simd_info()$requested_backend, "auto")
})

test_that("worker threads of another package call the C interface with nothing to look up", {
  x <- withr::with_seed(4, as.raw(sample(c(0, 0, 5), 17 * 2^20 + 3, replace = TRUE)))
  names <- c(catalogue, "bogus")
  seen <- call_in_workers(x, names, 4)
  expect_identical(seen$counts, matrix(c(rep(Vantrel::count_nonzero(x), 6), 4, Vantrel::count_lines(x),
                                         Vantrel::count_nonzero(x)), 9, 4))
  flags <- unname(c(unlist(lapply(names, backend_flags)), cpu_flags()))
  expect_identical(seen$flags, matrix(flags, length(flags), 4))
  info <- Vantrel::simd_info()
  expect_identical(seen$target, matrix(c(info$target_arch, info$target_os), 2, 4))
})

test_that("typed counts from C leave NAs out and count them, under every backend", {
  local_auto_backend()
  values <- list(
    logical = c(TRUE, FALSE, NA),
    integer = c(0L, 1L, NA, .Machine$integer.max, -.Machine$integer.max),
    double = c(0, -0, NA, NaN, Inf, -Inf, 5e-324, 1)
  )
  for (backend in Vantrel::simd_info()$available_backends) {
    set_backend_c(backend)
    for (type in names(values)) {
      x <- withr::with_seed(3, sample(values[[type]], 1003, replace = TRUE))
      expected <- c(sum(x != 0, na.rm = TRUE), sum(is.na(x)))
      expect_identical(count_values_c(x), as.double(expected), label = paste(backend, type))
      expect_identical(count_values_c(x[0]), c(0, 0), label = paste(backend, type, "empty"))
    }
  }
})

test_that("lines counted from C are those count_lines() counts, under every backend", {
  local_auto_backend()
  texts <- list(
    empty = raw(0),
    no_end = charToRaw("a"),
    ends = charToRaw("a\nb\r\nc\rd\n"),
    cr_then_crlf = charToRaw("\r\r\n\n"),
    last_cr = charToRaw("x\r"),
    random = withr::with_seed(5, as.raw(sample(c(10, 13, 65, 0), 70001, replace = TRUE)))
  )
  for (backend in Vantrel::simd_info()$available_backends) {
    set_backend_c(backend)
    for (name in names(texts)) {
      expect_identical(count_lines_c(texts[[name]]), Vantrel::count_lines(texts[[name]]),
                       label = paste(backend, name))
    }
  }
  expect_identical(count_lines_c(charToRaw("a\nb\r\nc\rd")), 4)
})
