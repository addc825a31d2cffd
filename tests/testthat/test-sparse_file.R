# Files with holes, as truncate makes them: where the system reports holes
# only their data is read, and every count is what reading every byte gives.

MiB <- 2^20

# Bytes of data: zeros, line ends, a counted byte and others.
sparse_data <- function(n, last = NULL) {
  bytes <- as.raw(sample(c(0, 0, 10, 13, 65, 66, 255), n, replace = TRUE))
  if (!is.null(last)) bytes[n] <- charToRaw(last)
  bytes
}

# Name, size, pieces (raw vectors named by their 0-based offsets).
sparse_cases <- list(
  list("data at the start", 3 * MiB, list("0" = sparse_data(5000, "\n"))),
  list("data at the end", 3 * MiB, list("3140728" = sparse_data(5000))),
  list("data across a chunk edge", 3 * MiB, list("1045576" = sparse_data(6000, "\r"))),
  list("data across block edges", 3 * MiB + 17,
       list("20470" = sparse_data(30), "2101247" = sparse_data(2), "3145000" = sparse_data(600, "\r"))),
  list("data on both sides of a chunk edge", 4 * MiB,
       list("1044480" = sparse_data(4096), "1048576" = sparse_data(4096, "\n"))),
  list("all hole", 2 * MiB + 5, list()),
  list("no hole", 1.5 * MiB, list("0" = sparse_data(1.5 * MiB)))
)

# Every count of the file, each kind of block map at several block sizes.
all_counts <- function(path) {
  sizes <- c(1000, 4096, MiB + 1)
  c(list(nonzero = count_nonzero_file(path), zeros = count_byte_file(path, 0),
         a = count_byte_file(path, "A"), lines = count_lines_file(path)),
    lapply(sizes, function(size) count_nonzero_file_blocks(path, size)),
    lapply(sizes, function(size) count_byte_file_blocks(path, 0, size)),
    lapply(sizes, function(size) count_byte_file_blocks(path, 13, size)))
}

# Where sparse files are kept: the temporary directory's file system, and
# tmpfs where there is one.
sparse_dirs <- function() c(tempdir(), if (dir.exists("/dev/shm") && file.access("/dev/shm", 2) == 0) "/dev/shm")

test_that("sparse files count as every byte read counts them, on tempdir()'s file system and tmpfs", {
  for (dir in sparse_dirs()) {
    for (case in sparse_cases) {
      path <- local_sparse_file(case[[2]], case[[3]], dir = dir)
      skipped <- all_counts(path)
      read <- withr::with_options(list(vantrel.skip_holes = FALSE), all_counts(path))
      expect_identical(skipped, read, label = paste(case[[1]], "in", dir))
      expect_identical(skipped$nonzero, count_nonzero(read_bytes(path)), label = paste(case[[1]], "in", dir))
    }
  }
})

test_that("one byte in a huge hole is counted without reading the hole", {
  for (dir in sparse_dirs()) {
    path <- local_sparse_file(8 * 2^30, list("5368709120" = charToRaw("A")), dir = dir)
    expect_identical(count_nonzero_file(path), 1, label = dir)
    expect_identical(count_byte_file(path, 0), 8 * 2^30 - 1, label = dir)
    expect_identical(count_byte_file(path, "A"), 1, label = dir)
    expect_identical(count_lines_file(path), 1, label = dir)
    blocks <- count_nonzero_file_blocks(path, MiB)
    expect_identical(length(blocks), 8192L, label = dir)
    expect_identical(which(blocks > 0), 5121L, label = dir)
    zeros <- count_byte_file_blocks(path, 0, 3 * MiB)
    expect_identical(zeros[c(1, 1707, 2731)], as.integer(c(3 * MiB, 3 * MiB - 1, 8 * 2^30 - 2730 * 3 * MiB)), label = dir)
  }
})

test_that("holes are skipped, not read, unless vantrel.skip_holes is FALSE", {
  path <- local_sparse_file(64 * MiB, list("40000000" = as.raw(1:10)))
  call <- sprintf("Vantrel::count_nonzero_file('%s')", path)
  skipped <- run_under_strace(path, "error=EIO:when=65535", call)
  expect_identical(skipped[1], "10")
  expect_lte(attr(skipped, "reads"), 2)
  read <- run_under_strace(path, "error=EIO:when=65535", sprintf("{options(vantrel.skip_holes = FALSE); %s}", call))
  expect_identical(read[1], "10")
  expect_gte(attr(read, "reads"), 64)
})

test_that("a hole after a CR ends no line, and after the last line end makes a last line", {
  cases <- list(list("x\r", 2), list("x\n", 2), list("x\r\n", 2), list("x", 1))
  for (case in cases) {
    path <- local_sparse_file(2 * MiB, list("1048575" = charToRaw(case[[1]])))
    expect_identical(count_lines_file(path), case[[2]], label = case[[1]])
  }
})

test_that("a file that is all hole is counted without reading it, exactly", {
  # Every read fails: a count that reads any of it is an error.
  path <- local_sparse_file(64 * 2^30)
  counted <- run_under_strace(path, "error=EIO", sprintf("Vantrel::count_byte_file('%s', 0)", path))
  expect_identical(counted[1], format(64 * 2^30, scientific = FALSE))
  expect_identical(attr(counted, "reads"), 0L)
  # A tebibyte: reading its holes would take minutes.
  for (dir in sparse_dirs()) {
    path <- local_sparse_file(2^40, dir = dir)
    expect_identical(count_nonzero_file(path), 0, label = dir)
    expect_identical(count_byte_file(path, 0), 2^40, label = dir)
    expect_identical(count_lines_file(path), 1, label = dir)
    expect_identical(count_nonzero_file_blocks(path, 2^30), integer(1024), label = dir)
  }
})
