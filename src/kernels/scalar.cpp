// Plain loops: the reference every vector kernel must agree with, and
// the only kernels on builds without a vector backend.
#include "kernels/byte_histogram.h"
#include "kernels/field_walk.h"
#include "kernels/kernels.h"
#include "kernels/portable_popcount.h"

namespace {

// The set bits of a word without POPCNT, which a scalar build cannot assume.
struct plain_bits {
    static uint64_t popcount(uint64_t word)
    {
        return portable_popcount64(word);
    }
};

} // namespace

extern "C" {

size_t count_nonzero_scalar(const uint8_t *data, size_t n)
{
    return count_nonzero_bytes(data, n);
}

size_t count_byte_scalar(const uint8_t *data, size_t n, uint8_t byte)
{
    return count_equal_bytes(data, n, byte);
}

size_t count_line_ends_scalar(const uint8_t *data, size_t n)
{
    return count_line_end_bytes(data, n);
}

size_t count_nonzero_int32_scalar(const int32_t *data, size_t n, size_t *na)
{
    size_t missing = 0;
    const size_t nonzero = count_nonzero_int32_values(data, n, &missing);
    if (na != nullptr)
        *na = missing;
    return nonzero;
}

size_t count_nonzero_double_scalar(const double *data, size_t n, size_t *na)
{
    size_t missing = 0;
    const size_t nonzero = count_nonzero_double_values(data, n, &missing);
    if (na != nullptr)
        *na = missing;
    return nonzero;
}

// Byte by byte, as a state machine: the reference of the vector kernels'
// quote masks.
quoted_counts count_quoted_scalar(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep, quoted_word *words)
{
    quoted_counts counts = {0, 0, false};
    bool inside = false;
    for (size_t i = 0; i < n; i++) {
        inside ^= data[i] == quote;
        const bool end = data[i] == '\n' || (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n'));
        counts.line_ends += end;
        counts.outside_ends += end && !inside;
        if (words == nullptr)
            continue;
        quoted_word &word = words[i / 64];
        if (i % 64 == 0)
            word = {0, 0, 0};
        const uint64_t bit = uint64_t{1} << (i % 64);
        word.ends |= end ? bit : 0;
        word.separators |= data[i] == sep ? bit : 0;
        word.inside |= inside ? bit : 0;
    }
    counts.open_at_end = inside;
    return counts;
}

void count_fields_scalar(const quoted_word *words, size_t count, bool flipped, bool quoted, field_walk *walks,
                         unsigned states)
{
    count_fields_of_words<plain_bits>(words, count, flipped, quoted, walks, states);
}

void count_bytes_scalar(const uint8_t *data, size_t n, uint64_t *counts)
{
    add_byte_histogram(data, n, counts);
}

size_t count_matches_scalar(const uint8_t *data, size_t n, const uint8_t *pattern, size_t m, size_t *last_end)
{
    *last_end = 0;
    return count_pattern_bytes(data, n, pattern, m, 0, last_end);
}

} // extern "C"

VTL_DEFINE_KERNEL_SET(scalar);
