# Returns Vantrel to the automatic choice when the calling test ends.
local_auto_backend <- function(env = parent.frame()) {
  withr::defer(Vantrel::simd_set_backend("auto"), envir = env)
}

# The names the catalogue knows, on every build.
catalogue <- c("scalar", "sse2", "sse41", "avx2", "avx512", "neon")

# The backend setters of both languages, by name for test labels.
setters <- list(C = set_backend_c, `C++` = set_backend_cpp)

# A comma-separated list of the C interface as a character vector.
split_csv <- function(csv) {
  if (identical(csv, "none")) character(0) else strsplit(csv, ",", fixed = TRUE)[[1]]
}

# The message of the error `expr` raises.
error_message <- function(expr) tryCatch({ expr; NA_character_ }, error = conditionMessage)
