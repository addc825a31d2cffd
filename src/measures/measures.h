// Every measure the counts of files take. A new measure adds its table here
// and its file to src/Makevars; the routine that counts it names the table.
#ifndef VANTREL_MEASURES_H
#define VANTREL_MEASURES_H

#include "measures/measure.h"

// The non-zero bytes, or those equal to setup.byte: one total.
extern const measure_kind total_measure;
// The lines, as readLines() reads them.
extern const measure_kind line_measure;
// The non-zero bytes, or those equal to setup.byte, of each block of
// setup.block bytes, into the output.
extern const measure_kind block_measure;
// The records of delimited text with setup.quote; its result is twice the
// records, plus one when the text ends inside quotes.
extern const measure_kind record_measure;
// The fields of each record of delimited text, with setup.quote (unless
// not setup.quoted) and setup.sep; its result is the records, and it
// leaves the whole count's tally in *setup.fields.
extern const measure_kind field_measure;

// Every byte value's count; its result is the bytes counted, and leaves the
// 256 counts in setup.bins.
extern const measure_kind histogram_measure;
// The occurrences of setup.pattern, left to right without overlap.
extern const measure_kind match_measure;

#endif
