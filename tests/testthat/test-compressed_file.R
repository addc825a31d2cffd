# Compressed files: every format told by its bytes gives its text's counts,
# also where a line end straddles two members, blocks or frames; broken
# streams are errors naming the file, the format and the decoder's reason;
# formats the package does not read are refused, never counted as text.

formats <- c("gzip", "BGZF", "zstd", "xz", "bzip2")
# How a failure names a file of each.
a_file_of <- list(gzip = "a gzip file", BGZF = "a BGZF file", zstd = "a zstd file", xz = "an xz file",
                  bzip2 = "a bzip2 file")
# Text cut in two pieces, each compressed on its own and the two joined
# with an empty member, block or frame between them.
texts <- list(
  list("LF", "one\ntwo\nthree\n", 4),
  list("CRLF astride the edge", "one\r\ntwo\r", "\nthree\r\n"),
  list("no final end", "one\ntwo", "\nthree"),
  list("an empty member", "", "one\n"),
  list("NUL bytes", as.raw(c(0x61, 0, 0x0a, 0)), as.raw(c(0, 0x0d, 0x0a, 0x62)))
)
piece <- function(x) if (is.character(x)) charToRaw(x) else x
pieces_of <- function(text) {
  if (is.numeric(text[[3]])) {
    all <- piece(text[[2]])
    return(list(all[seq_len(text[[3]])], all[-seq_len(text[[3]])]))
  }
  list(piece(text[[2]]), piece(text[[3]]))
}
# The joined compressed file; BGZF ends with its empty block once.
compressed_file_of <- function(pieces, format, env = parent.frame()) {
  parts <- lapply(pieces, compressed_bytes, format = format, block = 3L)
  if (format == "BGZF") parts <- lapply(parts, function(p) p[seq_len(length(p) - 28L)])
  empty <- compressed_bytes(raw(0), format)
  local_file_of(c(parts[[1]], empty, unlist(parts[-1])), env = env, fileext = ".bin")
}

test_that("every format's text is counted as the plain text and as readLines() reads it", {
  here <- environment()
  for (format in formats) {
    if (is.na(file_formats()$decoder[file_formats()$format == format]) ||
        (format == "zstd" && Sys.which("zstd") == "")) {
      expect_true(TRUE)
      next
    }
    for (text in texts) {
      pieces <- pieces_of(text)
      plain <- unlist(pieces)
      path <- compressed_file_of(pieces, format, env = here)
      label <- sprintf("%s, %s", format, text[[1]])
      expect_identical(count_lines_file(path), count_lines(plain), label = label)
      expect_identical(count_byte_file(path, 0, decompress = TRUE), count_byte(plain, 0), label = label)
      expect_identical(count_nonzero_file(path, decompress = TRUE), count_nonzero(plain), label = label)
      expect_identical(count_byte_file_blocks(path, "\n", 3, decompress = TRUE), count_byte_blocks(plain, "\n", 3),
                       label = label)
      expect_identical(count_nonzero_file_blocks(path, 2, decompress = TRUE), count_nonzero_blocks(plain, 2),
                       label = label)
      if (format %in% c("gzip", "xz", "bzip2") && !any(plain == 0))
        expect_identical(count_lines_file(path), as.double(length(readLines(path, warn = FALSE))), label = label)
      # As stored, the bytes are the compressed ones.
      expect_identical(count_nonzero_file(path), count_nonzero(read_bytes(path)), label = label)
    }
  }
})

# Formats of units that decode on their own, each unit of this many bytes
# of text: 3 MiB of random bytes, which barely compress, make parts of a
# MiB and more.
unit_formats <- list(list("BGZF", 65280L), list("zstd", 393216L), list("xz", 393216L))
# Random bytes without quotes, and astride every unit edge a CRLF inside a
# quoted field: a line end that ends no record.
units_text <- function(unit) {
  bytes <- as.raw(sample(c(0:33, 35:255, rep(10L, 40)), 3 * 2^20, replace = TRUE))
  edges <- seq(unit, length(bytes) - 4L, by = unit)
  for (i in -2:3) bytes[edges + i] <- charToRaw(",\"\r\na\"")[i + 3L]
  bytes
}
# The file of units for the case, or NULL where the build or the tool
# lacks the format.
local_units_file <- function(case, bytes, env = parent.frame()) {
  if (is.na(file_formats()$decoder[file_formats()$format == case[[1]]])) return(NULL)
  units <- units_bytes(bytes, case[[1]], case[[2]])
  if (is.null(units)) return(NULL)
  local_file_of(units, env = env, fileext = ".bin")
}
# The files of units this build and its tools make, each with its format
# and text, kept until the calling test ends; counted on one thread unless
# the test sets more.
local_units_files <- function(env = parent.frame()) {
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old), envir = env)
  files <- lapply(unit_formats, function(case) {
    bytes <- units_text(case[[2]])
    path <- local_units_file(case, bytes, env = env)
    if (!is.null(path)) list(format = case[[1]], bytes = bytes, path = path)
  })
  Filter(Negate(is.null), files)
}

