// Counts beyond one buffer through one kernel: over several threads, and
// block by block. The R routines and the C interface both count here.
#ifndef VANTREL_COUNTING_H
#define VANTREL_COUNTING_H

#include <cstddef>
#include <cstdint>

#include "dispatch/dispatch.h"
#include "dispatch/parts.h"

// One job's kernel with what it needs beyond the bytes, as every count over
// parts and blocks takes it: count(data, n).
struct nonzero_count {
    count_kernel kernel;
    size_t operator()(const uint8_t *data, size_t n) const { return kernel(data, n); }
};

struct byte_count {
    byte_kernel kernel;
    uint8_t byte;
    size_t operator()(const uint8_t *data, size_t n) const { return kernel(data, n, byte); }
};

// Of the values of a typed count: those neither zero nor NA, and the NAs.
struct value_tally {
    size_t nonzero, na;

    value_tally &operator+=(const value_tally &other)
    {
        nonzero += other.nonzero;
        na += other.na;
        return *this;
    }
};

// A typed kernel over bytes, as parts and blocks hand them out: their
// bounds are whole values, since parts start on multiples of PART_UNIT and
// blocks are given as so many values.
template <typename T>
struct typed_count {
    size_t (*kernel)(const T *data, size_t n, size_t *na);
    value_tally operator()(const uint8_t *data, size_t bytes) const
    {
        size_t na = 0;
        const size_t nonzero = kernel(reinterpret_cast<const T *>(data), bytes / sizeof(T), &na);
        return {nonzero, na};
    }
};

// The installed kernel of each job, read once for the whole count.
inline nonzero_count installed_nonzero_count(void)
{
    return {installed_kernels().count_nonzero};
}

inline byte_count installed_byte_count(uint8_t byte)
{
    return {installed_kernels().count_byte, byte};
}

inline typed_count<int32_t> installed_int32_count(void)
{
    return {installed_kernels().count_nonzero_int32};
}

inline typed_count<double> installed_double_count(void)
{
    return {installed_kernels().count_nonzero_double};
}

// How many blocks of `size` bytes cover n bytes, the last one possibly short.
inline size_t block_count(size_t n, size_t size)
{
    return n / size + (n % size != 0);
}

// The count of each block of `size` (> 0) bytes of [data, data+n) into
// counts[0 .. block_count(n, size)).
template <typename Counter, typename Count>
void count_blocks_by(const Counter &count, const uint8_t *data, size_t n, size_t size, Count *counts)
{
    for (size_t block = 0; n > 0; block++) {
        const size_t length = n < size ? n : size;
        counts[block] = static_cast<Count>(count(data, length));
        data += length;
        n -= length;
    }
}

// The same on up to `threads` threads, each on whole blocks.
template <typename Counter, typename Count>
void count_blocks_threaded(const Counter &count, const uint8_t *data, size_t n, size_t size, unsigned threads,
                           Count *counts)
{
    run_in_parts(n, size, part_count(n, threads), [=, &count](unsigned, size_t begin, size_t end) {
        count_blocks_by(count, data + begin, end - begin, size, counts + begin / size);
    });
}

// The count of [data, data+n) on up to `threads` threads, of the type the
// counter gives: a size_t, or a value_tally.
template <typename Counter>
auto count_threaded(const Counter &count, const uint8_t *data, size_t n, unsigned threads) -> decltype(count(data, n))
{
    typedef decltype(count(data, n)) result;
    const unsigned parts = part_count(n, threads);
    if (parts == 1)
        return count(data, n);
    result counts[MAX_THREADS] = {};
    run_in_parts(n, PART_UNIT, parts, [=, &count, &counts](unsigned part, size_t begin, size_t end) {
        counts[part] = count(data + begin, end - begin);
    });
    result total = {};
    for (unsigned part = 0; part < parts; part++)
        total += counts[part];
    return total;
}

#endif
