// The non-zero counts of each row and each column of a matrix, in one pass
// and allocating only the result. A column is a block of nrow values; the
// rows are added up column by column, each column a vectorisable loop over
// the row counts.
#include "r/routines.h"

#include <cstdint>

#include "r/value_counts.h"

namespace {

const char COUNTABLE[] = "a raw, logical, integer or double matrix";

struct matrix_shape {
    size_t rows, cols;
};

matrix_shape checked_matrix(SEXP x)
{
    SEXP dim = Rf_getAttrib(x, R_DimSymbol);
    if (Rf_inherits(x, "data.frame"))
        Rf_error("x must be a matrix, not a data frame (as.matrix() makes one of it)");
    if (TYPEOF(dim) != INTSXP || XLENGTH(dim) != 2)
        refuse_x(x, "a matrix");
    return {static_cast<size_t>(INTEGER(dim)[0]), static_cast<size_t>(INTEGER(dim)[1])};
}

// The counts named as the rows or the columns (which = 0 or 1) are.
SEXP named_counts(SEXP x, size_t n, int which)
{
    SEXP counts = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(n)));
    SEXP dimnames = Rf_getAttrib(x, R_DimNamesSymbol);
    if (dimnames != R_NilValue && VECTOR_ELT(dimnames, which) != R_NilValue)
        Rf_setAttrib(counts, R_NamesSymbol, VECTOR_ELT(dimnames, which));
    UNPROTECT(1);
    return counts;
}

// A row count holds its NA mark in bit 31, which no count reaches: a matrix
// has fewer than 2^31 columns.
constexpr uint32_t NA_MARK = uint32_t{1} << 31;

inline uint32_t counted(Rbyte v) { return v != 0; }
inline uint32_t na_mark(Rbyte) { return 0; }
inline uint32_t counted(int v) { return v != 0 && v != NA_INTEGER; }
inline uint32_t na_mark(int v) { return static_cast<uint32_t>(v == NA_INTEGER) << 31; }
inline uint32_t counted(double v) { return v != 0.0 && v == v; }
inline uint32_t na_mark(double v) { return static_cast<uint32_t>(v != v) << 31; }

// Adds n values, the first of them at row `row`, to the row counts.
template <typename T>
void add_to_rows(const T *values, size_t n, size_t row, size_t rows, uint32_t *counts)
{
    while (n > 0) {
        const size_t length = n < rows - row ? n : rows - row;
        uint32_t *into = counts + row;
        for (size_t i = 0; i < length; i++)
            into[i] = (into[i] + counted(values[i])) | na_mark(values[i]);
        values += length;
        n -= length;
        row = row + length == rows ? 0 : row + length;
    }
}

template <typename T>
void count_rows(const vector_values<T> &values, matrix_shape shape, uint32_t *counts)
{
    const size_t n = shape.rows * shape.cols;
    if (values.data != nullptr) {
        add_to_rows(values.data, n, 0, shape.rows, counts);
        return;
    }
    interrupt_clock clock = {0};
    for_each_region(values, 0, n, &clock, [=](const T *region, size_t got, size_t first) {
        add_to_rows(region, got, first % shape.rows, shape.rows, counts);
    });
}

} // namespace

extern "C" {

SEXP RC_count_nonzero_rows(SEXP x, SEXP na_rm)
{
    const bool drop_na = checked_na_rm(na_rm);
    const matrix_shape shape = checked_matrix(x);
    return with_values(x, COUNTABLE, [=](const auto &values, const auto &) {
        SEXP counts = PROTECT(named_counts(x, shape.rows, 0));
        uint32_t *rows = reinterpret_cast<uint32_t *>(INTEGER(counts));
        for (size_t i = 0; i < shape.rows; i++)
            rows[i] = 0;
        if (shape.cols > 0)
            count_rows(values, shape, rows);
        // NA_integer_ is the mark alone.
        for (size_t i = 0; i < shape.rows; i++)
            if (rows[i] & NA_MARK)
                rows[i] = drop_na ? rows[i] & ~NA_MARK : NA_MARK;
        UNPROTECT(1);
        return counts;
    });
}

SEXP RC_count_nonzero_cols(SEXP x, SEXP na_rm)
{
    const bool drop_na = checked_na_rm(na_rm);
    const matrix_shape shape = checked_matrix(x);
    return with_values(x, COUNTABLE, [=](const auto &, const auto &) {
        SEXP counts = PROTECT(named_counts(x, shape.cols, 1));
        int *cols = INTEGER(counts);
        if (shape.rows == 0)
            for (size_t j = 0; j < shape.cols; j++)
                cols[j] = 0;
        else
            count_value_blocks(x, 0, shape.rows * shape.cols, shape.rows, drop_na, cols);
        UNPROTECT(1);
        return counts;
    });
}

} // extern "C"