test_that("BGZF blocks, zstd frames and xz blocks are read on several threads as on one, and bgzip's files too", {
  # BGZF is read by every build, so the table is never empty.
  for (file in local_units_files()) {
    expect_gt(file.size(file$path), 2 * 2^20)
    # xz's threads are liblzma's, from its release 5.4 on.
    if (file$format != "xz")
      expect_identical(file_formats()$threads[file_formats()$format == file$format], "several")
    for (threads in cases_to_run(c(1, 3, 8))) {
      simd_set_threads(threads)
      label <- sprintf("%s, %d threads", file$format, threads)
      expect_identical(count_lines_file(file$path), count_lines(file$bytes), label = label)
      expect_identical(count_records_file(file$path), count_records(file$bytes), label = label)
      expect_identical(count_byte_file(file$path, 0, decompress = TRUE), count_byte(file$bytes, 0), label = label)
    }
  }
  skip_if(Sys.which("bgzip") == "", "no bgzip")
  bytes <- units_text(65280L)
  plain <- local_file_of(bytes)
  system2("bgzip", c("-f", "-k", plain))
  withr::defer(unlink(paste0(plain, ".gz")))
  expect_identical(count_lines_file(paste0(plain, ".gz")), count_lines(bytes))
})

test_that("a truncated or corrupt file of units fails on several threads as on one, never with a short count", {
  here <- environment()
  for (file in local_units_files()) {
    units <- read_bytes(file$path)
    n <- length(units)
    # Cut inside a unit that a walk of three parts passes; bytes changed
    # inside the first part's units and inside the last's.
    broken <- list(truncated = units[seq_len(n * 0.6)],
                   `corrupt early` = replace(units, n %/% 5 + 0:3, as.raw(c(0xff, 0, 0x55, 0xaa))),
                   `corrupt late` = replace(units, n - n %/% 5 + 0:3, as.raw(c(0xff, 0, 0x55, 0xaa))))
    for (what in names(broken)) {
      broken_path <- local_file_of(broken[[what]], env = here, fileext = ".bin")
      messages <- vapply(c(1, 3), function(threads) {
        simd_set_threads(threads)
        tryCatch(paste("counted", count_lines_file(broken_path)), error = conditionMessage)
      }, "")
      label <- paste(file$format, what)
      expect_match(messages[1], sprintf("cannot decompress '%s', %s: [A-Za-z]", broken_path, a_file_of[[file$format]]),
                   fixed = FALSE, label = label)
      expect_identical(messages[2], messages[1], label = label)
    }
  }
})

test_that("only gzip members or zero padding may follow a gzip member", {
  member <- gzip_bytes("a\n")
  n <- length(member)
  cases <- list(
    list("a zlib stream", c(member, memCompress(charToRaw("b\nc\nd\n"), "gzip"))),
    list("78 9c and junk", c(member, as.raw(c(0x78, 0x9c)), charToRaw("junk"))),
    list("padding, then a byte", c(member, raw(100), as.raw(1))),
    list("a lone magic byte", c(member, as.raw(0x1f))),
    list("text", c(member, charToRaw("trailing text\n")))
  )
  for (case in cases) {
    path <- local_file_of(case[[2]], fileext = ".gz")
    expect_error(count_lines_file(path),
                 sprintf("cannot decompress '.*', a gzip file: the bytes after the last member, at offset %d, are not a gzip member", n),
                 label = case[[1]])
  }
  # Zero bytes after the last member are padding, as gzip -dc takes them.
  padded <- list(list(raw(1), 1), list(raw(5000), 1), list(c(gzip_bytes("b\n"), raw(3)), 2))
  for (case in padded) {
    path <- local_file_of(c(member, case[[1]]), fileext = ".gz")
    expect_identical(count_lines_file(path), case[[2]])
  }
})

