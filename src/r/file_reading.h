// Counts of one file, read in chunks that stay in the cache while they are
// counted, so memory does not grow with the file; a large file on several
// threads at once, each reading a part of its own. A compressed file's text
// is decoded on the way when the order counts text.
#ifndef VANTREL_FILE_READING_H
#define VANTREL_FILE_READING_H

#include <cstddef>
#include <cstdint>

#include <Rinternals.h>

#include "files/file_part.h"
#include "r/file_names.h"
#include "r/file_progress.h"

// What a call counts in each of its files, with the kernels it read once
// and the bar it shows.
struct count_order {
    const measure_kind *measure;
    measure_setup setup;
    bool text; // a compressed file's text is counted, not its bytes as stored
    // The range, 1-based and inclusive as for vectors; R_NilValue for the
    // first byte and for the file's end.
    SEXP from;
    SEXP to;
    call_progress *progress;
};

// The count of each of the n files of `path`, in their order, named by
// the paths when there are several, under one bar. Small plain files are
// spread over the threads, one file per thread at a time. With
// `failures_to_na`, a file that cannot be counted is NA, and the call ends
// with one warning for all of them; without, the first one stops it.
SEXP count_files(SEXP path, const file_name *names, R_xlen_t n, const count_order &order, bool failures_to_na);

// The count of the whole file, its bytes read added to the call's.
double count_file(const file_name &name, const count_order &order);

// The count of each block of order.setup.block bytes, as an integer vector:
// a call of one file, with a bar of its own.
SEXP count_file_blocks(const file_name &name, const count_order &order);

// Leaves the count by an R error that is the file's own failure (it cannot
// be opened, is of a kind refused, or a read or its inflating fails),
// rather than R's (a time limit, memory) or the call's arguments': the
// errors, and the only ones, that failures_to_na turns into NA.
[[noreturn]] void fail_file(const char *format, ...);

// Whether the error leaving now was raised by fail_file(); asking clears it.
bool take_file_failure();

#endif
