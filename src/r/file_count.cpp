// The file counts' routines: each checks every argument, the names of all
// its files included, before it opens any file, and reads the installed
// kernels once for all of them.
#include "r/routines.h"

#include <climits>

#include "dispatch/dispatch.h"
#include "r/arguments.h"
#include "r/file_names.h"
#include "measures/measures.h"
#include "r/file_reading.h"

namespace {

size_t checked_block_size(SEXP size)
{
    return static_cast<size_t>(whole_number(size, "size", 1, INT_MAX, ".Machine$integer.max"));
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

} // namespace

extern "C" {

SEXP RC_count_nonzero_file(SEXP path, SEXP from, SEXP to, SEXP decompress)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    return count_files(names, n, {&total_measure, {&installed_kernels(), -1, 0}, text, from, to});
}

SEXP RC_count_nonzero_file_blocks(SEXP path, SEXP size, SEXP from, SEXP to, SEXP decompress)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, true, &n);
    const size_t block = checked_block_size(size);
    return count_file_blocks(names[0], {&block_measure, {&installed_kernels(), -1, block}, text, from, to});
}

SEXP RC_count_byte_file(SEXP path, SEXP byte, SEXP from, SEXP to, SEXP decompress)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    const uint8_t value = checked_byte(byte);
    return count_files(names, n, {&total_measure, {&installed_kernels(), value, 0}, text, from, to});
}

SEXP RC_count_byte_file_blocks(SEXP path, SEXP byte, SEXP size, SEXP from, SEXP to, SEXP decompress)
{
    const bool text = checked_flag(decompress, "decompress");
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, true, &n);
    const uint8_t value = checked_byte(byte);
    const size_t block = checked_block_size(size);
    return count_file_blocks(names[0], {&block_measure, {&installed_kernels(), value, block}, text, from, to});
}

SEXP RC_count_lines_file(SEXP path, SEXP from, SEXP to)
{
    R_xlen_t n = 0;
    const file_name *names = names_for(path, from, to, &n);
    return count_files(names, n, {&line_measure, {&installed_kernels(), -1, 0}, true, from, to});
}

} // extern "C"