test_that("a truncated or corrupt stream of each format is an error naming the file, the format and the reason", {
  skip_if_not(has_proc_fd(), "needs /proc/self/fd")
  text <- random_text(5000)
  before <- open_descriptors()
  for (format in formats) {
    compressed <- compressed_bytes(text, format)
    if (is.null(compressed) || is.na(file_formats()$decoder[file_formats()$format == format])) next
    n <- length(compressed)
    broken <- list(truncated = compressed[seq_len(n %/% 2)],
                   corrupt = replace(compressed, n %/% 2 + 0:3, as.raw(c(0xff, 0, 0x55, 0xaa))))
    for (what in names(broken)) {
      path <- local_file_of(broken[[what]], fileext = ".bin")
      expect_error(count_lines_file(path), sprintf("cannot decompress '%s', %s: [A-Za-z]", path, a_file_of[[format]]),
                   label = paste(format, what))
    }
  }
  expect_identical(open_descriptors(), before)
})

test_that("formats the package does not read are refused by name, never counted as text", {
  cases <- list(list("lz4", as.raw(c(0x04, 0x22, 0x4d, 0x18, 0x64, 0x40, 0xa7))),
                list("Unix compress", as.raw(c(0x1f, 0x9d, 0x90, 0x61, 0x0a))),
                list("lzip", c(charToRaw("LZIP"), as.raw(c(1, 0x0c, 0, 0x30)))))
  for (case in cases) {
    path <- local_file_of(c(case[[2]], charToRaw("\n\n\n")), fileext = ".txt")
    message <- sprintf("cannot count the text of '.*': it is in the %s format, and Vantrel reads gzip", case[[1]])
    expect_error(count_lines_file(path), message, label = case[[1]])
    expect_error(count_nonzero_file(path, decompress = TRUE), message, label = case[[1]])
    # As stored, they are bytes like any.
    expect_identical(count_byte_file(path, "\n"), 3 + sum(case[[2]] == 0x0a), label = case[[1]])
  }
})

test_that("a compressed file's bytes are counted as stored unless decompress is TRUE, and its ranges only so", {
  path <- local_file_of(gzip_bytes("a\nb\n"), fileext = ".gz")
  bytes <- read_bytes(path)
  expect_identical(count_byte_file(path, "\n"), count_byte(bytes, "\n"))
  expect_identical(count_byte_file(path, "\n", decompress = TRUE), 2)
  expect_identical(count_nonzero_file(path, 2, 5), count_nonzero(bytes[2:5]))
  expect_error(count_nonzero_file(path, 2, 5, decompress = TRUE),
               "cannot count a range of '.*': it is gzip-compressed; count the bytes of the whole file")
  expect_error(count_lines_file(path, 2), "cannot count a range of '.*': it is gzip-compressed; count the lines")
  for (bad in list(NA, "yes", c(TRUE, FALSE), 1))
    expect_error(count_nonzero_file(path, decompress = bad), "decompress must be TRUE or FALSE, not")
})

