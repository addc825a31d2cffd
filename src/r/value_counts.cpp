// Counts of logical, integer and double vectors, and of raw vectors that
// ALTREP holds without a data pointer. As for raw vectors, each R function
// hands all its arguments to one routine, which checks them first.
#include "r/value_counts.h"

#include <climits>

#include "dispatch/thread_count.h"
#include "r/arguments.h"

namespace {

// Counts non-zero values by letting with_values pick the element type and kernel, then running a
// generic lambda on them. Vectors with a data pointer go to the threaded byte counters, with
// lengths scaled to bytes; the others are read region by region on the calling thread. Either way
// an NA turns the count it falls in into NA unless na_rm is set. Refusals leave through Rf_error,
// so they do not return to the caller.
const char COUNTABLE[] = "a raw, logical, integer or double vector";

// What a value is, in R's own words; runs only on the way to an error,
// whose longjmp releases what it protects.
const char *described(SEXP x)
{
    SEXP call = PROTECT(Rf_lang2(Rf_install("describe_value"), x));
    SEXP what = PROTECT(Rf_eval(call, R_FindNamespace(Rf_mkString("Vantrel"))));
    // The characters belong to `what`, which stays protected so that they outlive the allocations
    // made before the caller's message is formatted.
    return R_CHAR(STRING_ELT(what, 0));
}

// A block's count as an R integer: NA when it holds an NA that is kept.
template <typename Counter>
struct block_tally {
    Counter count;
    bool na_rm;
    int operator()(const uint8_t *data, size_t bytes) const
    {
        const value_tally tally = count(data, bytes);
        // The cast fits because a checked block size is at most INT_MAX values, and NA_INTEGER,
        // being negative, cannot be mistaken for a count.
        return tally.na != 0 && !na_rm ? NA_INTEGER : static_cast<int>(tally.nonzero);
    }
};

template <typename T, typename Counter>
void count_blocks_of(const vector_values<T> &values, const Counter &count, size_t first, size_t n, size_t size,
                     bool na_rm, int *counts)
{
    const block_tally<Counter> tally = {count, na_rm};
    if (values.data != nullptr) {
        // `first` moves the typed pointer by values, while lengths are in bytes: blocks of 3
        // doubles become 24 bytes, so no value is split between blocks.
        count_blocks_threaded(tally, reinterpret_cast<const uint8_t *>(values.data + first), n * sizeof(T),
                              size * sizeof(T), configured_threads(), counts);
        return;
    }
    // One clock serves all blocks; restarted for each, it would never reach the interrupt
    // threshold with small blocks.
    interrupt_clock clock = {0};
    for (size_t block = 0; n > 0; block++) {
        // The last block takes what is left: 10 values by 4 give 4, 4 and 2. With n at 0 nothing
        // is written.
        const size_t length = n < size ? n : size;
        const value_tally t = tally_values(values, count, first, length, 1, &clock);
        counts[block] = t.na != 0 && !na_rm ? NA_INTEGER : static_cast<int>(t.nonzero);
        first += length;
        n -= length;
    }
}

size_t checked_block_size(SEXP size)
{
    return static_cast<size_t>(whole_number(size, "size", 1, INT_MAX, ".Machine$integer.max"));
}

} // namespace

bool checked_na_rm(SEXP na_rm)
{
    if (TYPEOF(na_rm) == LGLSXP && XLENGTH(na_rm) == 1 && LOGICAL(na_rm)[0] != NA_LOGICAL)
        return LOGICAL(na_rm)[0] != 0;
    // The valid case has returned, so a logical of length one can only be NA here.
    if (TYPEOF(na_rm) == LGLSXP && XLENGTH(na_rm) == 1)
        Rf_error("na.rm must be TRUE or FALSE, not NA");
    if (TYPEOF(na_rm) == LGLSXP)
        Rf_error("na.rm must be TRUE or FALSE, not a logical vector of length %.0f", static_cast<double>(XLENGTH(na_rm)));
    Rf_error("na.rm must be TRUE or FALSE, not %s", described(na_rm));
}

void refuse_x(SEXP x, const char *wanted)
{
    const bool factor = Rf_inherits(x, "factor");
    Rf_error("x must be %s, not %s%s", wanted, described(x), factor ? " (its values are codes)" : "");
}

void refuse_non_raw(SEXP x)
{
    // Only a character vector without a class gets the charToRaw() hint.
    if (TYPEOF(x) == STRSXP && !Rf_isObject(x))
        Rf_error("x must be a raw vector, not %s (charToRaw() makes one of a string)", described(x));
    refuse_x(x, "a raw vector");
}

// Checks the type of x but not the range: the caller ensures that [first, first+n) lies within x,
// that size is not zero, and that counts has room for every block.
void count_value_blocks(SEXP x, size_t first, size_t n, size_t size, bool na_rm, int *counts)
{
    with_values(x, COUNTABLE, [=](const auto &values, const auto &count) {
        count_blocks_of(values, count, first, n, size, na_rm, counts);
        return R_NilValue;
    });
}

SEXP count_nonzero_values(SEXP x, SEXP from, SEXP to, bool na_rm)
{
    return with_values(x, COUNTABLE, [=](const auto &values, const auto &count) {
        // Checked inside the visitor, so an x of the wrong type is refused before a bad range.
        const byte_range range = checked_range(from, to, static_cast<double>(XLENGTH(x)));
        interrupt_clock clock = {0};
        const value_tally tally = tally_values(values, count, range.offset, range.length, configured_threads(), &clock);
        // For c(0, NA, 5) the tally is one non-zero and one NA: the result is NA, or 1 with na_rm.
        return Rf_ScalarReal(tally.na != 0 && !na_rm ? NA_REAL : static_cast<double>(tally.nonzero));
    });
}

SEXP count_nonzero_value_blocks(SEXP x, SEXP size, SEXP from, SEXP to, bool na_rm)
{
    return with_values(x, COUNTABLE, [=](const auto &values, const auto &count) {
        const size_t block = checked_block_size(size);
        const byte_range range = checked_range(from, to, static_cast<double>(XLENGTH(x)));
        // Protected because reading regions or looking for an interrupt may allocate while the
        // counts are being filled.
        SEXP counts = PROTECT(Rf_allocVector(INTSXP, static_cast<R_xlen_t>(block_count(range.length, block))));
        count_blocks_of(values, count, range.offset, range.length, block, na_rm, INTEGER(counts));
        UNPROTECT(1);
        return counts;
    });
}
