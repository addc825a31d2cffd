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

// What a call counts in each of its files, with the kernels it read once.
struct count_order {
    const measure_kind *measure;
    measure_setup setup;
    bool text; // a compressed file's text is counted, not its bytes as stored
    // The range, 1-based and inclusive as for vectors; R_NilValue for the
    // first byte and for the file's end.
    SEXP from;
    SEXP to;
};

// The count of each of n files, in their order. Small plain files are
// spread over the threads, one file per thread at a time.
SEXP count_files(const file_name *names, R_xlen_t n, const count_order &order);

// The count of the whole file.
double count_file(const file_name &name, const count_order &order);

// The count of each block of order.setup.block bytes, as an integer vector.
SEXP count_file_blocks(const file_name &name, const count_order &order);

#endif
