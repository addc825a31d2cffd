#' Time every available backend beside base R
#'
#' Counts a buffer of each size in `bytes` under every backend this
#' processor runs, and with base R's `sum(x != as.raw(0))` for reference.
#' Each timing is a round that repeats the count until it has lasted at
#' least 5 ms, or 100 ticks of a coarser clock, so that the clock resolves
#' it; `times` rounds give the median and the spread. The rounds are
#' interleaved: each round times every backend and base R once, in an order
#' reversed every other round, so that a spell in which the machine is busy
#' slows every contender's rounds rather than all the rounds of one. The
#' previous backend request is restored afterwards.
#'
#' The buffer holds a fixed pattern, about half of its bytes zero, that
#' repeats only every 65521 bytes; making it uses no random numbers, so
#' `.Random.seed` is left as it was. At small sizes the times include R's
#' cost of calling a function, about a third of a microsecond, which is
#' what a count from R costs. Base R allocates a logical vector four times
#' the size of its input, so it is timed on the first MiB of larger
#' buffers.
#'
#' @section When the rounds disagree:
#' A row whose rounds disagree is marked `unsteady`: its quartiles span more
#' than a fifth of its median speed. Such a speed, and the order of the
#' backends at that size, say more about the machine's other work than
#' about the kernels; run again on a quieter machine or with more rounds.
#' `print()` marks these rows with `!` and `plot()` rings their points.
#' With one round there is nothing to compare, and no row is marked.
#'
#' @param bytes Buffer sizes in bytes, at most 32 of them: whole numbers
#'   from 1 to 4 GiB, or to a quarter of the memory this process may use
#'   where R can read it and it is less (on Linux the least of the physical
#'   memory, the cgroup's memory limit and what `RLIMIT_AS` leaves).
#' @param times How many rounds to time for each backend and size: a whole
#'   number from 1 to 100.
#' @return A data frame of class `"vantrel_benchmark"`, one block of rows
#'   per size in the order given, one row per backend and a last row
#'   `"base R"`: `bytes`; `backend`; `seconds`, the median time of one
#'   count; `gb_per_s`, the median speed in 10^9 bytes per second, with
#'   `gb_per_s_low` and `gb_per_s_high` its first and third quartiles;
#'   `vs_base_r`, the median speed relative to base R's; `timed_bytes`, the
#'   bytes of one timed count (for base R at large sizes, the first MiB);
#'   `unsteady`, `TRUE` where the rounds disagree (see "When the rounds
#'   disagree").
#'   Its attributes `times` and `round_seconds` record the rounds and their
#'   least length. It has `print()` and `plot()` methods, which hold for any
#'   subset of its rows; a subset that drops a column is a plain data frame.
#' @seealso [plot.vantrel_benchmark()] for the plot.
#' @export
#' @examples
#' result <- simd_benchmark(bytes = c(4096, 65536), times = 3)
#' result
#' plot(result)
simd_benchmark <- function(bytes = 2^c(12, 16, 20, 24), times = 9) {
  problem <- c(sizes_problem(bytes), rounds_problem(times))
  if (length(problem) > 0L) stop(problem[[1L]])
  backends <- .Call(RC_simd_info)$available_backends
  min_seconds <- max(0.005, 100 * clock_tick())
  rows <- lapply(bytes, benchmark_size, backends = backends, times = times,
                 min_seconds = min_seconds)
  result <- do.call(rbind, rows)
  rownames(result) <- NULL
  structure(result, class = c("vantrel_benchmark", "data.frame"), times = times,
            round_seconds = min_seconds)
}

base_r_bytes <- 2^20
# The longest call these allow, 32 sizes of 4 GiB timed 100 times, takes
# about two hours with the byte loop at 3 GB/s.
max_sizes <- 32L
max_rounds <- 100L

