# Files that do what regular files seldom do: grow while they are read, come
# back in short or interrupted reads, block, or are no files at all; and
# names that the native encoding cannot hold.

# The count `expr` makes, while every progress update is due and each of the
# first `times` lines the bar prints appends `bytes` random bytes to `path`.
# Each update draws the bar in R, which is most of the test's time (minutes
# under valgrind): the files are as small as their cases allow, and each
# growth is one read of the count.
count_while_growing <- function(expr, path, times = 3, bytes = 2^18) {
  with_ticks <- get("cli_with_ticks", envir = asNamespace("cli"))
  grown <- 0
  grow <- function(message) {
    if (grown < times) {
      grown <<- grown + 1
      con <- file(path, "ab")
      writeBin(as.raw(sample.int(255, bytes, replace = TRUE)), con)
      close(con)
    }
    invokeRestart("muffleMessage")
  }
  count <- withCallingHandlers(with_ticks(expr), message = grow)
  expect_identical(grown, times, label = "the times the file grew while it was counted")
  count
}

test_that("a file that grows while it is counted is read to its end, its bar kept full", {
  skip_if_not(exists("cli_with_ticks", envir = asNamespace("cli")), "this cli cannot make every update due")
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  # On one thread, a file of a few reads, and on two, where the last part
  # reads on: the least file that two threads read.
  for (case in list(c(size = 2^20 + 3, threads = 1), c(size = 16 * 2^20 + 3, threads = 2))) {
    simd_set_threads(case[["threads"]])
    path <- local_byte_file(case[["size"]])
    count <- count_while_growing(count_nonzero_file(path), path)
    expect_identical(count, as.double(sum(read_bytes(path) != as.raw(0))), label = case[["threads"]])
    blocks <- count_while_growing(count_nonzero_file_blocks(path, 4096), path)
    expect_identical(blocks, count_nonzero_blocks(read_bytes(path), 4096), label = case[["threads"]])
  }
})

# Waits until the process `pid` sleeps in the system, as a writer that
# opens a FIFO does until a reader comes.
wait_until_sleeping <- function(pid, name) {
  stat <- sprintf("/proc/%d/stat", pid)
  skip_if_not(file.exists(stat), "no /proc to tell whether a process waits")
  for (i in 1:100) {
    fields <- strsplit(readLines(stat, warn = FALSE), " ")[[1]]
    if (identical(fields[2], sprintf("(%s)", name)) && identical(fields[3], "S")) return(invisible())
    Sys.sleep(0.05)
  }
  skip("the writer did not come to wait on the FIFO")
}

test_that("a FIFO is refused without being opened: a writer waiting on it keeps waiting", {
  skip_on_os("windows")
  skip_if(Sys.which("mkfifo") == "", "no mkfifo")
  skip_if_not_installed("processx")
  path <- file.path(withr::local_tempdir(), "fifo")
  system2("mkfifo", path)
  writer <- processx::process$new("sh", c("-c", sprintf("echo written > '%s'", path)))
  withr::defer(writer$kill())
  wait_until_sleeping(writer$get_pid(), "sh")
  expect_error(count_nonzero_file(path), "cannot count '.*fifo': it is a FIFO")
  expect_error(count_nonzero_file_blocks(path, 4096), "it is a FIFO")
  Sys.sleep(0.2) # a released writer would be dead of SIGPIPE by now
  expect_true(writer$is_alive())
  reader <- fifo(path, "r", blocking = TRUE)
  expect_identical(readLines(reader), "written")
  close(reader)
  writer$wait(5000)
  expect_identical(writer$get_exit_status(), 0L)
})

test_that("a socket is refused as a socket", {
  skip_on_os("windows")
  python <- Sys.which("python3")
  skip_if(python == "", "no python3 to make a socket")
  socket <- file.path(withr::local_tempdir(), "socket")
  system2(python, c("-c", shQuote(sprintf("import socket; socket.socket(socket.AF_UNIX).bind('%s')", socket))))
  skip_if_not(file.exists(socket), "python3 made no socket")
  expect_error(count_nonzero_file(socket),
               "cannot count '.*socket': it is a socket, not a regular file or block device")
})

test_that("reads that come back short are not taken for the end", {
  # The kernel's symbol list comes a page or so a read, and is the same on
  # every read.
  path <- "/proc/kallsyms"
  skip_if_not(file.exists(path) && file.access(path, 4) == 0, "no /proc/kallsyms to read")
  bytes <- readBin(path, "raw", 2^28)
  skip_if(length(bytes) < 2^21, "too few kernel symbols to fill two reads")
  expect_identical(count_nonzero_file(path), as.double(sum(bytes != as.raw(0))))
  expect_identical(count_nonzero_file_blocks(path, 4096), count_nonzero_blocks(bytes, 4096))
})

