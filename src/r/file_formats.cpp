// What this build reads: a row a format, with its decoder and how many
// threads may decode one file of it.
#include "formats/formats.h"
#include "r/routines.h"

// Builds a data frame by hand from three parallel character vectors: one loop fills index i of
// each, so a row stays one format, in the order known_formats() gives.
extern "C" SEXP RC_file_formats()
{
    size_t n = 0;
    const file_format *const *formats = known_formats(&n);
    SEXP names = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
    SEXP decoders = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
    SEXP threads = PROTECT(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
    for (size_t i = 0; i < n; i++) {
        const file_format &format = *formats[i];
        const bool read = format.decoder != nullptr;
        SET_STRING_ELT(names, static_cast<R_xlen_t>(i), Rf_mkChar(format.name));
        SET_STRING_ELT(decoders, static_cast<R_xlen_t>(i), read ? Rf_mkChar(format.decoder->library) : NA_STRING);
        // `read` is tested first because a recognised format may have no decoder to look into.
        // Either a walk, which lets a file be cut into parts, or a decoder with threads of its own
        // is enough for "several".
        const bool several = read && (format.walk != nullptr || format.decoder->threaded);
        const char *how = !read ? "none" : several ? "several" : "one";
        SET_STRING_ELT(threads, static_cast<R_xlen_t>(i), Rf_mkChar(how));
    }
    SEXP frame = PROTECT(Rf_allocVector(VECSXP, 3));
    SET_VECTOR_ELT(frame, 0, names);
    SET_VECTOR_ELT(frame, 1, decoders);
    SET_VECTOR_ELT(frame, 2, threads);
    SEXP column_names = PROTECT(Rf_allocVector(STRSXP, 3));
    SET_STRING_ELT(column_names, 0, Rf_mkChar("format"));
    SET_STRING_ELT(column_names, 1, Rf_mkChar("decoder"));
    SET_STRING_ELT(column_names, 2, Rf_mkChar("threads"));
    Rf_setAttrib(frame, R_NamesSymbol, column_names);
    // R's compact form of automatic row names, NA then minus the row count: five formats give {NA,
    // -5}, read as rows 1 to 5.
    SEXP rows = PROTECT(Rf_allocVector(INTSXP, 2));
    INTEGER(rows)[0] = NA_INTEGER;
    INTEGER(rows)[1] = -static_cast<int>(n);
    Rf_setAttrib(frame, R_RowNamesSymbol, rows);
    Rf_setAttrib(frame, R_ClassSymbol, PROTECT(Rf_mkString("data.frame")));
    // The seventh is the class string, protected inside the call above.
    UNPROTECT(7);
    return frame;
}
