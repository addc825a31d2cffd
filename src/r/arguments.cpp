// Whole numbers from R: integers, or doubles so that long vectors can be
// addressed. Every check runs before any count, and nothing is held when one
// refuses.
#include "r/arguments.h"

#include <cmath>
#include <cstdio>

namespace {

// How a refused value reads in a message: what it is, or the value itself.
void describe(SEXP value, char *text, size_t size)
{
    const int type = TYPEOF(value);
    if (type == NILSXP)
        std::snprintf(text, size, "NULL");
    else if (type == LGLSXP && XLENGTH(value) == 1 && LOGICAL(value)[0] == NA_LOGICAL)
        std::snprintf(text, size, "NA");
    else if (type == VECSXP)
        std::snprintf(text, size, "a list");
    else if (type != INTSXP && type != REALSXP)
        std::snprintf(text, size, "a %s vector", Rf_type2char(type));
    else if (XLENGTH(value) != 1)
        std::snprintf(text, size, "a vector of length %.0f", static_cast<double>(XLENGTH(value)));
    else if (type == INTSXP && INTEGER(value)[0] == NA_INTEGER)
        std::snprintf(text, size, "NA");
    else if (type == INTSXP)
        std::snprintf(text, size, "%d", INTEGER(value)[0]);
    else if (ISNA(REAL(value)[0]))
        std::snprintf(text, size, "NA");
    else if (std::isnan(REAL(value)[0]))
        std::snprintf(text, size, "NaN");
    else if (std::isinf(REAL(value)[0]))
        std::snprintf(text, size, "%sInf", REAL(value)[0] < 0 ? "-" : "");
    else
        std::snprintf(text, size, "%.15g", REAL(value)[0]);
}

// The number of a length-one integer or double when it is whole, else NAN.
double whole_value(SEXP value)
{
    // NAN is a float: a ternary with an int would round through float.
    const double not_whole = NAN;
    if (TYPEOF(value) == INTSXP)
        return INTEGER(value)[0] == NA_INTEGER ? not_whole : static_cast<double>(INTEGER(value)[0]);
    const double number = REAL(value)[0];
    return std::isfinite(number) && number == std::floor(number) ? number : not_whole;
}

} // namespace

double whole_number(SEXP value, const char *name, double lowest, double highest,
                    const char *highest_text)
{
    char given[64];
    describe(value, given, sizeof given);
    if ((TYPEOF(value) != INTSXP && TYPEOF(value) != REALSXP) || XLENGTH(value) == 0)
        Rf_error("%s must be a whole number, not %s", name, given);
    if (XLENGTH(value) != 1)
        Rf_error("%s must be a single whole number, not %s", name, given);
    const double number = whole_value(value);
    if (std::isnan(number))
        Rf_error("%s must be a whole number, not %s", name, given);
    if (std::fabs(number) > WHOLE_NUMBER_MAX)
        Rf_error("%s must be at most 2^52 in size, not %s", name, given);
    if (number < lowest)
        Rf_error("%s must be at least %.0f, not %s", name, lowest, given);
    if (number > highest && highest_text != nullptr)
        Rf_error("%s must be at most %s = %.0f, not %s", name, highest_text, highest, given);
    if (number > highest)
        Rf_error("%s must be at most %.0f, not %s", name, highest, given);
    return number;
}

byte_range checked_range(SEXP from, SEXP to, double length)
{
    const double first = whole_number(from, "from", 1, length + 1, "length(x) + 1");
    const double last = whole_number(to, "to", 0, length, "length(x)");
    if (first > last + 1)
        Rf_error("from must be at most to + 1 = %.0f, not %.0f", last + 1, first);
    return {static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)};
}
