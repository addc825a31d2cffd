# Files for the file-count tests, and the fresh R processes that read them
# while strace makes their reads misbehave.

# `n` bytes drawn from `values` (byte values), as a random run repeated:
# drawing every byte of a file of tens of MiB took minutes of the valgrind
# run. The run's length is no multiple of any power of two beyond 2, so
# every read, part and block edge meets other bytes.
random_bytes <- function(n, values) {
  run <- as.raw(sample(values, min(n, 2^20 + 4099), replace = TRUE))
  rep_len(run, n)
}

# A file of `n` bytes, a third of them zero, removed when the test ends.
local_byte_file <- function(n, env = parent.frame(), name = tempfile(fileext = ".bin")) {
  bytes <- random_bytes(n, c(0:255, integer(128)))
  writeBin(bytes, name)
  withr::defer(unlink(name), envir = env)
  name
}

read_bytes <- function(path) readBin(path, "raw", file.size(path))

# The descriptors this process holds, where the system lists them.
open_descriptors <- function() list.files("/proc/self/fd")

has_proc_fd <- function() dir.exists("/proc/self/fd")

# Runs `call` (R code, as text) in a fresh R under strace, which injects
# `fault` into the reads of `path` alone (positional reads, as the count
# makes them). Returns what the child printed:
# its next-to-last line is the count, formatted whole, the error's message
# or "interrupted"; its last says whether it holds the descriptors it held
# before the call. Its attribute "reads" is how many reads of `path` the
# child began, and "failed_at" the offsets of the reads the fault failed.
# Skips where strace cannot do that.
run_under_strace <- function(path, fault, call) {
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if(Sys.which("strace") == "", "no strace to make reads misbehave")
  code <- paste(
    "before <- list.files('/proc/self/fd')",
    sprintf("result <- tryCatch(sprintf('%%.0f', %s), error = conditionMessage,", call),
    "  interrupt = function(e) 'interrupted')",
    "cat(result, identical(before, list.files('/proc/self/fd')), sep = '\\n')",
    sep = "\n")
  withr::local_envvar(R_LIBS = paste(.libPaths(), collapse = .Platform$path.sep))
  trace <- withr::local_tempfile()
  out <- system2("strace", c("-f", "-qq", "-o", trace, "-P", path, "-e", "trace=pread64",
                             "-e", paste0("inject=pread64:", fault),
                             file.path(R.home("bin"), "Rscript"), "--vanilla", "-e", shQuote(code)),
                 stdout = TRUE, stderr = TRUE)
  skip_if(any(grepl("PTRACE|ptrace", out)), "strace cannot trace here")
  calls <- readLines(trace)
  failed <- regmatches(calls, regexec(", ([0-9]+)\\) += -1 [A-Z]+ .*INJECTED", calls))
  structure(out, reads = sum(grepl("pread64(", calls, fixed = TRUE) & !grepl("resumed>", calls, fixed = TRUE)),
            failed_at = as.numeric(vapply(Filter(length, failed), `[`, "", 2)))
}

# A file holding `bytes` (raw, or text written as it is), removed when the
# test ends.
local_file_of <- function(bytes, env = parent.frame(), fileext = ".txt") {
  path <- tempfile(fileext = fileext)
  writeBin(if (is.character(bytes)) charToRaw(bytes) else bytes, path)
  withr::defer(unlink(path), envir = env)
  path
}

# The bytes of a gzip file of one member holding `bytes`, as R writes it.
gzip_bytes <- function(bytes) {
  path <- tempfile(fileext = ".gz")
  on.exit(unlink(path))
  con <- gzfile(path, "wb")
  writeBin(if (is.character(bytes)) charToRaw(bytes) else bytes, con)
  close(con)
  read_bytes(path)
}

# Random lines of 1 to 120 printable bytes, ending in LF, CRLF or CR. None
# is empty: readLines() reads CR CR LF as three line ends.
random_text <- function(lines) {
  ends <- sample(c("\n", "\r\n", "\r"), lines, replace = TRUE, prob = c(6, 3, 1))
  body <- vapply(sample(1:120, lines, replace = TRUE), function(n) {
    rawToChar(as.raw(sample(32:126, n, replace = TRUE)))
  }, "")
  charToRaw(paste0(body, ends, collapse = ""))
}

# A file of `size` bytes in `dir` made by truncate, so that it is one hole,
# with `pieces` (raw vectors named by their 0-based offsets) written into
# it; removed when the test ends. Skips where truncate does not make a hole.
local_sparse_file <- function(size, pieces = list(), dir = tempdir(), env = parent.frame()) {
  skip_if(Sys.which("truncate") == "", "no truncate to make sparse files")
  path <- tempfile("sparse", tmpdir = dir)
  withr::defer(unlink(path), envir = env)
  status <- system2("truncate", c("-s", format(size, scientific = FALSE), shQuote(path)), stdout = FALSE, stderr = FALSE)
  skip_if(status != 0, paste("truncate cannot make a file of", size, "bytes in", dir))
  skip_if(!stores_holes(path), paste("the file system of", dir, "stores no holes"))
  con <- file(path, "r+b")
  for (offset in names(pieces)) {
    seek(con, as.numeric(offset), rw = "write")
    writeBin(pieces[[offset]], con)
  }
  close(con)
  path
}