# Why `bytes` cannot be used, or NULL.
sizes_problem <- function(bytes) {
  if (!is.numeric(bytes) || is.object(bytes) || length(bytes) == 0L) {
    return(paste("bytes must be a number or a vector of numbers, not", describe(bytes)))
  }
  if (length(bytes) > max_sizes) {
    return(sprintf("bytes must hold at most %d sizes, not %d", max_sizes, length(bytes)))
  }
  bad <- bytes[!is.finite(bytes) | bytes < 1 | bytes != round(bytes)]
  if (length(bad) > 0L) {
    return(paste("bytes must be whole numbers of at least 1, not", number_text(bad[1L])))
  }
  limit <- max_buffer_bytes()
  if (any(bytes > limit)) {
    return(sprintf("bytes must be at most %s (%s) on this machine, not %s",
                   format(limit, scientific = FALSE), size_label(limit),
                   number_text(max(bytes))))
  }
  NULL
}

# Why `times` cannot be used, or NULL.
rounds_problem <- function(times) {
  if (!is.numeric(times) || is.object(times) || length(times) != 1L) {
    return(paste("times must be a single number, not", describe(times)))
  }
  if (!is.finite(times) || times < 1 || times != round(times)) {
    return(paste("times must be a whole number of at least 1, not", number_text(times)))
  }
  if (times > max_rounds) {
    return(sprintf("times must be at most %d, not %s", max_rounds, number_text(times)))
  }
  NULL
}

# A short description of a rejected argument. A factor or a Date is refused
# as what it is: its numbers are codes or days, not sizes.
describe <- function(x) {
  if (is.object(x)) return(describe_value(x))
  if (is.null(x) || (is.atomic(x) && length(x) <= 3L)) return(deparse1(x))
  kind <- class(x)[1L]
  sprintf("%s %s of length %d", if (grepl("^[aeiou]", kind)) "an" else "a", kind, length(x))
}

# The benchmark holds one buffer and, between sizes, the one before: at most
# a quarter of the memory the process may use, and never past 4 GiB, which is
# far beyond every cache already.
max_buffer_bytes <- function() {
  max(0, min(2^32, floor(usable_memory() / 4)))
}

# The rows for one size: each backend, then base R on at most base_r_bytes.
benchmark_size <- function(size, backends, times, min_seconds) {
  x <- benchmark_bytes(size)
  sample <- if (size > base_r_bytes) benchmark_bytes(base_r_bytes) else x
  timers <- c(lapply(backends, backend_timer, x = x), list(base_r_timer(sample)))
  timed_bytes <- c(rep(size, length(backends)), length(sample))
  # Base R's times on its sample, scaled to the whole buffer.
  seconds <- sweep(interleaved_rounds(timers, times, min_seconds), 2L, size / timed_bytes, `*`)
  contenders <- c(backends, "base R")
  rows <- lapply(seq_along(timers), function(i) {
    benchmark_row(contenders[i], size, seconds[, i], timed_bytes[i])
  })
  result <- do.call(rbind, rows)
  result$vs_base_r <- result$gb_per_s / result$gb_per_s[nrow(result)]
  result[benchmark_columns]
}

# A timer runs `reps` counts and returns the seconds they took.
backend_timer <- function(backend, x) {
  function(reps) with_simd_backend(backend, time_reps(count_nonzero, x, reps))
}

base_r_timer <- function(x) function(reps) time_reps(count_with_base_r, x, reps)

count_with_base_r <- function(x) sum(x != as.raw(0))

# Seconds per count: one row per round, one column per timer. Each round
# runs every timer once, forwards in odd rounds and backwards in even ones,
# so that a busy spell of the host falls on all of them and shows in their
# spread. A timer repeats its count as often as it takes to last
# `min_seconds`.
interleaved_rounds <- function(timers, times, min_seconds) {
  reps <- vapply(timers, calibrated_reps, numeric(1), min_seconds = min_seconds)
  seconds <- matrix(NA_real_, times, length(timers))
  for (round in seq_len(times)) {
    order <- if (round %% 2L == 1L) seq_along(timers) else rev(seq_along(timers))
    for (i in order) seconds[round, i] <- timers[[i]](reps[i]) / reps[i]
  }
  seconds
}

calibrated_reps <- function(timer, min_seconds) {
  reps <- 1
  while (timer(reps) < min_seconds) reps <- reps * 2
  reps
}

