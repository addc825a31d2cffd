# The options vantrel.backend and vantrel.threads are read here, once, when
# the package loads; the native library itself reads no option. Without them
# nothing runs at load. A refused value keeps the default and says why in
# one warning.
.onLoad <- function(libname, pkgname) {
  apply_option("vantrel.backend", function(value) set_backend(value, NULL),
               'the request stays "auto"')
  # A refusal names the option, not simd_set_threads()'s argument.
  apply_option("vantrel.threads",
               function(value) .Call(RC_simd_set_threads, value, "vantrel.threads"),
               'the thread count stays "auto"')
  invisible()
}

apply_option <- function(name, apply, fallback) {
  value <- getOption(name)
  if (is.null(value)) return(invisible())
  tryCatch(apply(value), error = function(e) {
    warning("option ", name, " ignored, ", fallback, ": ", conditionMessage(e), call. = FALSE)
  })
  invisible()
}
