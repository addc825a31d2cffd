// The routines R code reaches through .Call, registered in init.cpp.
#ifndef VANTREL_ROUTINES_H
#define VANTREL_ROUTINES_H

#include <Rinternals.h>

extern "C" {
// Entry points with C linkage that take R objects and hand one back. .Call passes arguments by
// position, so a parameter added, dropped or moved here needs the same change in the definition,
// the registration and the R call. Counts over a range of a vector come back as doubles, since a
// long vector can exceed R's integers; block counts of vectors are integers, their block size
// being capped at INT_MAX.
SEXP RC_count_nonzero(SEXP x);
SEXP RC_describe_value(SEXP value);
SEXP RC_simd_set_backend(SEXP backend);
SEXP RC_simd_backend(void);
SEXP RC_simd_requested_backend(void);
SEXP RC_simd_info(void);
SEXP RC_count_nonzero_range(SEXP x, SEXP from, SEXP to, SEXP na_rm);
SEXP RC_count_nonzero_blocks(SEXP x, SEXP size, SEXP from, SEXP to, SEXP na_rm);
SEXP RC_count_nonzero_rows(SEXP x, SEXP na_rm);
SEXP RC_count_nonzero_cols(SEXP x, SEXP na_rm);
SEXP RC_simd_threads(void);
SEXP RC_simd_set_threads(SEXP threads, SEXP name);
SEXP RC_count_nonzero_file(SEXP path, SEXP from, SEXP to, SEXP decompress, SEXP on_error);
SEXP RC_count_nonzero_file_blocks(SEXP path, SEXP size, SEXP from, SEXP to, SEXP decompress);
SEXP RC_count_byte_file(SEXP path, SEXP byte, SEXP from, SEXP to, SEXP decompress, SEXP on_error);
SEXP RC_count_byte_file_blocks(SEXP path, SEXP byte, SEXP size, SEXP from, SEXP to, SEXP decompress);
SEXP RC_file_formats();
SEXP RC_count_lines_file(SEXP path, SEXP from, SEXP to, SEXP on_error);
SEXP RC_count_byte(SEXP x, SEXP byte, SEXP from, SEXP to);
SEXP RC_count_byte_blocks(SEXP x, SEXP byte, SEXP size, SEXP from, SEXP to);
SEXP RC_count_lines(SEXP x);
// A NULL quote makes this a plain line count; with a quote byte, text ending inside quotes also
// raises a warning.
SEXP RC_count_records(SEXP x, SEXP quote, SEXP from, SEXP to);
SEXP RC_count_fields(SEXP x, SEXP sep, SEXP quote);
SEXP RC_count_records_file(SEXP path, SEXP quote);
// One path gives its result bare; any other number gives a list named by path.
SEXP RC_count_fields_file(SEXP path, SEXP sep, SEXP quote);
SEXP RC_count_bytes(SEXP x, SEXP from, SEXP to);
SEXP RC_count_matches(SEXP x, SEXP pattern, SEXP from, SEXP to);
SEXP RC_count_bytes_file(SEXP path, SEXP from, SEXP to, SEXP decompress);
SEXP RC_count_matches_file(SEXP path, SEXP pattern, SEXP from, SEXP to);
}

// The names "00" to "ff" of a byte histogram's 256 counts, unprotected.
SEXP byte_value_names(void);

#endif
