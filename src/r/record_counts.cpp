// The records of delimited text held in a raw vector, and the fields of
// each: record_tally.h and field_tally.h on the installed kernels, with
// the vector's parts on up to the configured threads.
#include "r/routines.h"

#include <cstdio>
#include <new>

#include "dispatch/dispatch.h"
#include "dispatch/field_tally.h"
#include "dispatch/line_tally.h"
#include "dispatch/record_tally.h"
#include "dispatch/thread_count.h"
#include "r/arguments.h"
#include "r/value_counts.h"

namespace {

void check_raw(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        refuse_x(x, "a raw vector");
}

// A byte as a refusal shows it: as a string where it prints as itself.
void describe_byte(uint8_t byte, char *text, size_t size)
{
    if (byte == '"' || byte == '\\')
        std::snprintf(text, size, "\"\\%c\"", byte);
    else if (byte >= 0x20 && byte < 0x7F)
        std::snprintf(text, size, "\"%c\"", byte);
    else
        std::snprintf(text, size, "as.raw(0x%02x)", byte);
}

void warn_open_quote(void)
{
    Rf_warning("x ends inside a quoted field: its last record runs to the end of x");
}

// The count and its table, alive while the result is built: R calls that
// may jump run under R_UnwindProtect, whose cleanup frees them.
struct field_result {
    field_tally *tally;
    record_run *records;
};

void release_fields(void *data, Rboolean)
{
    field_result *result = static_cast<field_result *>(data);
    delete result->records;
    delete result->tally;
    result->records = nullptr;
    result->tally = nullptr;
}

// A named double vector in increasing order of field count, with the
// attribute first_ragged.
SEXP fields_vector(void *data)
{
    const record_run &records = *static_cast<field_result *>(data)->records;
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

// The tally of x on the configured threads, or null when memory ran out.
field_tally *count_fields_of(SEXP x, field_bytes bytes)
{
    try {
        return new field_tally(count_fields_threaded(installed_kernels(), RAW(x), static_cast<size_t>(XLENGTH(x)),
                                                     bytes, configured_threads()));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

record_run *records_of(const field_tally &tally)
{
    try {
        return new record_run(field_records(tally));
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace

extern "C" {

SEXP RC_count_records(SEXP x, SEXP quote, SEXP from, SEXP to)
{
    check_raw(x);
    const bool quoted = quote != R_NilValue;
    const uint8_t quote_byte = quoted ? checked_text_byte(quote, "quote") : 0;
    const byte_range range = checked_range(from, to, static_cast<double>(XLENGTH(x)));
    const uint8_t *data = RAW(x) + range.offset;
    if (!quoted)
        return Rf_ScalarReal(static_cast<double>(
            count_lines_threaded(installed_kernels(), data, range.length, configured_threads())));
    const record_tally tally =
        count_records_threaded(installed_kernels(), data, range.length, quote_byte, configured_threads());
    if (record_tally_open(tally))
        warn_open_quote();
    return Rf_ScalarReal(static_cast<double>(record_tally_records(tally)));
}

SEXP RC_count_fields(SEXP x, SEXP sep, SEXP quote)
{
    check_raw(x);
    const uint8_t sep_byte = checked_text_byte(sep, "sep");
    const bool quoted = quote != R_NilValue;
    const uint8_t quote_byte = quoted ? checked_text_byte(quote, "quote") : sep_byte;
    if (quoted && quote_byte == sep_byte) {
        char given[24];
        describe_byte(sep_byte, given, sizeof given);
        Rf_error("sep and quote must be two different bytes, not both %s", given);
    }
    field_result result = {count_fields_of(x, {quote_byte, sep_byte, quoted}), nullptr};
    if (result.tally != nullptr)
        result.records = records_of(*result.tally);
    if (result.records == nullptr) {
        release_fields(&result, FALSE);
        Rf_error("cannot allocate the table of fields");
    }
    const bool open = quoted && result.tally->flips;
    SEXP cont = PROTECT(R_MakeUnwindCont());
    SEXP counts = PROTECT(R_UnwindProtect(fields_vector, &result, release_fields, &result, cont));
    release_fields(&result, FALSE);
    if (open)
        warn_open_quote();
    UNPROTECT(2);
    return counts;
}

} // extern "C"
