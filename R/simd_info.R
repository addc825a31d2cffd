#' Report the SIMD dispatch state
#'
#' Says what was requested and installed, which backends the build holds,
#' which the processor supports, and which SIMDe release the kernels were
#' built with. On first use it runs the automatic choice.
#'
#' The printed report leads with the backend that counts now and how it was
#' chosen, then gives one row per backend: compiled into this build,
#' supported by the processor, and compiled by SIMDe to native
#' instructions. A backend both compiled and supported is available.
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
  how <- if (identical(x$requested_backend, "auto")) "chosen automatically" else "forced"
  cat("Vantrel: counting with ", x$selected_backend, ", ", how, "\n", sep = "")
  backends <- union(x$compiled_backends, x$cpu_supported_backends)
  mark <- function(set) ifelse(backends %in% set, "yes", "-")
  cat(sprintf("  %-9s %-9s %-10s %s\n", c("backend", backends),
              c("compiled", mark(x$compiled_backends)),
              c("supported", mark(x$cpu_supported_backends)),
              c("native", mark(x$simde_native_backends))), sep = "")
  flags <- c(sse2 = x$cpu_sse2, sse41 = x$cpu_sse41, avx2 = x$cpu_avx2,
             avx512 = x$cpu_avx512, neon = x$cpu_neon)
  commit <- if (identical(x$simde_commit, "unknown")) "commit unknown" else
    substr(x$simde_commit, 1L, 7L)
  cat(sprintf("  %-9s %s\n", c("cpu", "build"),
              c(if (any(flags)) paste(names(flags)[flags], collapse = " ") else "(none)",
                sprintf("%s-%s, SIMDe %s (%s)", x$target_arch, x$target_os, x$simde_version,
                        commit))), sep = "")
  invisible(x)
}
