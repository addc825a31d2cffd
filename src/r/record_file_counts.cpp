// The records and fields of delimited text files: the record and field
// measures through the file reader, compressed files' text included. Every
// argument and every name is checked before any file is opened; a file
// that ends inside quotes is named in a warning once all are counted.
#include "r/routines.h"

#include <cmath>
#include <cstdio>

#include "dispatch/dispatch.h"
#include "dispatch/field_tally.h"
#include "measures/measures.h"
#include "r/arguments.h"
#include "r/field_vectors.h"
#include "r/file_names.h"
#include "r/file_reading.h"

namespace {

// Room for a file's name in a message: longer names are cut.
constexpr size_t PATH_SHOWN = 1024;

void warn_open_quote(const file_name &name)
{
    Rf_warning("'%s' ends inside a quoted field: its last record runs to the end of the file", name.shown);
}

// The quote byte, or none for NULL.
measure_setup text_setup(SEXP quote, uint8_t sep)
{
    const bool quoted = quote != R_NilValue;
    const uint8_t quote_byte = quoted ? checked_text_byte(quote, "quote") : sep;
    return {&installed_kernels(), -1, 0, quote_byte, sep, quoted, nullptr};
}

} // namespace

extern "C" {

SEXP RC_count_records_file(SEXP path, SEXP quote)
{
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, false, &n);
    const measure_setup setup = text_setup(quote, 0);
    if (!setup.quoted)
        return count_files(path, names, n, {&line_measure, setup, true, R_NilValue, R_NilValue, nullptr}, false);
    SEXP counts =
        PROTECT(count_files(path, names, n, {&record_measure, setup, true, R_NilValue, R_NilValue, nullptr}, false));
    // The measure gives twice the records, plus one for text ending inside
    // quotes; the files are named once every count is in.
    SEXP open = PROTECT(Rf_allocVector(LGLSXP, n));
    for (R_xlen_t i = 0; i < n; i++) {
        const double twice = REAL(counts)[i];
        REAL(counts)[i] = std::floor(twice / 2);
        LOGICAL(open)[i] = std::fmod(twice, 2) != 0;
    }
    for (R_xlen_t i = 0; i < n; i++)
        if (LOGICAL(open)[i])
            warn_open_quote(names[i]);
    UNPROTECT(2);
    return counts;
}

SEXP RC_count_fields_file(SEXP path, SEXP sep, SEXP quote)
{
    R_xlen_t n = 0;
    const file_name *names = checked_file_names(path, false, &n);
    const uint8_t sep_byte = checked_text_byte(sep, "sep");
    measure_setup setup = text_setup(quote, sep_byte);
    if (setup.quoted)
        check_different_bytes(sep_byte, setup.quote);
    SEXP tables = PROTECT(Rf_allocVector(VECSXP, n));
    field_tally tally;
    setup.fields = &tally;
    // One bar for the call, as for the other counts of several files.
    call_progress progress = start_call_progress(PROTECT(Rf_allocVector(VECSXP, 1)), static_cast<double>(n));
    for (R_xlen_t i = 0; i < n; i++) {
        count_file(names[i], {&field_measure, setup, true, R_NilValue, R_NilValue, &progress});
        progress.files_done++;
        char what[PATH_SHOWN];
        std::snprintf(what, sizeof what, "'%s'", names[i].shown);
        SET_VECTOR_ELT(tables, i, fields_vector(field_records(tally), what));
        if (tally.flips)
            warn_open_quote(names[i]);
    }
    end_progress(&progress);
    SEXP result = n == 1 ? VECTOR_ELT(tables, 0) : tables;
    if (n != 1)
        Rf_setAttrib(tables, R_NamesSymbol, path);
    UNPROTECT(2);
    return result;
}

} // extern "C"
