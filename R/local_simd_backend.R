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
#'   the function that calls `local_simd_backend()`. It must be the frame of
#'   a function that is running, or the global environment; anything else is
#'   refused before the backend is forced.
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
#'   list(backend = simd_backend(), count = count_nonzero(x))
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
# before, last forced first restored; returns that request. `envir` is
# checked first, so that refusing it forces nothing.
defer_backend <- function(backend, envir, user_call) {
  problem <- restore_frame_problem(envir)
  if (!is.null(problem)) stop(simpleError(problem, user_call))
  previous <- .Call(RC_simd_requested_backend)
  set_backend(backend, user_call)
  restore <- as.call(list(.Call, RC_simd_set_backend, previous))
  do.call(on.exit, list(restore, add = TRUE, after = FALSE), envir = envir)
  previous
}

# Why `envir` cannot carry the restore, or NULL. on.exit() schedules only in
# a frame that is running: given any other environment it does nothing, and
# the forced backend would outlive its caller. The global environment is
# taken: there the backend stays forced for the rest of the session.
restore_frame_problem <- function(envir) {
  rule <- ".local_envir must be the frame of a running function or the global environment, not"
  if (!is.environment(envir)) return(paste(rule, describe_value(envir)))
  running <- vapply(sys.frames(), identical, TRUE, envir)
  if (identical(envir, globalenv()) || any(running)) return(NULL)
  paste(rule, "an environment outside the call stack")
}