benchmark_row <- function(backend, size, seconds, timed_bytes) {
  rate <- size / seconds / 1e9
  quartiles <- stats::quantile(rate, c(0.25, 0.75), names = FALSE)
  median <- stats::median(rate)
  data.frame(bytes = size, backend = backend, seconds = stats::median(seconds),
             gb_per_s = median, gb_per_s_low = quartiles[1L], gb_per_s_high = quartiles[2L],
             timed_bytes = timed_bytes,
             unsteady = rounds_disagree(median, quartiles[1L], quartiles[2L]))
}

# The rounds disagree when their quartiles span more than this share of the
# median: on a quiet machine they lie within a few per cent of it.
unsteady_spread <- 0.2

rounds_disagree <- function(median, low, high) (high - low) > unsteady_spread * median

# The line under a printed result with marked rows.
unsteady_note <- sprintf("! the rounds disagree: quartiles more than %d%% of the median apart",
                         round(100 * unsteady_spread))

# The smallest step Sys.time() takes here, the least of three whole steps
# (a busy host only lengthens one): a microsecond or less on most systems,
# but coarser clocks exist.
clock_tick <- function() {
  next_reading <- function(after) {
    repeat {
      now <- as.double(Sys.time())
      if (now > after) return(now)
    }
  }
  edge <- next_reading(as.double(Sys.time()))
  steps <- numeric(3)
  for (i in seq_along(steps)) {
    following <- next_reading(edge)
    steps[i] <- following - edge
    edge <- following
  }
  min(steps)
}

# Sys.time() resolves finer than proc.time(), which counts milliseconds.
time_reps <- function(count, x, reps) {
  start <- as.double(Sys.time())
  for (i in seq_len(reps)) count(x)
  as.double(Sys.time()) - start
}

# About half of the bytes are zero and the others spread over 1 to 255, in
# a quadratic pattern that repeats only every 65521 bytes (a prime, so no
# vector width or cache line sees it line up). No random numbers are drawn,
# and only the buffer itself is as large as the buffer.
benchmark_bytes <- function(n) {
  period <- 65521
  j <- seq_len(period) - 1
  q <- (j * j %% period * 40503 + 7 * j) %% period
  rep_len(as.raw(ifelse(q < period %/% 2, 0, q %% 255 + 1)), n)
}

# "4 KiB", "16 MiB": sizes in binary units, three significant digits.
size_label <- function(bytes) {
  power <- findInterval(bytes, 1024^(1:4))
  paste(as.character(signif(bytes / 1024^power, 3)),
        c("B", "KiB", "MiB", "GiB", "TiB")[power + 1L])
}

# The columns that print() and plot() read.
benchmark_columns <- c("bytes", "backend", "seconds", "gb_per_s", "gb_per_s_low", "gb_per_s_high",
                       "vs_base_r", "timed_bytes", "unsteady")

# A subset keeps the class while it keeps a row and every column the methods
# read; otherwise it is a plain data frame, which prints and plots as one.
#' @export
`[.vantrel_benchmark` <- function(x, ...) {
  subset <- NextMethod()
  if (!is.data.frame(subset) || (nrow(subset) > 0L && all(benchmark_columns %in% names(subset)))) {
    return(subset)
  }
  attr(subset, "times") <- NULL
  attr(subset, "round_seconds") <- NULL
  class(subset) <- setdiff(class(subset), "vantrel_benchmark")
  subset
}

#' @export
print.vantrel_benchmark <- function(x, ...) {
  cat(sprintf("Vantrel benchmark: GB/s, median of %d rounds of at least %g ms (quartiles)\n",
              attr(x, "times"), signif(attr(x, "round_seconds") * 1000, 3)))
  new_size <- c(TRUE, x$bytes[-1L] != x$bytes[-nrow(x)])
  lines <- sprintf("%9s  %-7s %8.2f  %8.2f - %-8.2f %8.1fx%s",
                   ifelse(new_size, size_label(x$bytes), ""), x$backend, x$gb_per_s,
                   x$gb_per_s_low, x$gb_per_s_high, x$vs_base_r, ifelse(x$unsteady, " !", ""))
  cat(sprintf("%9s  %-7s %8s  %19s  %9s\n", "size", "backend", "GB/s", "quartiles", "vs base R"))
  cat(lines, sep = "\n")
  if (any(x$timed_bytes < x$bytes)) {
    cat("base R timed on the first", size_label(base_r_bytes), "of larger buffers\n")
  }
  if (any(x$unsteady)) cat(unsteady_note, "\n", sep = "")
  invisible(x)
}

