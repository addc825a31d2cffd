#' Vantrel: fast counting of non-zero bytes
#'
#' Vantrel counts the non-zero bytes of a raw vector with the fastest kernel
#' the processor can run.
#'
#' @section Backends:
#' The native library holds one kernel per instruction set:
#' \describe{
#'   \item{`"scalar"`}{a plain byte loop; runs everywhere.}
#'   \item{`"sse2"`}{16-byte blocks; every x86-64 processor.}
#'   \item{`"sse41"`}{16-byte blocks that skip all-zero data with one test.}
#'   \item{`"avx2"`}{32-byte blocks; needs AVX2, POPCNT and operating-system
#'     support for the AVX registers.}
#'   \item{`"avx512"`}{64-byte blocks; needs AVX-512F, BW and VL, POPCNT
#'     and operating-system support for the AVX-512 registers.}
#'   \item{`"neon"`}{16-byte blocks on 64-bit Arm (Linux aarch64, Apple
#'     silicon); compiled only into builds for that processor.}
#' }
#'
#' @section Automatic choice:
#' The first count (or [simd_backend()], or [simd_info()]) probes the
#' processor and installs the first backend of avx512, avx2, sse41, sse2,
#' neon, scalar that is compiled in and supported. Every later count runs
#' through that choice without further checks.
#'
#' @section Forcing a backend:
#' [simd_set_backend()] installs a backend by name, for the whole R
#' process, after checking that it is compiled in and that the processor
#' runs it; `"auto"` probes again and returns to the automatic choice.
#' [local_simd_backend()] forces one until the calling function returns,
#' [with_simd_backend()] for a block of code only.
#' [simd_info()] reports what was requested and what is installed.
#'
#' @section Options:
#' \describe{
#'   \item{`vantrel.backend`}{A backend name, read once when the package
#'     loads, that forces that backend for the whole session as
#'     [simd_set_backend()] would: for reproducing a result on one kernel,
#'     or comparing kernels across sessions. Set it before Vantrel is
#'     loaded, for instance in `.Rprofile`:
#'     `options(vantrel.backend = "sse2")`. A value that is refused gives one
#'     warning and leaves the automatic choice. Changing the option later
#'     has no effect; call [simd_set_backend()] instead. The native library
#'     itself reads no option and no environment variable.}
#' }
#'
#' The same functions can be called from the C or C++ code of another
#' package: list Vantrel under `LinkingTo` and `Imports`, import from it in
#' `NAMESPACE`, and include `<vantrel.h>`; see [vantrel-c-api].
#'
#' @useDynLib Vantrel, .registration = TRUE
"_PACKAGE"
