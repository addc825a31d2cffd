// The R value of a field count: how many records have each number of
// fields, for the vector and the file counts alike.
#ifndef VANTREL_FIELD_VECTORS_H
#define VANTREL_FIELD_VECTORS_H

#include <Rinternals.h>

#include "dispatch/field_tally.h"

// A named double vector in increasing order of field count, with the
// attribute first_ragged (NA when all agree); an R error naming `what`
// ("x", or a file's quoted name) where the table overflowed.
SEXP fields_vector(const record_run &records, const char *what);

#endif
