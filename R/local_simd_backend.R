#' Force a SIMD backend until a function returns
#'
#' `local_simd_backend()` forces `backend` and restores the previous request
#' when the frame `.local_envir` exits, normally or by an error.
#' `with_simd_backend()` does the same around one block of code. Restoring
#' `"auto"` runs the automatic choice again. A refused name changes nothing
#' and schedules nothing. Called at top level, where no frame exits,
#' `local_simd_backend()` forces the backend for the rest of the session.
#'
#' @inheritParams simd_set_backend
#' @param .local_envir The frame whose exit restores the request; by default
#'   the function that calls `local_simd_backend()`.
#' @param code The code to evaluate.
#' @return `local_simd_backend()`: the previous request (`"auto"` or a
#'   backend name), invisibly. `with_simd_backend()`: the value of `code`.
#' @seealso [simd_set_backend()] to force a backend for the whole session.
#' @export
#' @examples
#' x <- as.raw(c(0, 7, 0, 9))
#' with_simd_backend("scalar", count_nonzero(x))
#'
#' count_by_byte_loop <- function(x) {
#'   local_simd_backend("scalar")
#'   c(simd_backend(), count_nonzero(x))
#' }
#' count_by_byte_loop(x)
#' simd_backend()
local_simd_backend <- function(backend, .local_envir = parent.frame()) {
  invisible(defer_backend(backend, .local_envir, sys.call()))
}

#' @rdname local_simd_backend
#' @export
with_simd_backend <- function(backend, code) {
  defer_backend(backend, environment(), sys.call())
  force(code)
}

# Forces `backend` and has the exit of `envir` restore the request read
# before, last forced first restored; returns that request.
defer_backend <- function(backend, envir, user_call) {
  previous <- .Call(RC_simd_requested_backend)
  set_backend(backend, user_call)
  restore <- as.call(list(.Call, RC_simd_set_backend, previous))
  do.call(on.exit, list(restore, add = TRUE, after = FALSE), envir = envir)
  previous
}
