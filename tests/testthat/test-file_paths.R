# Several paths in one call: counts named by path, NA for the files that
# cannot be counted when asked, and one bar for the whole call.

# The three counts of whole files, each as a function of paths and on_error.
file_counts <- list(
  nonzero = function(path, ...) count_nonzero_file(path, ...),
  byte = function(path, ...) count_byte_file(path, "\n", ...),
  lines = function(path, ...) count_lines_file(path, ...)
)

# The message the count of `path` alone stops with.
stop_message <- function(count, path) tryCatch({
  count(path)
  NA_character_
}, error = conditionMessage)

test_that("the counts of several paths are named by the paths as given; one path's is not", {
  here <- environment()
  paths <- c(local_file_of("a\nb\n", env = here), local_file_of("c", env = here))
  given <- c(first = paths[1], paths[2], paths[1])
  for (name in names(file_counts)) {
    count <- file_counts[[name]]
    one <- vapply(given, count, 0, USE.NAMES = FALSE)
    expect_identical(count(given), setNames(one, unname(given)), label = name)
    expect_identical(count(given[[1]]), one[1], label = name)
    expect_identical(count(given[[1]], on_error = "na"), one[1], label = name)
  }
})

test_that("with on_error = \"na\" the files that cannot be counted are NA, with one warning for all", {
  here <- environment()
  good <- local_file_of("one\ntwo\n", env = here)
  big <- local_byte_file(3 * 2^20, env = here) # read in several chunks, and in parts on threads
  cut_gzip <- local_file_of(head(gzip_bytes(strrep("a line\n", 5000)), -20), env = here, fileext = ".gz")
  bad <- c(file.path(tempdir(), "no-such-file.txt"), tempdir(), if (file.exists("/dev/zero")) "/dev/zero")
  paths <- c(good, bad[1], big, bad[-1], cut_gzip, good)
  failing <- paths %in% bad | (paths == cut_gzip)
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  before <- if (has_proc_fd()) open_descriptors()
  for (threads in cases_to_run(c(1, 3))) {
    simd_set_threads(threads)
    for (name in names(file_counts)) {
      count <- file_counts[[name]]
      label <- sprintf("%s on %d threads", name, threads)
      # A gzip file's stream is read only by the line count.
      fails <- failing & (paths != cut_gzip | name == "lines")
      expected <- setNames(vapply(paths, function(p) if (fails[paths == p][1]) NA_real_ else count(p), 0), paths)
      reasons <- vapply(paths[fails], function(p) stop_message(count, p), "")
      warning <- paste0(sum(fails), " of ", length(paths), " files could not be counted, giving NA:",
                        paste0("\n* ", reasons, collapse = ""))
      warnings <- list()
      counts <- withCallingHandlers(count(paths, on_error = "na"), warning = function(w) {
        warnings[[length(warnings) + 1]] <<- conditionMessage(w)
        invokeRestart("muffleWarning")
      })
      expect_identical(counts, expected, label = label)
      expect_identical(warnings, list(warning), label = label)
      # "stop", the default, stops at the first with its own message.
      expect_error(count(paths), reasons[[1]], fixed = TRUE, label = label)
      expect_error(count(paths, on_error = "stop"), reasons[[1]], fixed = TRUE, label = label)
    }
  }
  if (has_proc_fd()) expect_identical(open_descriptors(), before)
})

test_that("a warning shows the first five failures and how many more there were", {
  missing <- file.path(tempdir(), paste0("gone-", 1:7, ".bin"))
  shown <- "(\n\\* cannot open '[^\n]*gone-[1-5][.]bin': [^\n]+){5}"
  expect_warning(counts <- count_nonzero_file(missing, on_error = "na"),
                 paste0("^7 of 7 files could not be counted, giving NA:", shown, "\n\\* and 2 more$"))
  expect_identical(counts, setNames(rep(NA_real_, 7), missing))
  expect_warning(expect_identical(count_lines_file(missing[1], on_error = "na"), NA_real_),
                 "^1 of 1 file could not be counted, giving NA:\n\\* cannot open")
})

