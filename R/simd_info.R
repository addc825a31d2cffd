#' Report the SIMD dispatch state
#'
#' Says what was requested and installed, which backends the build holds,
#' which the processor supports, and which SIMDe release the kernels were
#' built with. On first use it runs the automatic choice.
#'
#' @return A list of class `"vantrel_simd_info"` with 16 elements:
#'   `dispatch_mode`, `requested_backend`, `selected_backend`,
#'   `compiled_backends`, `cpu_supported_backends`, `available_backends`,
#'   `simde_native_backends` (backends whose kernel SIMDe compiled to
#'   native instructions), the processor flags `cpu_sse2`, `cpu_sse41`,
#'   `cpu_avx2`, `cpu_avx512`, `cpu_neon`, then `target_arch`, `target_os`,
#'   `simde_version` and `simde_commit` (`"unknown"` where the build does
#'   not know the upstream commit of its SIMDe headers).
#' @export
#' @examples
#' info <- simd_info()
#' info
#' info$available_backends
simd_info <- function() {
  structure(.Call(RC_simd_info), class = "vantrel_simd_info")
}

#' @rdname simd_info
#' @param x A `"vantrel_simd_info"` report.
#' @param ... Ignored.
#' @export
print.vantrel_simd_info <- function(x, ...) {
  backends <- function(names) {
    if (length(names) == 0L) "(none)" else paste(names, collapse = " ")
  }
  flags <- c(sse2 = x$cpu_sse2, sse41 = x$cpu_sse41, avx2 = x$cpu_avx2,
             avx512 = x$cpu_avx512, neon = x$cpu_neon)
  commit <- if (identical(x$simde_commit, "unknown")) "commit unknown" else
    substr(x$simde_commit, 1L, 7L)
  rows <- c(
    requested = x$requested_backend,
    selected = x$selected_backend,
    compiled = backends(x$compiled_backends),
    supported = backends(x$cpu_supported_backends),
    available = backends(x$available_backends),
    native = backends(x$simde_native_backends),
    cpu = backends(names(flags)[flags]),
    target = paste0(x$target_arch, "-", x$target_os),
    SIMDe = sprintf("%s (%s)", x$simde_version, commit)
  )
  cat("Vantrel SIMD dispatch (", x$dispatch_mode, ")\n", sep = "")
  cat(sprintf("  %-10s %s\n", names(rows), rows), sep = "")
  invisible(x)
}
