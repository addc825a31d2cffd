# Files are read in chunks of 256 KiB, so every MiB ends one too: sizes and
# block sizes that end on a chunk, inside one, and at the file's end,
# against the bytes read by R.

test_that("files count as the bytes R reads from them, on every backend", {
  local_auto_backend()
  test <- environment()
  paths <- vapply(c(0, 1, 4096, 2^18 + 1, 2^20, 2^20 + 1, 1e6, 10e6 + 17), local_byte_file, "", env = test)
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (path in paths) {
      expected <- sum(read_bytes(path) != as.raw(0))
      expect_identical(count_nonzero_file(path), as.double(expected),
                       label = sprintf("%s, %.0f bytes", backend, file.size(path)))
    }
  }
})

test_that("block maps of files match those of the bytes read, blocks ending at the end or not", {
  local_auto_backend()
  cases <- data.frame(
    bytes = c(0, 1, 1e6, 1e6, 10e6 + 17, 10e6 + 17, 10e6 + 17, 10e6 + 17, 10e6 + 17, 10e6 + 17),
    size = c(4096, 1, 1e6, 3, 4096, 10e6 + 17, 5e6 + 8, 2^20, 3 * 2^20 + 5, .Machine$integer.max)
  )
  test <- environment()
  paths <- vapply(unique(cases$bytes), local_byte_file, "", env = test)
  cases$path <- paths[match(cases$bytes, unique(cases$bytes))]
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (i in seq_len(nrow(cases))) {
      expect_identical(count_nonzero_file_blocks(cases$path[i], cases$size[i]),
                       count_nonzero_blocks(read_bytes(cases$path[i]), cases$size[i]),
                       label = sprintf("%s, %.0f bytes in blocks of %.0f", backend, cases$bytes[i], cases$size[i]))
    }
  }
})

test_that("block devices are counted as the bytes they hold", {
  skip_on_cran() # attaches a loop device
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if(Sys.info()[["effective_user"]] != "root" || Sys.which("losetup") == "",
          "needs root and losetup for a loop device")
  path <- local_byte_file(3 * 2^20 + 512) # whole 512-byte sectors
  device <- suppressWarnings(system2("losetup", c("--find", "--show", path), stdout = TRUE, stderr = FALSE))
  skip_if(length(device) != 1 || !startsWith(device, "/dev/"), "no loop device could be attached")
  withr::defer(system2("losetup", c("--detach", device)))
  bytes <- read_bytes(path)
  expect_identical(count_nonzero_file(device), as.double(sum(bytes != as.raw(0))))
  expect_identical(count_nonzero_file_blocks(device, 4096), count_nonzero_blocks(bytes, 4096))
})

test_that("files the system sizes at 0 are read to their end", {
  skip_if_not(file.exists("/proc/self/cmdline"), "needs /proc/self/cmdline")
  # The arguments of this process, separated by zero bytes: the same on
  # every read, and longer than the size its stat reports.
  bytes <- readBin("/proc/self/cmdline", "raw", 2^20)
  expect_identical(count_nonzero_file("/proc/self/cmdline"), as.double(sum(bytes != as.raw(0))))
  expect_identical(count_nonzero_file_blocks("/proc/self/cmdline", 7), count_nonzero_blocks(bytes, 7))
})

test_that("paths are expanded and may hold non-ASCII characters", {
  name <- "d\u00e9j\u00e0-\u4e2d\u6587.bin"
  skip_if(enc2native(name) != name && .Platform$OS.type != "windows",
          "the native encoding cannot hold the name")
  path <- local_byte_file(5000, name = file.path(tempdir(), name))
  expect_identical(count_nonzero_file(path), as.double(sum(read_bytes(path) != as.raw(0))))
  expect_identical(count_nonzero_file_blocks(path, 4096), count_nonzero_blocks(read_bytes(path), 4096))

  home <- withr::local_tempdir()
  withr::local_envvar(HOME = home, R_USER = home)
  writeBin(as.raw(c(0, 1, 2)), file.path(home, "in_home.bin"))
  expect_identical(count_nonzero_file("~/in_home.bin"), 2)
})