test_that("a bad on_error is refused, naming the call", {
  path <- local_file_of("a")
  wanted <- 'on_error must be "stop" or "na", not '
  cases <- list(
    list("skip", '"skip"'), list("NA", '"NA"'), list(NA_character_, "NA"),
    list(c("na", "stop"), "a character vector of length 2"),
    list(character(0), "an empty character vector"), list(TRUE, "a logical vector"), list(NULL, "NULL"),
    list(factor("na"), "a factor")
  )
  for (case in cases) {
    for (name in names(file_counts)) {
      error <- tryCatch(file_counts[[name]](path, on_error = case[[1]]), error = identity)
      expect_identical(conditionMessage(error), paste0(wanted, case[[2]]), label = name)
    }
  }
  error <- tryCatch(count_lines_file(path, on_error = "skip"), error = identity)
  expect_identical(conditionCall(error), quote(count_lines_file(path, on_error = "skip")))
})

test_that("a time limit stops a call with on_error = \"na\" and its bar writes few lines to a log", {
  skip_on_cran() # writes outside the session's temporary folder
  # There one drawing of the bar outlasts the limit, and cli's handler of
  # the bar's message takes the limit's error for its own and drops it: the
  # count of a tebibyte then runs on for hours.
  skip_if(every_instruction_emulated(), "a drawing of the bar outlasts the time limit")
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not(has_proc_fd() && dir.exists("/dev/shm"), "needs /proc/self/fd and /dev/shm")
  skip_if_not(all(c("cli_tick_pause", "cli_tick_resume") %in% ls(asNamespace("cli"))),
              "this cli cannot make every update due")
  withr::local_options(vantrel.skip_holes = FALSE, cli.dynamic = FALSE, cli.progress_show_after = 0.01)
  path <- local_tebibyte_in_memory()
  small <- local_file_of("a")
  # Every update due, as the tick of a terminal would make it; the log
  # gets a line only as often as the time since the start doubles.
  cli <- asNamespace("cli")
  cli$cli_tick_pause(TRUE)
  withr::defer(cli$cli_tick_resume(TRUE))
  lines <- character(0)
  before <- open_descriptors()
  withr::defer(setTimeLimit())
  expect_error(withCallingHandlers({
    setTimeLimit(elapsed = 1, transient = TRUE)
    count_nonzero_file(c(small, path, small), on_error = "na")
  }, message = function(m) {
    lines <<- c(lines, conditionMessage(m))
    invokeRestart("muffleMessage")
  }), "time limit")
  setTimeLimit()
  expect_identical(open_descriptors(), before)
  expect_gte(length(lines), 1)
  expect_lte(length(lines), 10) # 1 s from 0.01 s, doubling: 7 lines, and a last one
  # The first line may come before the large file's first read.
  expect_match(lines, "[12] of 3 files \\| [0-9.]+ (B|KiB|MiB|GiB|TiB) read")
})

# The lines the bar prints while `expr` runs, every update due.
lines_drawn <- function(expr) {
  with_ticks <- get("cli_with_ticks", envir = asNamespace("cli"))
  lines <- character(0)
  withCallingHandlers(with_ticks(expr), message = function(m) {
    lines <<- c(lines, conditionMessage(m))
    invokeRestart("muffleMessage")
  })
  lines
}

test_that("several files show one bar of files and bytes, one file a bar of its bytes, in binary units", {
  skip_if_not(exists("cli_with_ticks", envir = asNamespace("cli")), "this cli cannot make every update due")
  here <- environment()
  paths <- vapply(rep(3 * 2^20, 3), local_byte_file, "", env = here)
  # On one thread the caller reads every file, and the bar moves at each of
  # its reads; threads may count small files before any update is due.
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  several <- lines_drawn(count_nonzero_file(paths))
  expect_gt(length(several), 1)
  expect_match(several, "[0-3] of 3 files \\| [0-9.]+ (B|KiB|MiB) read")
  one <- lines_drawn(count_nonzero_file(paths[1]))
  expect_gt(length(one), 1)
  expect_match(one, "[0-9]+% \\| [0-9.]+ (B|KiB|MiB) of 3.0 MiB")
})
