// Checks of the whole-number arguments of the routines. Each refusal names
// the argument, the value given and the limit it broke.
#ifndef VANTREL_ARGUMENTS_H
#define VANTREL_ARGUMENTS_H

#include <cstddef>
#include <cstdint>

#include <Rinternals.h>

// Doubles are exact integers up to 2^53; 2^52 leaves room for `to + 1`.
constexpr double WHOLE_NUMBER_MAX = 4503599627370496.0; // 2^52

// The value of a length-one integer or double that is a whole number from
// `lowest` to `highest`, else an R error. `highest_text` says where the
// upper limit comes from (".Machine$integer.max", "length(x)"), or is null.
double whole_number(SEXP value, const char *name, double lowest, double highest,
                    const char *highest_text);

// What a value is, in R's words for its type ("an integer vector", "a list",
// "a symbol", "a function", "a call", "a factor"), for a refusal; the R
// functions' own refusals say it through RC_describe_value.
void describe_kind(SEXP value, char *text, size_t size);

// The byte a count looks for: a raw value, a whole number from 0 to 255 or
// a string of exactly one byte ("\n"); else an R error naming `byte`.
uint8_t checked_byte(SEXP byte);

// TRUE or FALSE, else an R error naming the argument.
bool checked_flag(SEXP value, const char *name);

// A range of a vector of `length` bytes, 1-based and inclusive as
// x[from:to], as an offset and a byte count.
struct byte_range {
    size_t offset;
    size_t length;
};
byte_range checked_range(SEXP from, SEXP to, double length);
// The same, with `length_text` saying where the length comes from ("the
// file's size") in the refusals.
byte_range checked_range_of(SEXP from, SEXP to, double length, const char *length_text);

#endif
