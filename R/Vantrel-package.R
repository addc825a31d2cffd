#' Vantrel: fast counts of non-zero values, byte values and lines
#'
#' Vantrel counts with the fastest kernel the processor can run, on several
#' threads for large inputs, without copying what it counts.
#'
#' @section Counts:
#' \describe{
#'   \item{In memory}{[count_nonzero()] and [count_nonzero_blocks()] for raw,
#'     logical, integer and double vectors, [count_nonzero_rows()] and
#'     [count_nonzero_cols()] for matrices, [count_byte()] and
#'     [count_byte_blocks()] for one byte value, [count_bytes()] for every
#'     byte value, [count_matches()] for a fixed string, [count_lines()] for
#'     text.}
#'   \item{In files}{[count_nonzero_file()], [count_nonzero_file_blocks()],
#'     [count_byte_file()], [count_byte_file_blocks()], [count_bytes_file()],
#'     [count_matches_file()] and [count_lines_file()], read in chunks
#'     without holding the file in memory; the holes of sparse files are
#'     skipped, and [count_lines_file()], [count_matches_file()] and
#'     [count_bytes_file()] (with `decompress = TRUE`) read gzip text too.}
#'   \item{Threads}{[simd_threads()] and [simd_set_threads()].}
#' }
#'
#' @section Backends:
#' The native library holds one kernel per instruction set:
#' \describe{
#'   \item{`"scalar"`}{a plain byte loop; runs everywhere.}
#'   \item{`"sse2"`}{16-byte blocks; every x86-64 processor.}
#'   \item{`"sse41"`}{16-byte blocks that skip all-zero data with one test.}
#'   \item{`"avx2"`}{32-byte blocks; needs AVX2, POPCNT, PCLMULQDQ and
#'     operating-system support for the AVX registers.}
#'   \item{`"avx512"`}{64-byte blocks; needs AVX-512F, BW and VL, POPCNT,
#'     PCLMULQDQ and operating-system support for the AVX-512 registers.}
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
#'     has no effect; call [simd_set_backend()] instead. The native
#'     library's choice of backend reads no option and no environment
#'     variable.}
#'   \item{`vantrel.threads`}{The number of threads, read once when the
#'     package loads; see [simd_threads()].}
#'   \item{`vantrel.skip_holes`}{Whether file counts skip the holes of
#'     sparse files; see [count_nonzero_file()].}
#' }
#'
#' The same functions can be called from the C or C++ code of another
#' package: list Vantrel under `LinkingTo` and `Imports`, import from it in
#' `NAMESPACE`, and include `<vantrel.h>`; see [vantrel-c-api].
#'
#' @useDynLib Vantrel, .registration = TRUE
"_PACKAGE"
