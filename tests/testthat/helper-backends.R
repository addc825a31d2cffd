# The backends this processor runs, in catalogue order.
available_backends <- function() simd_info()$available_backends

# What the automatic choice must pick here: the first available backend in
# order of preference.
best_backend <- function() {
  intersect(c("avx512", "avx2", "sse41", "sse2", "neon", "scalar"), available_backends())[1]
}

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