test_that("what is not a regular file or a block device is refused by name", {
  missing <- file.path(tempdir(), "no-such-file.bin")
  refusals <- list(
    list(tempdir(), "cannot count '.*': it is a directory, not a regular file or block device"),
    list(missing, "cannot open '.*no-such-file.bin': No such file or directory")
  )
  if (file.exists("/dev/zero"))
    refusals <- c(refusals, list(list("/dev/zero", "cannot count '/dev/zero': it is a character device")))
  for (refusal in refusals) {
    expect_error(count_nonzero_file(refusal[[1]]), refusal[[2]])
    expect_error(count_nonzero_file_blocks(refusal[[1]], 4096), refusal[[2]])
  }
})

test_that("a FIFO is refused at once, without waiting for a writer", {
  skip_on_os("windows")
  skip_if(Sys.which("mkfifo") == "", "no mkfifo")
  fifo <- file.path(withr::local_tempdir(), "fifo")
  system2("mkfifo", fifo)
  expect_error(count_nonzero_file(fifo), "cannot count '.*fifo': it is a FIFO")
})

test_that("a file without read permission is refused by name", {
  skip_on_os("windows")
  path <- local_byte_file(10)
  Sys.chmod(path, "000")
  message <- "cannot open '.*': Permission denied"
  if (Sys.info()[["effective_user"]] != "root") {
    expect_error(count_nonzero_file(path), message)
  } else {
    # root reads any file; without the capabilities that let it, it cannot
    skip_if(Sys.which("setpriv") == "", "running as root, and no setpriv to drop the read override")
    no_override <- "-dac_override,-dac_read_search"
    code <- sprintf("cat(tryCatch(Vantrel::count_nonzero_file('%s'), error = conditionMessage))", path)
    withr::local_envvar(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
    out <- system2("setpriv", c(paste0("--inh-caps=", no_override), paste0("--bounding-set=", no_override),
                                file.path(R.home("bin"), "Rscript"), "--vanilla", "-e", shQuote(code)),
                   stdout = TRUE, stderr = TRUE)
    expect_match(out[length(out)], message)
  }
})

test_that("a read that fails part-way is an error naming the path and the reason", {
  path <- local_byte_file(5 * 2^20)
  # The third read of the file fails with EIO.
  out <- run_under_strace(path, "error=EIO:when=3", sprintf("Vantrel::count_nonzero_file('%s')", path))
  expect_length(attr(out, "failed_at"), 1)
  expect_match(out[length(out) - 1], sprintf("cannot read '.*' after %.0f bytes: Input/output error",
                                             attr(out, "failed_at")))
  expect_identical(out[length(out)], "TRUE")
})

test_that("a time limit stops a long count between chunks and leaves no descriptor open", {
  skip_on_cran() # writes outside the session's temporary folder
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not(has_proc_fd() && file.exists("/proc/self/io") && dir.exists("/dev/shm"),
              "needs /proc/self/fd, /proc/self/io and /dev/shm")
  # Its holes are read, not skipped, so that the count lasts.
  withr::local_options(vantrel.skip_holes = FALSE)
  path <- local_tebibyte_in_memory()
  size <- file.size(path)
  bytes_read <- function() {
    io <- readLines("/proc/self/io")
    as.double(sub("^rchar: ", "", io[startsWith(io, "rchar:")]))
  }

  before <- open_descriptors()
  read_before <- bytes_read()
  withr::defer(setTimeLimit())
  expect_error({
    setTimeLimit(elapsed = 0.5, transient = TRUE)
    count_nonzero_file(path)
  }, "time limit")
  setTimeLimit()
  expect_lt(bytes_read() - read_before, size / 2)
  expect_identical(open_descriptors(), before)
})

test_that("an error raised while the bar is drawn is the error the count gives", {
  # The first drawing fails; the count's cleanup, which ends the bar, draws
  # it again, and that second failure must not take the first one's place.
  # cli hands each line it draws to the function of cli.default_handler.
  skip_if_not(exists("cli_with_ticks", envir = asNamespace("cli")), "this cli cannot make every update due")
  with_ticks <- get("cli_with_ticks", envir = asNamespace("cli"))
  path <- local_byte_file(3e6)
  counts <- list(function() count_nonzero_file(path), function() count_nonzero_file_blocks(path, 4096),
                 function() count_nonzero_file(c(path, path), on_error = "na"))
  for (count in counts) {
    drawings <- 0
    withr::local_options(cli.default_handler = function(message) {
      drawings <<- drawings + 1
      stop(if (drawings == 1) "the first drawing failed" else "a later drawing failed")
    })
    expect_error(with_ticks(count()), "the first drawing failed")
    expect_gt(drawings, 1) # the cleanup did draw again
  }
})

test_that("refusals and counts leave no descriptor open", {
  skip_if_not(has_proc_fd(), "needs /proc/self/fd")
  path <- local_byte_file(3e6)
  before <- open_descriptors()
  count_nonzero_file(path)
  count_nonzero_file_blocks(path, 4096)
  try(count_nonzero_file(tempdir()), silent = TRUE)
  try(count_nonzero_file("/dev/zero"), silent = TRUE)
  expect_identical(open_descriptors(), before)
})

test_that("bad paths and block sizes are refused with the argument named", {
  path <- local_byte_file(10)
  cases <- list(
    list(quote(count_nonzero_file(1)), "path must be a character vector of file names, not a double vector"),
    list(quote(count_nonzero_file(NULL)), "path must be a character vector of file names, not NULL"),
    list(quote(count_nonzero_file(1L)), "path must be a character vector of file names, not an integer vector"),
    list(quote(count_nonzero_file(list("a"))), "path must be a character vector of file names, not a list"),
    list(quote(count_nonzero_file(factor("a"))), "path must be a character vector of file names, not a factor"),
    list(quote(count_nonzero_file(NA_character_)), "path[1] must be a file name, not NA"),
    list(bquote(count_nonzero_file(c(.(path), NA))), "path[2] must be a file name, not NA"),
    list(quote(count_nonzero_file_blocks(1, 4096)), "path must be a single file name, not a double vector"),
    list(quote(count_nonzero_file_blocks(c("a", "b"), 4096)),
         "path must be a single file name, not a character vector of length 2"),
    list(quote(count_nonzero_file_blocks(NA_character_, 4096)), "path must be a single file name, not NA"),
    list(quote(count_nonzero_file_blocks(NULL, 4096)), "path must be a single file name, not NULL"),
    list(bquote(count_nonzero_file_blocks(.(path), 0)), "size must be at least 1, not 0"),
    list(bquote(count_nonzero_file_blocks(.(path), 1.5)), "size must be a whole number, not 1.5"),
    list(bquote(count_nonzero_file_blocks(.(path), 2^31)),
         "size must be at most .Machine$integer.max = 2147483647, not 2147483648"),
    list(bquote(count_nonzero_file_blocks(.(path), NA)), "size must be a whole number, not NA")
  )
  for (case in cases) expect_error(eval(case[[1]]), case[[2]], fixed = TRUE)
})

test_that("a vector of paths gives one count per file, in order; the first that fails names itself", {
  test <- environment()
  paths <- vapply(c(1e6, 0, 3 * 2^20 + 1), local_byte_file, "", env = test)
  expected <- vapply(paths, function(path) as.double(sum(read_bytes(path) != as.raw(0))), 0)
  expect_identical(count_nonzero_file(c(paths, paths[1])), c(expected, expected[1]))
  expect_identical(count_nonzero_file(paths[1]), expected[[1]]) # one path: no name
  expect_identical(count_nonzero_file(character(0)), double(0))
  missing <- file.path(tempdir(), "gone.bin")
  expect_error(count_nonzero_file(c(paths[1], missing, paths[2])), "cannot open '.*gone.bin': No such file")
})

test_that("short counts print nothing", {
  path <- local_byte_file(5 * 2^20)
  expect_silent(count_nonzero_file(path))
  expect_silent(count_nonzero_file_blocks(path, 4096))
})
