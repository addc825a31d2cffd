# The options vantrel.backend and vantrel.threads are read here, once, when
# the package loads; the native library itself reads no option. Without them
# nothing runs at load. A refused value keeps the default and says why in
# one warning.
.onLoad <- function(libname, pkgname) {
  apply_option("vantrel.backend", function(value) set_backend(value, NULL),
               'the request stays "auto"')
  apply_option("vantrel.threads", simd_set_threads, "the thread count stays \"auto\"")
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
