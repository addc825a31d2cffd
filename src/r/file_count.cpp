// The file counts' routines: each checks every argument, the names of all
// its files included, before it opens any file, and reads the installed
// kernels once for all of them.
#include "r/routines.h"

#include <climits>

#include "dispatch/dispatch.h"
#include "dispatch/match_count.h"
#include "r/arguments.h"
#include "r/file_names.h"
#include "measures/measures.h"
#include "r/file_reading.h"

namespace {

size_t checked_block_size(SEXP size)
{
    return static_cast<size_t>(whole_number(size, "size", 1, INT_MAX, ".Machine$integer.max"));
}

// What the byte counts' parts start with: the non-zero bytes (byte -1) or
// those of one value, in total or by blocks.
measure_setup histogram_setup(uint64_t *bins)
{
    measure_setup setup = {&installed_kernels(), -1, 0};
    setup.bins = bins;
    return setup;
}

// The names of `path`: a range is of one file.
const file_name *names_for(SEXP path, SEXP from, SEXP to, R_xlen_t *n)
{
    const bool ranged = from != R_NilValue || to != R_NilValue;
    if (ranged && TYPEOF(path) == STRSXP && XLENGTH(path) != 1)
        Rf_error("path must be a single file name when from or to is given, not %.0f names",
                 static_cast<double>(XLENGTH(path)));
    return checked_file_names(path, ranged, n);
}

// The histograms of n files: a vector named by byte value for one, else a
// matrix of a column per file, named by path. Each file is counted on its
// own, its parts on the threads, straight into its column.
SEXP count_file_histograms(SEXP path, const file_name *names, R_xlen_t n, bool text, SEXP from, SEXP to)
{
    SEXP counts = PROTECT(Rf_allocVector(REALSXP, 256 * n));
    if (n == 1) {
        Rf_setAttrib(counts, R_NamesSymbol, byte_value_names());
    } else {
        SEXP dim = PROTECT(Rf_allocVector(INTSXP, 2));
        INTEGER(dim)[0] = 256;
        INTEGER(dim)[1] = static_cast<int>(n);
        Rf_setAttrib(counts, R_DimSymbol, dim);
        SEXP dimnames = PROTECT(Rf_allocVector(VECSXP, 2));
        SET_VECTOR_ELT(dimnames, 0, byte_value_names());
        SEXP columns = Rf_allocVector(STRSXP, n);
        SET_VECTOR_ELT(dimnames, 1, columns);
        for (R_xlen_t i = 0; i < n; i++)
            SET_STRING_ELT(columns, i, STRING_ELT(path, i));
        Rf_setAttrib(counts, R_DimNamesSymbol, dimnames);
        UNPROTECT(2);
    }
    // One bar for the call, as for the other counts of several files.
    call_progress progress = start_call_progress(PROTECT(Rf_allocVector(VECSXP, 1)), static_cast<double>(n));
    for (R_xlen_t i = 0; i < n; i++) {
        uint64_t bins[256];
        count_file(names[i], {&histogram_measure, histogram_setup(bins), text, from, to, &progress});
        progress.files_done++;
        for (int value = 0; value < 256; value++)
            REAL(counts)[256 * i + value] = static_cast<double>(bins[value]);
    }
    end_progress(&progress);
    UNPROTECT(2);
    return counts;
}

} // namespace

extern "C" {

SEXP RC_count_nonzero_file(SEXP path, SEXP from, SEXP to, SEXP decompress, SEXP on_error)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    const bool to_na = checked_on_error(on_error);
    return count_files(path, names, n, {&total_measure, {&installed_kernels(), -1, 0}, text, from, to, nullptr}, to_na);
}

SEXP RC_count_nonzero_file_blocks(SEXP path, SEXP size, SEXP from, SEXP to, SEXP decompress)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, true, &n);
    const size_t block = checked_block_size(size);
    return count_file_blocks(names[0], {&block_measure, {&installed_kernels(), -1, block}, text, from, to, nullptr});
}

SEXP RC_count_byte_file(SEXP path, SEXP byte, SEXP from, SEXP to, SEXP decompress, SEXP on_error)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    const uint8_t value = checked_byte(byte);
    const bool to_na = checked_on_error(on_error);
    return count_files(path, names, n, {&total_measure, {&installed_kernels(), value, 0}, text, from, to, nullptr}, to_na);
}

SEXP RC_count_byte_file_blocks(SEXP path, SEXP byte, SEXP size, SEXP from, SEXP to, SEXP decompress)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, true, &n);
    const uint8_t value = checked_byte(byte);
    const size_t block = checked_block_size(size);
    return count_file_blocks(names[0], {&block_measure, {&installed_kernels(), value, block}, text, from, to, nullptr});
}

SEXP RC_count_lines_file(SEXP path, SEXP from, SEXP to, SEXP on_error)
{
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    const bool to_na = checked_on_error(on_error);
    return count_files(path, names, n, {&line_measure, {&installed_kernels(), -1, 0}, true, from, to, nullptr}, to_na);
}

SEXP RC_count_bytes_file(SEXP path, SEXP from, SEXP to, SEXP decompress)
{
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    const bool text = checked_flag(decompress, "decompress");
    if (n > INT_MAX)
        Rf_error("path must have at most %d names, not %.0f", INT_MAX, static_cast<double>(n));
    return count_file_histograms(path, names, n, text, from, to);
}

SEXP RC_count_matches_file(SEXP path, SEXP pattern, SEXP from, SEXP to)
{
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    const pattern_bytes bytes = checked_pattern(pattern);
    measure_setup setup = {&installed_kernels(), -1, 0};
    setup.pattern = bytes.data;
    setup.pattern_length = bytes.length;
    return count_files(path, names, n, {&match_measure, setup, true, from, to, nullptr}, false);
}

} // extern "C"