test_that("a gzip bomb is counted in bounded memory", {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
  # 512 members of 16 MiB of zeros: 8 GiB of text in 8 MiB. Where every
  # instruction is emulated, 64 of them: the bound is the same, the time not.
  members <- if (every_instruction_emulated()) 64 else 512
  path <- local_file_of(rep(gzip_bytes(raw(16 * 2^20)), members), fileext = ".gz")
  code <- paste(
    "peak <- function() as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1', grep('VmHWM', readLines('/proc/self/status'), value = TRUE)))",
    "library(Vantrel); before <- peak()",
    sprintf("n <- count_byte_file('%s', 0, decompress = TRUE)", path),
    "cat(n, peak() - before, sep = '\\n')", sep = "\n")
  withr::local_envvar(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", shQuote(code)), stdout = TRUE)
  expect_identical(out[1], format(members * 2^24, scientific = FALSE))
  expect_lt(as.numeric(out[2]), 32 * 1024) # KiB more at the peak
})

# Files whose text takes many seconds to count on two threads, in a few
# MiB: 200,000 BGZF blocks of 64 KiB of zeros (12 GiB of text); two zstd
# frames of 500,000 blocks each repeating a zero 128 KiB times (122 GiB);
# 800 xz streams of four blocks of 4 MiB of zeros (12.5 GiB), by xz's tool.
interrupted_files <- list(
  list("BGZF", function() c(rep(bgzf_block(raw(65280)), 2e5), bgzf_block(raw(0)))),
  list("zstd", function() {
    frame <- c(as.raw(c(0x28, 0xb5, 0x2f, 0xfd, 0, 0x38)), rep(as.raw(c(2, 0, 0x10, 0)), 5e5), as.raw(c(1, 0, 0)))
    rep(frame, 2)
  }),
  list("xz", function() {
    stream <- tool_bytes(raw(2^24), "xz", c("-0", "-T2", "--block-size=4MiB"))
    if (!is.null(stream)) rep(stream, 800)
  })
)

test_that("an interrupt stops a threaded count of each format of units and leaves no descriptor and no thread", {
  skip_on_cran()
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not(has_proc_fd() && dir.exists("/proc/self/task"), "needs /proc/self/fd and /proc/self/task")
  withr::local_envvar(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  here <- environment()
  for (case in interrupted_files) {
    bytes <- if (!is.na(file_formats()$decoder[file_formats()$format == case[[1]]])) case[[2]]()
    if (is.null(bytes)) {
      expect_true(TRUE)
      next
    }
    path <- local_file_of(bytes, env = here, fileext = ".bin")
    code <- paste(
      "Vantrel::simd_set_threads(2)",
      "fds <- list.files('/proc/self/fd'); tasks <- length(list.files('/proc/self/task'))",
      "system(sprintf('(sleep 1; kill -INT %d) &', Sys.getpid()))",
      "started <- Sys.time()",
      sprintf("result <- tryCatch(Vantrel::count_lines_file('%s'), interrupt = function(e) 'interrupted')", path),
      "cat(result, as.double(Sys.time() - started, units = 'secs') < 3,",
      "    identical(fds, list.files('/proc/self/fd')), tasks == length(list.files('/proc/self/task')), sep = '\\n')",
      sep = "\n")
    out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", "-e", shQuote(code)), stdout = TRUE,
                   stderr = TRUE)
    expect_identical(tail(out, 4), c("interrupted", "TRUE", "TRUE", "TRUE"), label = case[[1]])
  }
})

test_that("a format whose library the build lacks is refused with what to install", {
  formats <- file_formats()
  lacking <- intersect(formats$format[is.na(formats$decoder)], c("zstd", "xz", "bzip2"))
  skip_if(length(lacking) == 0, "this build reads zstd, xz and bzip2")
  magic <- list(zstd = as.raw(c(0x28, 0xb5, 0x2f, 0xfd)), xz = as.raw(c(0xfd, 0x37, 0x7a, 0x58, 0x5a, 0)),
                bzip2 = charToRaw("BZh9"))
  library_of <- c(zstd = "libzstd", xz = "liblzma", bzip2 = "libbz2")
  for (format in lacking) {
    path <- local_file_of(c(magic[[format]], charToRaw("\n\n")))
    expect_error(count_lines_file(path),
                 sprintf("it is in the %s format, and the package was built without %s; install %s-dev",
                         format, library_of[[format]], library_of[[format]]), label = format)
  }
})

test_that("many paths in one call mix formats and keep their order", {
  here <- environment()
  text <- random_text(2000)
  made <- Filter(Negate(is.null), lapply(formats, function(format) {
    if (is.na(file_formats()$decoder[file_formats()$format == format])) return(NULL)
    bytes <- compressed_bytes(text, format)
    if (is.null(bytes)) NULL else local_file_of(bytes, env = here, fileext = ".bin")
  }))
  plain <- local_file_of(text)
  paths <- unlist(c(plain, made, plain, rev(made)))
  old <- simd_set_threads(1)
  withr::defer(simd_set_threads(old))
  for (threads in c(1, 4)) {
    simd_set_threads(threads)
    expect_identical(count_lines_file(paths), setNames(rep(count_lines(text), length(paths)), paths),
                     label = paste(threads, "threads"))
    expect_identical(count_byte_file(paths, "\n", decompress = TRUE),
                     setNames(rep(count_byte(text, "\n"), length(paths)), paths))
    expect_identical(count_byte_file(paths, "\n"), vapply(paths, function(p) count_byte(read_bytes(p), "\n"), 0))
  }
})