#' Plot a benchmark: speed against buffer size
#'
#' One line per backend, the median GB/s at each size with a bar from the
#' first to the third quartile, on logarithmic axes, so that base R, the
#' dashed black line, shows beside kernels a thousand times faster. A ring
#' marks each point whose rounds disagree (column `unsteady`, see
#' [simd_benchmark()]): its place among the others is not to be trusted.
#'
#' @param x A result of [simd_benchmark()], or any subset of its rows.
#' @param ... Passed on to [graphics::matplot()], for instance `main`,
#'   `ylim`, or `log = "x"` for a linear speed axis from zero.
#' @return `x`, invisibly.
#' @export
#' @examples
#' plot(simd_benchmark(bytes = c(4096, 65536), times = 3))
plot.vantrel_benchmark <- function(x, ...) {
  sizes <- sort(unique(x$bytes))
  style <- line_styles(unique(x$backend))
  at <- function(column) tapply(x[[column]], list(x$bytes, factor(x$backend, style$backend)), mean)
  settings <- list(type = "b", log = "xy", xaxt = "n", yaxt = "n", pch = 19, col = style$col,
                   lty = style$lty,
                   xlab = "buffer size", ylab = "GB/s (median)", main = "Counting non-zero bytes")
  choices <- list(...)
  settings[names(choices)] <- choices
  if (is.null(settings$ylim)) settings$ylim <- speed_range(x, grepl("y", settings$log))
  do.call(graphics::matplot, c(list(sizes, at("gb_per_s")), settings))
  graphics::axis(1, at = sizes, labels = size_label(sizes))
  # Plain numbers: a log axis would otherwise label in powers ("1e+02").
  speeds <- graphics::axTicks(2)
  graphics::axis(2, at = speeds, labels = vapply(speeds, format, "", scientific = FALSE))
  graphics::segments(sizes, at("gb_per_s_low"), sizes, at("gb_per_s_high"),
                     col = rep(style$col, each = length(sizes)))
  graphics::points(x$bytes[x$unsteady], x$gb_per_s[x$unsteady], pch = 1, cex = 2.2)
  key <- style
  if (any(x$unsteady)) {
    key <- rbind(key, data.frame(backend = "rounds disagree", col = 1L, lty = NA_integer_))
  }
  ring <- is.na(key$lty)
  graphics::legend("topleft", legend = key$backend, col = key$col, lty = key$lty,
                   pch = ifelse(ring, 1, 19), pt.cex = ifelse(ring, 2.2, 1), ncol = 3L, bty = "n")
  invisible(x)
}

# The backends in the order drawn, each with its colour and line type: base R,
# found by name, last in dashed black; the others solid in colours 2, 3, ...
line_styles <- function(backends) {
  backends <- c(setdiff(backends, "base R"), intersect("base R", backends))
  base_r <- backends == "base R"
  data.frame(backend = backends, col = ifelse(base_r, 1L, cumsum(!base_r) + 1L),
             lty = ifelse(base_r, 2L, 1L))
}

# The speed axis: from zero on a linear axis; on a log axis from just below
# the slowest quartile, both with room above the fastest for the legend.
speed_range <- function(x, log_axis) {
  high <- max(x$gb_per_s_high)
  if (!log_axis) return(c(0, 1.3 * high))
  low <- min(x$gb_per_s_low[x$gb_per_s_low > 0])
  c(low / 1.5, high * (high / low)^0.4 * 1.5)
}

# A number as a message shows it: by C's printf, since format() rounds
# through long double, which differs between machines (and under valgrind).
number_text <- function(x) sprintf("%.15g", x)
