# Files are read in chunks of 256 KiB, so every MiB ends one too: sizes
# that end on a chunk, inside one and at the file's end, for byte values at
# both ends of the range, against the bytes R reads.

test_that("files count the bytes equal to a value, as R reads them, on every backend", {
  local_auto_backend()
  test <- environment()
  paths <- vapply(c(0, 1, 2^20, 2^20 + 1, 10e6 + 17), local_byte_file, "", env = test)
  values <- list(0, 10L, 255, as.raw(128), "a")
  contents <- setNames(lapply(paths, read_bytes), paths) # several paths give counts named by path
  expected <- lapply(values, function(value) {
    byte <- if (is.character(value)) charToRaw(value) else as.raw(value)
    vapply(contents, function(bytes) as.double(sum(bytes == byte)), 0)
  })
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (i in seq_along(values))
      expect_identical(count_byte_file(paths, values[[i]]), expected[[i]],
                       label = sprintf("%s, bytes equal to %s", backend, format(values[[i]])))
  }
})

test_that("block maps count the bytes of a value in each block, blocks ending at the end or not", {
  local_auto_backend()
  path <- local_byte_file(10e6 + 17)
  bytes <- read_bytes(path)
  cases <- expand.grid(byte = c(0, 7, 255), size = c(1, 4096, 2^20, 3 * 2^20 + 5, 10e6 + 17))
  for (backend in backends_to_sweep()) {
    simd_set_backend(backend)
    for (i in seq_len(nrow(cases))) {
      expect_identical(count_byte_file_blocks(path, cases$byte[i], cases$size[i]),
                       count_byte_blocks(bytes, cases$byte[i], cases$size[i]),
                       label = sprintf("%s, byte %d in blocks of %.0f", backend, cases$byte[i], cases$size[i]))
    }
  }
  expect_identical(count_byte_file_blocks(local_file_of(raw(0)), 0, 4096), integer(0))
})

test_that("a byte count with \"\\n\" is what wc -l prints", {
  skip_if(Sys.which("wc") == "", "no wc")
  path <- local_file_of(random_text(5000))
  expect_identical(count_byte_file(path, "\n"), as.double(system2("wc", c("-l", "<", shQuote(path)), stdout = TRUE)))
})

test_that("a gzip file is counted as the bytes it holds, not inflated", {
  path <- local_file_of(gzip_bytes(random_text(1000)), fileext = ".gz")
  expect_identical(count_byte_file(path, 0x8b), as.double(sum(read_bytes(path) == as.raw(0x8b))))
})

test_that("bad bytes, paths and block sizes are refused with the argument named", {
  path <- local_byte_file(10)
  bytes <- list(
    list(256, "byte must be at most 255, not 256"),
    list(-1, "byte must be at least 0, not -1"),
    list(1.5, "byte must be a whole number, not 1.5"),
    list("ab", "byte must be a string of one byte, not \"ab\" (2 bytes)"),
    list("", "byte must be a string of one byte, not \"\" (0 bytes)"),
    list(NA, "byte must be a raw value, a whole number from 0 to 255 or a one-byte string, not NA"),
    list(raw(2), "byte must be a single byte, not a raw vector of length 2"),
    list(NULL, "byte must be a raw value, a whole number from 0 to 255 or a one-byte string, not NULL")
  )
  for (byte in bytes) {
    expect_error(count_byte_file(path, byte[[1]]), byte[[2]], fixed = TRUE)
    expect_error(count_byte_file_blocks(path, byte[[1]], 4096), byte[[2]], fixed = TRUE)
  }
  calls <- list(
    list(quote(count_byte_file(1, 0)), "path must be a character vector of file names, not a double vector"),
    list(bquote(count_byte_file(c(.(path), NA), 0)), "path[2] must be a file name, not NA"),
    list(quote(count_byte_file_blocks(c("a", "b"), 0, 4096)),
         "path must be a single file name, not a character vector of length 2"),
    list(bquote(count_byte_file_blocks(.(path), 0, 0)), "size must be at least 1, not 0")
  )
  for (call in calls) expect_error(eval(call[[1]]), call[[2]], fixed = TRUE)
  # Every argument is checked before any file is opened.
  expect_error(count_byte_file(file.path(tempdir(), "missing"), 256), "byte must be at most 255")
})

test_that("of several files, the first that fails stops the count with its name, and none stays open", {
  skip_if_not(has_proc_fd(), "needs /proc/self/fd")
  path <- local_byte_file(3e6)
  missing <- file.path(tempdir(), "not-there.bin")
  before <- open_descriptors()
  expect_error(count_byte_file(c(path, missing, path), 0),
               "cannot open '.*not-there.bin': No such file or directory")
  expect_error(count_byte_file(c(path, tempdir()), 0), "it is a directory")
  expect_identical(open_descriptors(), before)
  expect_identical(count_byte_file(character(0), 0), double(0))
})
