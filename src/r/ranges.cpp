// Counts of part of a raw vector, or of its blocks, without copying it. The
// arguments are checked before anything is counted or allocated.
#include "r/routines.h"

#include <climits>

#include "dispatch/counting.h"
#include "dispatch/thread_count.h"
#include "r/arguments.h"

namespace {

const uint8_t *raw_bytes(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        Rf_error("x must be a raw vector");
    return RAW(x);
}

} // namespace

extern "C" {

SEXP RC_count_nonzero_range(SEXP x, SEXP from, SEXP to)
{
    const uint8_t *data = raw_bytes(x);
    const byte_range range = checked_range(from, to, static_cast<double>(XLENGTH(x)));
    const size_t count = count_threaded(data + range.offset, range.length, configured_threads());
    return Rf_ScalarReal(static_cast<double>(count));
}

SEXP RC_count_nonzero_blocks(SEXP x, SEXP size, SEXP from, SEXP to)
{
    const uint8_t *data = raw_bytes(x);
    const size_t block = static_cast<size_t>(whole_number(size, "size", 1, INT_MAX, ".Machine$integer.max"));
    const byte_range range = checked_range(from, to, static_cast<double>(XLENGTH(x)));
    SEXP counts = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(block_count(range.length, block)));
    count_blocks_threaded(data + range.offset, range.length, block, configured_threads(), INTEGER(counts));
    return counts;
}

} // extern "C"
