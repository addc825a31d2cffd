// Whole numbers from R: integers, or doubles so that long vectors can be
// addressed. Every check runs before any count, and nothing is held when one
// refuses.
#include "r/arguments.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "a" or "an", by the first letter of the word that follows.
const char *article(const char *word)
{
    return word[0] != '\0' && std::strchr("aeiou", word[0]) != nullptr ? "an" : "a";
}

// How many bytes of name to show, at most `most`, cut before a character
// rather than inside one: a UTF-8 sequence split in two would make the
// message an invalid string.
int shown_length(const char *name, size_t most)
{
    size_t length = 0;
    while (length < most && name[length] != '\0')
        length++;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80)
        length--;
    return static_cast<int>(length);
}

// What a value with a class is: "a factor", "a data frame", or
// 'an object of class "Date"', after its first class.
void describe_object(SEXP value, char *text, size_t size)
{
    SEXP classes = Rf_getAttrib(value, R_ClassSymbol);
    const char *first = TYPEOF(classes) == STRSXP && XLENGTH(classes) > 0
                            ? R_CHAR(STRING_ELT(classes, 0))
                            : Rf_type2char(TYPEOF(value)); // an S4 object's class is its own
    if (std::strcmp(first, "factor") == 0)
        std::snprintf(text, size, "a factor");
    else if (std::strcmp(first, "data.frame") == 0)
        std::snprintf(text, size, "a data frame");
    else
        std::snprintf(text, size, "an object of class \"%.*s\"", shown_length(first, 30), first);
}

// "matrix", "array" or "vector", by the dimensions.
const char *atomic_shape(SEXP value)
{
    const SEXP dim = Rf_getAttrib(value, R_DimSymbol);
    if (dim == R_NilValue)
        return "vector";
    return XLENGTH(dim) == 2 ? "matrix" : "array";
}

} // namespace

void describe_kind(SEXP value, char *text, size_t size)
{
    const SEXPTYPE type = TYPEOF(value);
    const char *kind = Rf_type2char(type);
    if (Rf_isObject(value))
        describe_object(value, text, size);
    else if (type == NILSXP)
        std::snprintf(text, size, "NULL");
    else if (Rf_isVectorAtomic(value) && XLENGTH(value) == 0)
        std::snprintf(text, size, "an empty %s %s", kind, atomic_shape(value));
    else if (Rf_isVectorAtomic(value))
        std::snprintf(text, size, "%s %s %s", article(kind), kind, atomic_shape(value));
    else if (type == VECSXP)
        std::snprintf(text, size, "a list");
    else if (Rf_isFunction(value))
        std::snprintf(text, size, "a function");
    else if (type == LANGSXP)
        std::snprintf(text, size, "a call");
    else
        std::snprintf(text, size, "%s %s", article(kind), kind);
}

