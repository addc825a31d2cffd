// The routines R code reaches through .Call, registered in init.cpp.
#ifndef VANTREL_ROUTINES_H
#define VANTREL_ROUTINES_H

#include <Rinternals.h>

extern "C" {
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
SEXP RC_count_nonzero_file(SEXP path, SEXP from, SEXP to, SEXP decompress);
SEXP RC_count_nonzero_file_blocks(SEXP path, SEXP size, SEXP from, SEXP to, SEXP decompress);
SEXP RC_count_byte_file(SEXP path, SEXP byte, SEXP from, SEXP to, SEXP decompress);
SEXP RC_count_byte_file_blocks(SEXP path, SEXP byte, SEXP size, SEXP from, SEXP to, SEXP decompress);
SEXP RC_file_formats();
SEXP RC_count_lines_file(SEXP path, SEXP from, SEXP to);
SEXP RC_count_byte(SEXP x, SEXP byte, SEXP from, SEXP to);
SEXP RC_count_byte_blocks(SEXP x, SEXP byte, SEXP size, SEXP from, SEXP to);
SEXP RC_count_lines(SEXP x);
}

#endif
