#' The installed SIMD backend
#'
#' `simd_backend()` names the backend whose kernel counts now; on first use
#' it runs the automatic choice.
#'
#' @return The backend name: `"scalar"`, `"sse2"`, `"sse41"`, `"avx2"` or
#'   `"avx512"` on x86-64, `"scalar"` or `"neon"` on 64-bit Arm.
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
#' processor is refused with an error and changes nothing. For an unknown
#' name the error adds the names this process accepts, and the one meant
#' when the name differs from it only by case, blanks or punctuation.
#'
#' @param backend A backend name as listed by [simd_info()], or `"auto"` to
#'   probe the processor again and install the best backend it supports.
#'   Names are matched exactly: `"AVX2"` and `"sse4.1"` are not names.
#' @return The name of the backend now installed (for `"auto"`, the one
#'   chosen), invisibly.
#' @seealso [local_simd_backend()] and [with_simd_backend()] to force a
#'   backend for a function or a block of code only.
#' @export
#' @examples
#' simd_set_backend("scalar")
#' simd_backend()
#' simd_set_backend("auto")
#' try(simd_set_backend("SSE2"))
simd_set_backend <- function(backend) {
  invisible(set_backend(backend, sys.call()))
}

# Installs `backend`; a refusal is an error of `user_call`.
set_backend <- function(backend, user_call) {
  call_routine(.Call(RC_simd_set_backend, backend), call = user_call,
               explain = explain_backend(backend))
}