namespace {

// A number as a refusal shows it: exactly where it is whole from 1e15 on,
// since 15 significant digits print 2^53 and 2^53 + 2 alike, and with 15
// significant digits otherwise (exact for every smaller whole number).
void describe_number(double number, char *text, size_t size)
{
    if (ISNA(number))
        std::snprintf(text, size, "NA");
    else if (std::isnan(number))
        std::snprintf(text, size, "NaN");
    else if (std::isinf(number))
        std::snprintf(text, size, "%sInf", number < 0 ? "-" : "");
    else if (number == std::floor(number) && std::fabs(number) >= 1e15 && std::fabs(number) < 1e21)
        std::snprintf(text, size, "%.0f", number);
    else
        std::snprintf(text, size, "%.15g", number);
}

// How a refused value reads in a message: what it is, or the value itself.
void describe(SEXP value, char *text, size_t size)
{
    const SEXPTYPE type = TYPEOF(value);
    const bool number = (type == INTSXP || type == REALSXP) && !Rf_isObject(value);
    if (type == LGLSXP && !Rf_isObject(value) && XLENGTH(value) == 1 && LOGICAL(value)[0] == NA_LOGICAL)
        std::snprintf(text, size, "NA");
    else if (!number || XLENGTH(value) == 0)
        describe_kind(value, text, size);
    else if (XLENGTH(value) != 1)
        std::snprintf(text, size, "a vector of length %.0f", static_cast<double>(XLENGTH(value)));
    else if (type == INTSXP && INTEGER(value)[0] == NA_INTEGER)
        std::snprintf(text, size, "NA");
    else if (type == INTSXP)
        std::snprintf(text, size, "%d", INTEGER(value)[0]);
    else
        describe_number(REAL(value)[0], text, size);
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

// An integer or double without a class. A factor, a Date or any other
// object is refused, as TRUE and "4096" are: its numbers are codes or days,
// not the count the user meant.
bool plain_number(SEXP value)
{
    return (TYPEOF(value) == INTSXP || TYPEOF(value) == REALSXP) && !Rf_isObject(value);
}

// The number of a plain length-one integer or double when it is whole, else
// NAN.
double single_whole_value(SEXP value)
{
    return plain_number(value) && XLENGTH(value) == 1 ? whole_value(value) : NAN;
}

// The number when value is a whole number from lowest to highest, else NAN.
double whole_number_within(SEXP value, double lowest, double highest)
{
    const double number = single_whole_value(value);
    return number >= lowest && number <= highest && std::fabs(number) <= WHOLE_NUMBER_MAX ? number : NAN;
}

// The refusal of a value whole_number_within() did not take, by the first
// rule it breaks.
[[noreturn]] void refuse_whole_number(SEXP value, const char *name, double lowest, double highest,
                                      const char *highest_text)
{
    const double number = single_whole_value(value);
    char given[64];
    describe(value, given, sizeof given);
    if (!plain_number(value) || XLENGTH(value) == 0)
        Rf_error("%s must be a whole number, not %s", name, given);
    if (XLENGTH(value) != 1)
        Rf_error("%s must be a single whole number, not %s", name, given);
    if (std::isnan(number))
        Rf_error("%s must be a whole number, not %s", name, given);
    if (std::fabs(number) > WHOLE_NUMBER_MAX)
        Rf_error("%s must be at most 2^52 in size, not %s", name, given);
    if (number < lowest)
        Rf_error("%s must be at least %.0f, not %s", name, lowest, given);
    if (highest_text != nullptr)
        Rf_error("%s must be at most %s = %.0f, not %s", name, highest_text, highest, given);
    Rf_error("%s must be at most %.0f, not %s", name, highest, given);
}

} // namespace

// A count's arguments are checked on every call: the text of a refusal
// costs more than the check, so it is made only for a refusal.
double whole_number(SEXP value, const char *name, double lowest, double highest,
                    const char *highest_text)
{
    const double number = whole_number_within(value, lowest, highest);
    if (std::isnan(number))
        refuse_whole_number(value, name, lowest, highest, highest_text);
    return number;
}

uint8_t checked_byte(SEXP byte)
{
    switch (TYPEOF(byte)) {
    case RAWSXP:
        if (XLENGTH(byte) != 1)
            Rf_error("byte must be a single byte, not a raw vector of length %.0f", static_cast<double>(XLENGTH(byte)));
        return RAW(byte)[0];
    case INTSXP:
    case REALSXP:
        return static_cast<uint8_t>(whole_number(byte, "byte", 0, 255, nullptr));
    case STRSXP:
        if (XLENGTH(byte) != 1)
            Rf_error("byte must be a single byte, not a character vector of length %.0f",
                     static_cast<double>(XLENGTH(byte)));
        if (STRING_ELT(byte, 0) == R_NaString)
            Rf_error("byte must be a string of one byte, not NA");
        if (LENGTH(STRING_ELT(byte, 0)) != 1)
            Rf_error("byte must be a string of one byte, not \"%s\" (%d bytes)", R_CHAR(STRING_ELT(byte, 0)),
                     LENGTH(STRING_ELT(byte, 0)));
        return static_cast<uint8_t>(R_CHAR(STRING_ELT(byte, 0))[0]);
    default:
        char given[64];
        describe(byte, given, sizeof given);
        Rf_error("byte must be a raw value, a whole number from 0 to 255 or a one-byte string, not %s", given);
    }
}

byte_range checked_range(SEXP from, SEXP to, double length)
{
    return checked_range_of(from, to, length, "length(x)");
}

byte_range checked_range_of(SEXP from, SEXP to, double length, const char *length_text)
{
    const double first = whole_number_within(from, 1, length + 1);
    if (std::isnan(first)) {
        char after_text[64];
        std::snprintf(after_text, sizeof after_text, "%s + 1", length_text);
        refuse_whole_number(from, "from", 1, length + 1, after_text);
    }
    const double last = whole_number(to, "to", 0, length, length_text);
    if (first > last + 1)
        Rf_error("from must be at most to + 1 = %.0f, not %.0f", last + 1, first);
    return {static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)};
}

bool checked_flag(SEXP value, const char *name)
{
    if (TYPEOF(value) == LGLSXP && XLENGTH(value) == 1 && LOGICAL(value)[0] != NA_LOGICAL)
        return LOGICAL(value)[0] != 0;
    char given[128];
    describe_kind(value, given, sizeof given);
    if (TYPEOF(value) == LGLSXP && XLENGTH(value) == 1)
        Rf_error("%s must be TRUE or FALSE, not NA", name);
    Rf_error("%s must be TRUE or FALSE, not %s", name, given);
}