test_that("reads cut short by a signal are read again, and the count stays exact", {
  path <- local_byte_file(5 * 2^20)
  expected <- sprintf("%.0f", sum(read_bytes(path) != as.raw(0)))
  out <- run_under_strace(path, "error=EINTR:when=2..4", sprintf("Vantrel::count_nonzero_file('%s')", path))
  expect_identical(out[length(out) - 1:0], c(expected, "TRUE"))
})

test_that("an interrupt that cuts a read short stops the count at once, not at the chunk's end", {
  path <- local_byte_file(5 * 2^20)
  out <- run_under_strace(path, "error=EINTR:signal=INT:when=3", sprintf("Vantrel::count_nonzero_file('%s')", path))
  expect_identical(out[length(out) - 1:0], c("interrupted", "TRUE"))
  expect_identical(attr(out, "reads"), 3L)
})

test_that("a read that blocks gives way to an interrupt", {
  skip_on_cran() # reads the kernel's log
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not_installed("processx")
  # Sized 0 as a regular file, it blocks until the kernel logs something.
  skip_if_not(file.access("/proc/kmsg", 4) == 0, "no readable /proc/kmsg")
  code <- "cat(tryCatch(Vantrel::count_nonzero_file('/proc/kmsg'), interrupt = function(e) 'interrupted'))"
  child <- processx::process$new(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", code), stdout = "|",
                                 env = c("current", R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep)))
  withr::defer(child$kill())
  holds_kmsg <- function() {
    links <- Sys.readlink(list.files(sprintf("/proc/%d/fd", child$get_pid()), full.names = TRUE))
    "/proc/kmsg" %in% links
  }
  for (i in 1:200) {
    if (!child$is_alive() || holds_kmsg()) break
    Sys.sleep(0.05)
  }
  skip_if_not(child$is_alive(), "the child ended before it read /proc/kmsg")
  # Again and again, should the first come between opening and reading.
  for (i in 1:50) {
    if (!child$is_alive()) break
    child$interrupt()
    Sys.sleep(0.1)
  }
  child$wait(2000)
  if (child$is_alive()) {
    child$kill()
    fail("the count read on through 50 interrupts")
  } else {
    expect_identical(child$read_all_output(), "interrupted")
  }
})

test_that("a name the native encoding cannot hold is refused, not taken for another file", {
  skip_on_os("windows")
  folder <- withr::local_tempdir()
  # The name R 4.2's translation gives "caf\u00e9" where it cannot be written.
  writeBin(as.raw(1:3), file.path(folder, "caf<U+00E9>"))
  code <- sprintf(paste(
    "if (l10n_info()[['UTF-8']]) cat('no C locale') else",
    "cat(tryCatch(Vantrel::count_nonzero_file('%s/caf\\u00e9'), error = conditionMessage))"), folder)
  out <- withr::with_envvar(c(LC_ALL = "C"), run_in_fresh_r(code))
  skip_if(out == "no C locale", "the C locale cannot be set")
  expect_match(out, "cannot open '.*caf<U\\+00E9>': the name cannot be translated to the native encoding")
})

test_that("a name longer than the system's limit is refused, not cut to another file's", {
  skip_on_os("windows")
  withr::local_dir(withr::local_tempdir())
  writeBin(charToRaw("a\nb\n"), "small")
  # R 4.2 expands a name into 4095 bytes with a warning only: here "small".
  cut_to_small <- paste0(strrep("./", 2045), "small", "_does_not_exist/at/all")
  # Past R's limit on a message's length, which would cut off the reason.
  past_message_limit <- paste0(strrep("./", 6000), "small", "/at/all")
  # Long only once `~` is expanded.
  long_at_home <- paste0("~/", strrep("./", 2047), "small")
  cases <- list(
    list(cut_to_small, "^cannot open '(\\./){30}\\.\\.\\..*_does_not_exist/at/all': File name too long$"),
    list(past_message_limit, "^cannot open '(\\./){30}\\.\\.\\..*\\./small/at/all': File name too long$"),
    list(long_at_home, "^cannot open '~/(\\./){29}\\.\\.\\..*\\./small': File name too long$")
  )
  for (case in cases) {
    for (count in list(count_lines_file, count_nonzero_file, function(p) count_byte_file_blocks(p, 10, 2))) {
      warnings <- character(0)
      message <- withCallingHandlers(
        tryCatch(count(case[[1]]), error = conditionMessage),
        warning = function(w) {
          warnings <<- c(warnings, conditionMessage(w))
          invokeRestart("muffleWarning")
        })
      expect_match(message, case[[2]], label = substr(case[[1]], nchar(case[[1]]) - 20, nchar(case[[1]])))
      expect_lt(nchar(message, "bytes"), 200)
      expect_identical(warnings, character(0))
    }
  }
  expect_identical(unname(count_lines_file(c("small", paste0(strrep("./", 2000), "small")))), c(2, 2))
})
