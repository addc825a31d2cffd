# What the R tests hold the library to, stated once for every test file: the
# catalogue and the automatic choice's order. They are written out rather
# than read from the library, so a change to its tables shows as a failure.
catalogue <- c("scalar", "sse2", "sse41", "avx2", "avx512", "neon")
preference <- c("avx512", "avx2", "sse41", "sse2", "neon", "scalar")

# The vector backends a build for each processor family compiles; every one
# of them is SIMDe-native with the compilers R uses.
vector_backends <- list(x86_64 = c("sse2", "sse41", "avx2", "avx512"), aarch64 = "neon")

# The build's target, from R's own idea of its platform (macOS calls the
# Arm processor arm64).
build_arch <- function() {
  arch <- sub("^arm64$", "aarch64", R.version$arch)
  if (arch %in% names(vector_backends)) arch else "unknown"
}
build_os <- function() {
  os <- tolower(Sys.info()[["sysname"]])
  if (os %in% c("linux", "darwin", "windows")) os else "unknown"
}
build_vector_backends <- function() {
  backends <- vector_backends[[build_arch()]]
  if (is.null(backends)) character(0) else backends
}

# The backends this processor runs, in catalogue order.
available_backends <- function() simd_info()$available_backends

# The backends a table of counts is run under: all that this processor
# runs, or under valgrind and the arm64 emulator (VANTREL_ONE_BACKEND=true),
# where every instruction is emulated, the automatic choice alone; the plain
# run and the native suites, emulated ones included, cover every backend.
backends_to_sweep <- function() {
  if (every_instruction_emulated()) simd_backend() else available_backends()
}

# Whether this run is one of valgrind's or the arm64 emulator's, which set
# VANTREL_ONE_BACKEND=true.
every_instruction_emulated <- function() identical(Sys.getenv("VANTREL_ONE_BACKEND"), "true")

# Every length from every start of a sweep, each case named, and the slices
# of `values` they name: counts of the slices, compared as one named list,
# say which case broke without an expectation for each.
sweep_cases <- function(lengths, starts) {
  cases <- expand.grid(n = lengths, start = starts)
  cases$name <- sprintf("length %d, start %d", cases$n, cases$start)
  cases
}
case_slices <- function(values, cases) {
  setNames(Map(function(n, start) values[seq_len(n) + start - 1L], cases$n, cases$start), cases$name)
}

# What the automatic choice must pick among `available`: the first in order
# of preference; best_backend() for this process.
best_of <- function(available) intersect(preference, available)[1]
best_backend <- function() best_of(available_backends())

# A backend to force that the automatic choice would not install, so that a
# silent return to "auto" shows: a vector backend where there is one.
forced_backend <- function() {
  others <- setdiff(available_backends(), c("scalar", best_backend()))
  if (length(others) > 0L) others[1] else "scalar"
}

# An available backend other than the one given, scalar where it can be.
another_backend <- function(than) setdiff(c("scalar", available_backends()), than)[1]

# Returns to the automatic choice when the calling test ends.
local_auto_backend <- function(env = parent.frame()) {
  withr::defer(simd_set_backend("auto"), envir = env)
}

# Runs R code in a new R process with this package's library path and
# returns the last line it printed.
run_in_fresh_r <- function(code) {
  rscript <- file.path(R.home("bin"), "Rscript")
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  out <- withr::with_envvar(
    c(R_LIBS = libs),
    system2(rscript, c("--vanilla", "-e", shQuote(code)), stdout = TRUE, stderr = TRUE)
  )
  out[length(out)]
}
