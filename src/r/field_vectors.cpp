#include "r/field_vectors.h"

#include <cstdio>

SEXP fields_vector(const record_run &records, const char *what)
{
    if (records.table.overflowed())
        Rf_error("%s has records of more than %d different field counts from %d on, more than the table holds",
                 what, static_cast<int>(field_table::WIDE_SLOTS), static_cast<int>(field_table::DENSE_FIELDS));
    const R_xlen_t n = static_cast<R_xlen_t>(records.table.distinct());
    SEXP counts = PROTECT(Rf_allocVector(REALSXP, n));
    SEXP names = PROTECT(Rf_allocVector(STRSXP, n));
    R_xlen_t i = 0;
    records.table.each([&](uint64_t fields, uint64_t count) {
        char text[24];
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(fields));
        REAL(counts)[i] = static_cast<double>(count);
        SET_STRING_ELT(names, i, Rf_mkChar(text));
        i++;
    });
    Rf_setAttrib(counts, R_NamesSymbol, names);
    const double ragged = records.first_ragged == 0 ? NA_REAL : static_cast<double>(records.first_ragged);
    Rf_setAttrib(counts, Rf_install("first_ragged"), Rf_ScalarReal(ragged));
    UNPROTECT(2);
    return counts;
}
