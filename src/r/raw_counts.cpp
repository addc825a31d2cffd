// The counts of raw vectors: of a range, of its blocks, of one byte value,
// of every byte value, of a fixed string and of lines, without copying. Each R function hands its arguments to one
// routine here, which checks them before anything is counted or allocated.
// The non-zero counts take every countable type: vectors of other types,
// and raw vectors without a data pointer, go to value_counts.cpp.
#include "r/routines.h"

#include <climits>
#include <cstdio>

#include "dispatch/byte_histogram_count.h"
#include "dispatch/counting.h"
#include "dispatch/line_tally.h"
#include "dispatch/match_count.h"
#include "dispatch/thread_count.h"
#include "r/arguments.h"
#include "r/value_counts.h"

namespace {

// x is checked before the other arguments, so its refusal comes first.
void check_raw(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        refuse_non_raw(x);
}

// A raw vector the byte kernels read in place.
bool plain_raw(SEXP x)
{
    return TYPEOF(x) == RAWSXP && !ALTREP(x);
}

// The bytes of x[from:to] of a raw x, after the checks of the range.
struct raw_range {
    const uint8_t *data;
    size_t n;
};

raw_range checked_raw_range(SEXP x, SEXP from, SEXP to)
{
    const byte_range range = checked_range(from, to, static_cast<double>(XLENGTH(x)));
    return {RAW(x) + range.offset, range.length};
}

size_t checked_block_size(SEXP size)
{
    return static_cast<size_t>(whole_number(size, "size", 1, INT_MAX, ".Machine$integer.max"));
}

template <typename Counter>
SEXP count_raw(const Counter &count, raw_range bytes)
{
    return Rf_ScalarReal(static_cast<double>(count_threaded(count, bytes.data, bytes.n, configured_threads())));
}

template <typename Counter>
SEXP count_raw_blocks(const Counter &count, raw_range bytes, size_t block)
{
    SEXP counts = Rf_allocVector(INTSXP, static_cast<R_xlen_t>(block_count(bytes.n, block)));
    count_blocks_threaded(count, bytes.data, bytes.n, block, configured_threads(), INTEGER(counts));
    return counts;
}

} // namespace

SEXP byte_value_names(void)
{
    SEXP names = PROTECT(Rf_allocVector(STRSXP, 256));
    for (int value = 0; value < 256; value++) {
        char name[3];
        std::snprintf(name, sizeof name, "%02x", value);
        SET_STRING_ELT(names, value, Rf_mkChar(name));
    }
    UNPROTECT(1);
    return names;
}

extern "C" {

SEXP RC_count_nonzero_range(SEXP x, SEXP from, SEXP to, SEXP na_rm)
{
    const bool drop_na = checked_na_rm(na_rm);
    if (!plain_raw(x))
        return count_nonzero_values(x, from, to, drop_na);
    const raw_range bytes = checked_raw_range(x, from, to);
    return count_raw(installed_nonzero_count(), bytes);
}

SEXP RC_count_nonzero_blocks(SEXP x, SEXP size, SEXP from, SEXP to, SEXP na_rm)
{
    const bool drop_na = checked_na_rm(na_rm);
    if (!plain_raw(x))
        return count_nonzero_value_blocks(x, size, from, to, drop_na);
    const size_t block = checked_block_size(size);
    return count_raw_blocks(installed_nonzero_count(), checked_raw_range(x, from, to), block);
}

SEXP RC_count_byte(SEXP x, SEXP byte, SEXP from, SEXP to)
{
    check_raw(x);
    const uint8_t value = checked_byte(byte);
    return count_raw(installed_byte_count(value), checked_raw_range(x, from, to));
}

SEXP RC_count_byte_blocks(SEXP x, SEXP byte, SEXP size, SEXP from, SEXP to)
{
    check_raw(x);
    const uint8_t value = checked_byte(byte);
    const size_t block = checked_block_size(size);
    return count_raw_blocks(installed_byte_count(value), checked_raw_range(x, from, to), block);
}

SEXP RC_count_bytes(SEXP x, SEXP from, SEXP to)
{
    check_raw(x);
    const raw_range bytes = checked_raw_range(x, from, to);
    SEXP counts = PROTECT(Rf_allocVector(REALSXP, 256));
    Rf_setAttrib(counts, R_NamesSymbol, byte_value_names());
    uint64_t tally[256] = {};
    count_bytes_threaded(installed_kernels().count_bytes, bytes.data, bytes.n, configured_threads(), tally);
    for (int value = 0; value < 256; value++)
        REAL(counts)[value] = static_cast<double>(tally[value]);
    UNPROTECT(1);
    return counts;
}

SEXP RC_count_matches(SEXP x, SEXP pattern, SEXP from, SEXP to)
{
    check_raw(x);
    const pattern_bytes bytes = checked_pattern(pattern);
    const raw_range text = checked_raw_range(x, from, to);
    const uint64_t matches =
        count_matches_threaded(installed_kernels(), text.data, text.n, bytes, configured_threads());
    return Rf_ScalarReal(static_cast<double>(matches));
}

SEXP RC_count_lines(SEXP x)
{
    check_raw(x);
    const uint64_t lines =
        count_lines_threaded(installed_kernels(), RAW(x), static_cast<size_t>(XLENGTH(x)), configured_threads());
    return Rf_ScalarReal(static_cast<double>(lines));
}

} // extern "C"