# Whether the file takes less room than its size: du reports the room in
# KiB alike on Linux, macOS and the BSDs.
stores_holes <- function(path) {
  used <- suppressWarnings(as.numeric(sub("\\s.*", "", system2("du", c("-k", shQuote(path)), stdout = TRUE))))
  length(used) == 1 && !is.na(used) && used * 1024 < file.size(path)
}

# The cases of a table that a run can afford: all of them, or under
# valgrind and the arm64 emulator (VANTREL_ONE_BACKEND=true), where every
# instruction is emulated, the first and the last.
cases_to_run <- function(cases) {
  if (!every_instruction_emulated() || length(cases) <= 2) return(cases)
  cases[c(1, length(cases))]
}

# A file of 1 TiB in memory's file system, all hole but its last byte,
# removed when the test ends: reading its holes rather than skipping them
# takes minutes, so a count of it lasts until something stops it.
local_tebibyte_in_memory <- function(env = parent.frame()) {
  path <- tempfile(tmpdir = "/dev/shm")
  withr::defer(unlink(path), envir = env)
  con <- file(path, "wb")
  seek(con, 2^40 - 1, rw = "write")
  writeBin(as.raw(1), con)
  close(con)
  path
}

# The bytes of `bytes` compressed in `format` as the writers R has make
# them, one member, stream or frame; zstd by its command-line tool (NULL
# where it is missing) and BGZF by a small writer of blocks of `block`
# bytes, each a gzip member whose header gains the BC subfield, and the
# empty block that ends a BGZF file.
compressed_bytes <- function(bytes, format, block = 65280L) {
  if (is.character(bytes)) bytes <- charToRaw(bytes)
  switch(format,
    gzip = gzip_bytes(bytes),
    xz = memCompress(bytes, "xz"),
    bzip2 = memCompress(bytes, "bzip2"),
    zstd = zstd_bytes(bytes),
    BGZF = {
      starts <- if (length(bytes) == 0) integer(0) else seq(1L, length(bytes), by = block)
      blocks <- lapply(starts, function(at) bgzf_block(bytes[at:min(at + block - 1L, length(bytes))]))
      c(unlist(blocks), bgzf_block(raw(0)))
    })
}

# One BGZF block: a gzip member with the extra field BC holding its size less one.
bgzf_block <- function(bytes) {
  member <- gzip_bytes(bytes)
  stopifnot(member[4] == as.raw(0)) # R writes no optional header fields
  size <- length(member) + 8L - 1L
  c(member[1:3], as.raw(4), member[5:10], as.raw(c(6, 0, 0x42, 0x43, 2, 0, size %% 256L, size %/% 256L)),
    member[-(1:10)])
}

zstd_bytes <- function(bytes) tool_bytes(bytes, "zstd", "-q")

# `bytes` through a compressor's command-line tool with `args`; NULL where
# the tool is missing.
tool_bytes <- function(bytes, tool, args = character()) {
  if (Sys.which(tool) == "") return(NULL)
  input <- tempfile()
  output <- tempfile()
  on.exit(unlink(c(input, output)))
  writeBin(bytes, input)
  stopifnot(system2(tool, c(args, "-c", shQuote(input)), stdout = output) == 0)
  read_bytes(output)
}

# `bytes` as a file of units that decode on their own, each of `unit`
# bytes of text, as a threaded count spreads them: BGZF blocks by the small
# writer; zstd frames, each by zstd's tool, with a skippable frame and an
# empty frame after the first; one xz stream of blocks whose headers give
# their sizes, by xz's threaded encoder. NULL where the tool is missing.
units_bytes <- function(bytes, format, unit) {
  starts <- seq(1L, length(bytes), by = unit)
  pieces <- lapply(starts, function(at) bytes[at:min(at + unit - 1L, length(bytes))])
  switch(format,
    BGZF = compressed_bytes(bytes, "BGZF", unit),
    zstd = {
      frames <- lapply(pieces, zstd_bytes)
      if (is.null(frames[[1]])) return(NULL)
      skippable <- as.raw(c(0x5e, 0x2a, 0x4d, 0x18, 3, 0, 0, 0, 0x0a, 0x0d, 0x0a))
      c(frames[[1]], skippable, zstd_bytes(raw(0)), unlist(frames[-1]))
    },
    xz = tool_bytes(bytes, "xz", c("-0", "-T2", paste0("--block-size=", unit))))
}

# Whether this build reads the format, with a visible skip where it does not.
skip_without_decoder <- function(format) {
  formats <- file_formats()
  skip_if(is.na(formats$decoder[formats$format == format]), paste("this build does not read", format))
}
