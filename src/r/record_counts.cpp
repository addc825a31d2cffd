// The records of delimited text held in a raw vector, and the fields of
// each: record_tally.h and field_tally.h on the installed kernels, with
// the vector's parts on up to the configured threads. The tallies are
// plain data, so an R error may leave at any point.
#include "r/routines.h"

#include <new>

#include "dispatch/dispatch.h"
#include "dispatch/field_tally.h"
#include "dispatch/line_tally.h"
#include "dispatch/record_tally.h"
#include "dispatch/thread_count.h"
#include "r/arguments.h"
#include "r/field_vectors.h"
#include "r/value_counts.h"

namespace {

void check_raw(SEXP x)
{
    if (TYPEOF(x) != RAWSXP)
        refuse_x(x, "a raw vector");
}

void warn_open_quote(void)
{
    Rf_warning("x ends inside a quoted field: its last record runs to the end of x");
}

// The tally of x on the configured threads into *tally; false when there
// was no memory for the parts' tallies.
bool count_fields_of(SEXP x, field_bytes bytes, field_tally *tally)
{
    try {
        *tally = count_fields_threaded(installed_kernels(), RAW(x), static_cast<size_t>(XLENGTH(x)), bytes,
                                       configured_threads());
        return true;
    } catch (const std::bad_alloc &) {
        return false;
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
    if (quoted)
        check_different_bytes(sep_byte, quote_byte);
    field_tally tally;
    if (!count_fields_of(x, {quote_byte, sep_byte, quoted}, &tally))
        Rf_error("cannot allocate the tallies of the parts of x");
    SEXP counts = PROTECT(fields_vector(field_records(tally), "x"));
    if (tally.flips)
        warn_open_quote();
    UNPROTECT(1);
    return counts;
}

} // extern "C"
