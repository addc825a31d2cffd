#' Count the non-zero bytes of files
#'
#' Reads each file in chunks of 256 KiB and counts each chunk through the
#' installed backend as soon as it is read, while the cache still holds it,
#' so memory does not grow with the file: a disk image larger than the
#' memory can be counted.
#' `count_nonzero_file_blocks()` gives the count of each block of `size`
#' bytes of one file instead, such as which 4 KiB pages of an image are
#' empty. With `from` or `to`, only bytes `from` to `to` of one file are
#' read and counted, as [count_nonzero()] counts `x[from:to]`.
#'
#' @section Reading:
#' Each file is read to its end, also when it grows while it is read (the
#' progress bar then stays full) and when the system sizes it at 0, as
#' `/proc` does. Regular files and block devices are counted; a directory,
#' a FIFO, a socket, a character device such as `/dev/zero`, a missing file
#' or one without read permission is refused before anything is read, and
#' before a FIFO is even opened, with an error that names the path. A read
#' that fails part-way is an error that names the path and the system's
#' reason, never a short count. Of several files, the first that fails
#' stops the call with its error, unless `on_error = "na"`; no file stays
#' open.
#'
#' @section Holes:
#' A sparse file's holes (runs of zero bytes the file system does not
#' store, as `truncate -s` and `cp --sparse` leave them) are not read where
#' the system reports them (Linux, macOS and FreeBSD): only the data is
#' read, and each hole counts as the zero bytes it stands for, so a 64 GiB
#' disk image holding a few MiB is counted at once, and its progress
#' bar, which follows the offset in the file, ends as fast. Holes are asked
#' for only of files that take less room than their size, and every byte
#' is read where the file system cannot tell; a file that stores no block
#' at all, as `truncate -s` makes one, is counted as one hole without a
#' read. A hole is text without line
#' ends to [count_lines_file()]. Windows reads every byte.
#'
#' Some file systems have been known to report holes wrongly: older ZFS
#' releases reported stale data offsets for files with unwritten changes,
#' NFS can report data where the server has a hole, and squashfs reports
#' holes only trivially. On such a file system, `options(vantrel.skip_holes
#' = FALSE)` reads every byte.
#'
#' @section Compressed files:
#' By default the bytes of a file are counted as stored, compressed or
#' not: `count_byte_file(path, ",")` of a `.csv.gz` counts the commas of
#' the compressed bytes. With `decompress = TRUE` a compressed file's text
#' is counted instead, and blocks are blocks of the text: gzip (every
#' member, as `gzip -dc` reads them), BGZF, zstd (every frame, skippable
#' frames skipped), xz and bzip2, told by the file's first bytes, never by
#' its name; any other file is counted as it is. [file_formats()] says
#' which formats this build reads. A format it does not read (lz4, Unix
#' compress, lzip, or one whose library the build lacks) is refused with a
#' message that says so, never counted as text; a truncated or corrupt
#' stream is an error naming the file, the format and the decoder's
#' reason, never a short count. Zero bytes after the last gzip member are
#' padding; anything else there is an error giving the offset where the
#' last member ended. A range (`from`, `to`) of a compressed file is
#' refused with `decompress = TRUE`, since the text before it would have
#' to be decoded; with `decompress = FALSE` it is a range of the stored
#' bytes. The progress bar follows the compressed bytes, and memory stays
#' a few MiB whatever the text's size.
#'
#' @section Threads:
#' A file of 16 MiB or more is read on up to [simd_threads()] threads at
#' once, each reading a part of at least 8 MiB into a buffer of its own; a
#' block map's parts are cut on block edges, so no block is split between
#' two threads. Of several files, the small ones are shared out, one file
#' per thread at a time, and the counts keep the order of the paths. The
#' text of a BGZF file, or of a zstd file of several frames, of 2 MiB or
#' more is decoded in parts of whole blocks or frames on up to
#' [simd_threads()] threads, and liblzma 5.4 or later decodes the blocks of
#' an xz file on as many threads of its own; gzip, bzip2, a single zstd
#' frame or xz block, and a block map of any compressed text decode on one
#' thread ([file_formats()] says which). Only the calling thread calls R: it
#' checks for interrupts and moves the progress bar, and on an interrupt or
#' an error it stops the other threads and waits for them before R goes
#' on. A read that fails on another thread is the same error it is on one,
#' naming the path and the offset. On an 8-core machine a cached 1 GiB file
#' was read 1.8 times as fast on two threads as on one, and 4 times as fast
#' on eight: past a few threads the gain stops at what the memory delivers.
#'
#' The count checks for interrupts between chunks and whenever a read is
#' cut short by a signal, so Ctrl-C stops even a read that blocks. The file
#' is closed on every way out, interrupts included.
#'
#' @section Several files:
#' The counts of several paths are named by the paths, as given, as
#' [tools::md5sum()] names its result; the count of one path has no name.
#' With `on_error = "na"`, a file that cannot be counted (missing, without
#' read permission, a directory or another kind refused above, a read or a
#' gzip stream that fails) counts as `NA`, as [file.size()] gives `NA` for
#' a missing file, and the call ends with one warning that says how many
#' failed and gives the first five with their reasons. It changes nothing
#' else: an interrupt, a time limit ([setTimeLimit()]), an allocation that
#' fails and a refused argument (an `NA` path, a range outside the file)
#' still stop the whole call.
#'
#' @section Progress:
#' A call that lasts longer than cli's usual delay (the option
#' `cli.progress_show_after`, 2 seconds by default) shows one progress bar:
#' of one file, the bytes read of its size; of several, how many files are
#' done of all and the bytes read. Sizes are in binary units (KiB, MiB,
#' GiB: 1 GiB is 2^30 bytes), as on this page. Shorter calls print nothing.
#' Where the bar cannot be redrawn in place, as in the log of a
#' non-interactive session, it writes a line once the delay has passed,
#' then each time the call has lasted twice as long: a dozen lines in an
#' hour.
#'
#' @param path File names, a character vector without `NA`; one name for
#'   the `_blocks()` functions. `~` is expanded as by [path.expand()]. Names
#'   with non-ASCII characters work, on Windows too; a name that the native
#'   encoding cannot hold is refused, as [readBin()] refuses it, and so is a
#'   name longer than the system's limit (4095 bytes on Linux) as given or
#'   once `~` is expanded ("File name too long", with the name's start and
#'   end), which R would cut to another file's name.
#' @param from,to The first and the last byte to count, 1-based and
#'   inclusive: whole numbers with `1 <= from <= to + 1 <= size + 1`, where
#'   `size` is the file's size when it is opened; `to = from - 1` is the
#'   empty range. `NULL`, the default, is the first byte for `from` and the
#'   file's last byte for `to`. With either, `path` must be one file name.
#'   Holes inside the range are skipped as in a whole file. A file that
#'   reports no size (sized 0 yet holding bytes, as files in `/proc` and
#'   `/sys` are) takes no range: only the whole file can be counted.
#' @param decompress `TRUE` or `FALSE`: whether a compressed file's text is
#'   counted rather than its bytes as stored (see "Compressed files").
#' @param on_error What a file that cannot be counted does: `"stop"`, the
#'   default, stops the call with its error; `"na"` makes its count `NA`
#'   and warns once at the end, for all such files.
#' @return `count_nonzero_file()`: for each file, in order, the number of
#'   bytes that are not `00`, as a double (exact up to 2^53 bytes), named by
#'   the paths when there are several; `NA` for a file that failed with
#'   `on_error = "na"`.
#' @seealso [count_nonzero()] and [count_nonzero_blocks()] for raw vectors;
#'   [count_byte_file()] and [count_lines_file()] for other counts of files.
#' @export
#' @importFrom cli cli_progress_bar
#' @examples
#' path <- tempfile()
#' writeBin(as.raw(c(0, 1, 0, 255)), path)
#' count_nonzero_file(path)
#'
#' # Which 4 KiB pages of a file hold anything at all
#' bytes <- raw(16 * 4096)
#' bytes[c(5000, 40000)] <- as.raw(1)
#' writeBin(bytes, path)
#' which(count_nonzero_file_blocks(path, 4096) > 0)
#'
#' # The second page alone
#' count_nonzero_file(path, from = 4097, to = 8192)
#'
#' # Several files, named by path; one that is missing is NA
#' count_nonzero_file(c(path, tempfile()), on_error = "na")
#' unlink(path)
count_nonzero_file <- function(path, from = NULL, to = NULL, decompress = FALSE, on_error = c("stop", "na")) {
  .Call(RC_count_nonzero_file, path, from, to, decompress, on_error)
}

#' @rdname count_nonzero_file
#' @param size The block size in bytes, a whole number from 1 to
#'   `.Machine$integer.max`.
#' @return `count_nonzero_file_blocks()`: an integer vector with the count
#'   of each block of `size` bytes, in order, the first starting at `from`.
#'   The last block may be shorter
#'   than `size`; its count is of the bytes it has. An empty file gives
#'   `integer(0)`.
#' @export
count_nonzero_file_blocks <- function(path, size, from = NULL, to = NULL, decompress = FALSE) {
  .Call(RC_count_nonzero_file_blocks, path, size, from, to, decompress)
}
