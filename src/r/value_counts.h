// The non-zero counts of R's vectors of every countable type (raw, logical,
// integer, double), read through their data pointer or, for ALTREP vectors
// without one (compact sequences), region by region, never expanded.
#ifndef VANTREL_VALUE_COUNTS_H
#define VANTREL_VALUE_COUNTS_H

#include <cstddef>
#include <cstdint>

#include <R_ext/Utils.h>
#include <Rinternals.h>

#include "dispatch/counting.h"

// na.rm: TRUE or FALSE, else an R error.
bool checked_na_rm(SEXP na_rm);

// "x must be <wanted>, not <what x is>"; a factor is said to hold codes.
[[noreturn]] void refuse_x(SEXP x, const char *wanted);

// The same for the counts that take raw vectors only, with the way from
// text to bytes for a character vector.
[[noreturn]] void refuse_non_raw(SEXP x);

// The values of one vector: its data, or null when only regions can be read.
template <typename T>
struct vector_values {
    SEXP x;
    const T *data;
    R_xlen_t (*get_region)(SEXP x, R_xlen_t first, R_xlen_t n, T *buffer);
};

// The raw kernel as a typed counter: raw vectors have no NA.
struct raw_tally {
    count_kernel kernel;
    value_tally operator()(const uint8_t *data, size_t n) const { return {kernel(data, n), 0}; }
};

// How many values a region holds: a buffer on the stack.
constexpr size_t REGION_VALUES = 2048;
// Reading regions of a compact sequence takes about a millisecond per
// million values here: a look for an interrupt (Ctrl-C, setTimeLimit())
// every four million keeps a count of 1e15 values stoppable at a cost that
// does not show.
constexpr size_t VALUES_BETWEEN_INTERRUPT_CHECKS = size_t{1} << 22;

// The values read since the last look for an interrupt, across all the
// regions of one call.
struct interrupt_clock {
    size_t unchecked;
};

// Hands visit(buffer, got, first) the values of [first, first+n) region by
// region, looking for an interrupt between two regions as the clock says.
// The interrupt leaves by a longjmp: nothing here, nor in a visit, may have
// a destructor.
template <typename T, typename Visit>
void for_each_region(const vector_values<T> &values, size_t first, size_t n, interrupt_clock *clock,
                     const Visit &visit)
{
    T buffer[REGION_VALUES];
    while (n > 0) {
        if (clock->unchecked >= VALUES_BETWEEN_INTERRUPT_CHECKS) {
            clock->unchecked = 0;
            R_CheckUserInterrupt();
        }
        const size_t wanted = n < REGION_VALUES ? n : REGION_VALUES;
        const R_xlen_t got = values.get_region(values.x, static_cast<R_xlen_t>(first), static_cast<R_xlen_t>(wanted), buffer);
        if (got <= 0)
            break;
        visit(static_cast<const T *>(buffer), static_cast<size_t>(got), first);
        clock->unchecked += static_cast<size_t>(got);
        first += static_cast<size_t>(got);
        n -= static_cast<size_t>(got);
    }
}

// The values neither zero nor NA of [first, first+n), and the NAs: on up to
// `threads` threads through the data pointer, else region by region on
// this thread.
template <typename T, typename Counter>
value_tally tally_values(const vector_values<T> &values, const Counter &count, size_t first, size_t n,
                         unsigned threads, interrupt_clock *clock)
{
    if (values.data != nullptr)
        return count_threaded(count, reinterpret_cast<const uint8_t *>(values.data + first), n * sizeof(T), threads);
    value_tally total = {0, 0};
    for_each_region(values, first, n, clock, [&](const T *region, size_t got, size_t) {
        total += count(reinterpret_cast<const uint8_t *>(region), got * sizeof(T));
    });
    return total;
}

// Calls work(values, counter) with x's values and the installed kernel of
// their type; refuses any other x as not `wanted`.
template <typename Work>
SEXP with_values(SEXP x, const char *wanted, const Work &work)
{
    switch (TYPEOF(x)) {
    case RAWSXP:
        return work(vector_values<Rbyte>{x, static_cast<const Rbyte *>(DATAPTR_OR_NULL(x)), RAW_GET_REGION},
                    raw_tally{installed_kernels().count_nonzero});
    case LGLSXP:
        return work(vector_values<int>{x, static_cast<const int *>(DATAPTR_OR_NULL(x)), LOGICAL_GET_REGION},
                    installed_int32_count());
    case INTSXP:
        if (Rf_inherits(x, "factor"))
            refuse_x(x, wanted);
        return work(vector_values<int>{x, static_cast<const int *>(DATAPTR_OR_NULL(x)), INTEGER_GET_REGION},
                    installed_int32_count());
    case REALSXP:
        return work(vector_values<double>{x, static_cast<const double *>(DATAPTR_OR_NULL(x)), REAL_GET_REGION},
                    installed_double_count());
    default:
        refuse_x(x, wanted);
    }
}

// count_nonzero() and count_nonzero_blocks() of x[from:to] once na.rm is
// read; refuse what cannot be counted.
SEXP count_nonzero_values(SEXP x, SEXP from, SEXP to, bool na_rm);
SEXP count_nonzero_value_blocks(SEXP x, SEXP size, SEXP from, SEXP to, bool na_rm);

// The count of each block of `size` values of [first, first+n) into counts:
// NA_integer_ for a block holding an NA unless na_rm.
void count_value_blocks(SEXP x, size_t first, size_t n, size_t size, bool na_rm, int *counts);

#endif
