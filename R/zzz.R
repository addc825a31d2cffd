# The option vantrel.backend is read here, once, when the package loads; the
# native library itself reads no option. Without it nothing runs at load.
# A refused value leaves the automatic choice and says why in one warning.
.onLoad <- function(libname, pkgname) {
  backend <- getOption("vantrel.backend")
  if (is.null(backend)) return(invisible())
  tryCatch(set_backend(backend, NULL), error = function(e) {
    warning('option vantrel.backend ignored, the request stays "auto": ',
            conditionMessage(e), call. = FALSE)
  })
  invisible()
}
