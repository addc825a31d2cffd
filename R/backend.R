#' The installed SIMD backend
#'
#' `simd_backend()` names the backend whose kernel counts now; on first use
#' it runs the automatic choice.
#'
#' @return The backend name, one of `"scalar"`, `"sse2"`, `"sse41"`,
#'   `"avx2"`, `"avx512"`.
#' @seealso [simd_set_backend()], [simd_info()]
#' @export
#' @examples
#' simd_backend()
simd_backend <- function() {
  .Call(RC_simd_backend)
}

#' Force a SIMD backend or return to the automatic choice
#'
#' Installs the named backend for the whole R process. A name that is not
#' a backend, not compiled into this build, or not supported by this
#' processor is refused with an error and changes nothing.
#'
#' @param backend A backend name as listed by [simd_info()], or `"auto"` to
#'   probe the processor again and install the best backend it supports.
#'   Names are matched exactly: `"AVX2"` and `"sse4.1"` are not names.
#' @return The name of the backend now installed (for `"auto"`, the one
#'   chosen), invisibly.
#' @seealso [with_simd_backend()] to force a backend for a block of code.
#' @export
#' @examples
#' simd_set_backend("scalar")
#' simd_backend()
#' simd_set_backend("auto")
simd_set_backend <- function(backend) {
  invisible(.Call(RC_simd_set_backend, backend))
}

#' Evaluate code with a SIMD backend forced
#'
#' Forces `backend`, evaluates `code`, and restores the previous request
#' afterwards, also when `code` fails. Restoring `"auto"` runs the automatic
#' choice again.
#'
#' @inheritParams simd_set_backend
#' @param code The code to evaluate.
#' @return The value of `code`.
#' @export
#' @examples
#' x <- as.raw(c(0, 7, 0, 9))
#' with_simd_backend("scalar", count_nonzero(x))
with_simd_backend <- function(backend, code) {
  previous <- .Call(RC_simd_info)$requested_backend
  simd_set_backend(backend)
  on.exit(simd_set_backend(previous), add = TRUE)
  force(code)
}
