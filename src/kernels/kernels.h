// The counting kernels: one set per instruction set, every set with the same
// contracts. data may be null when n is 0, needs no alignment, and is only
// read within [data, data+n).
//
// The vector kernels share one shape. BLOCK is their block width W: the
// bytes one compare covers. Each compares W bytes with the byte it looks
// for, takes the mask of the bytes that match and counts its bits. They take
// UNROLL blocks per step of the main loop, then single blocks (the 16-byte
// kernels first take what is left of a step by pairs of mask words), then
// the tail byte by byte. block_loop.h writes that loop once for every job.
// The typed kernels read the same blocks as lanes of 4 or 8 bytes: R's
// integers and logicals, and its doubles. The fixed-string kernels take the
// match masks of a pattern's first and last bytes; the histogram is the
// same table loop in every set.
#ifndef VANTREL_KERNELS_H
#define VANTREL_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "platform.h"

// The bytes of [data, data+n) that are not zero.
typedef size_t (*count_kernel)(const uint8_t *data, size_t n);
// The bytes of [data, data+n) equal to byte.
typedef size_t (*byte_kernel)(const uint8_t *data, size_t n, uint8_t byte);
// The line ends of [data, data+n): every LF, and every CR that no LF follows
// inside the buffer. A CR as the last byte counts, so a caller that counts
// in pieces takes one end off where a piece ends in CR and the next one
// starts with LF.
typedef size_t (*line_end_kernel)(const uint8_t *data, size_t n);
// The values of [data, data+n) that are neither zero nor NA; *na, unless na
// is null, receives how many are NA. An int32 NA is INT32_MIN (R's
// NA_integer_ and NA logical); a double NA is any NaN, R's NA included, and
// -0 is zero.
typedef size_t (*int32_kernel)(const int32_t *data, size_t n, size_t *na);
typedef size_t (*double_kernel)(const double *data, size_t n, size_t *na);
// Adds to counts[v], for each of the 256 byte values v, how many bytes of
// [data, data+n) are v.
typedef void (*histogram_kernel)(const uint8_t *data, size_t n, uint64_t *counts);
// The occurrences of pattern[0, m), m >= 2, that lie in [data, data+n),
// counted left to right without overlap: one counted, the search goes on
// past its end, so "aa" occurs twice in "aaaaa". *last_end receives the
// offset just past the last one counted, 0 when none was. A one-byte
// pattern is count_byte's job.
typedef size_t (*match_kernel)(const uint8_t *data, size_t n, const uint8_t *pattern, size_t m, size_t *last_end);

// Delimited text, read in words of 64 bytes (the last one possibly short) as
// text that starts outside quotes: every `quote` byte goes in or out of
// quotes, so bit j of a word's `inside` is the parity of the quote bytes up
// to and including byte j (an opening quote is inside, a closing one not).
// `ends` are the line ends as line_end_kernel finds them, `separators` the
// sep bytes; bits past the text are clear in all three.
struct quoted_word {
    uint64_t ends, separators, inside;
};

// What one pass over such text found: its line ends, those of them outside
// quotes, and whether the text ends inside quotes. Text that starts inside
// quotes has the complement of `inside`: line_ends - outside_ends ends
// outside, and the other end state; so one pass serves both.
struct quoted_counts {
    uint64_t line_ends, outside_ends;
    bool open_at_end;
};

// The counts of [data, data+n); unless words is null, words[0 ..
// ceil(n / 64)) receive the masks. sep matters only to the masks.
typedef quoted_counts (*quoted_kernel)(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep,
                                       quoted_word *words);

// The fields of one starting quote state's records, as a walk over quoted
// words carries them: the record ends so far, the separators before the
// first end (all of them while there is none) and after the last, and the
// latest records after the first, all of one field count, not yet handed
// on (run_length 0: none). A record of another field count hands the run
// on, to hand_on(to, fields, records), and starts the next.
struct field_walk {
    uint64_t ends, head, tail;
    uint64_t run_fields, run_length;
    void (*hand_on)(void *to, uint64_t fields, uint64_t records);
    void *to;
};

// Adds words[0, count) to walks[0], for text that starts outside quotes,
// and, when states is 2, to walks[1], for text that starts inside: each
// takes the ends and separators of its own state. `flipped`: the text
// before these words holds an odd number of quotes, so the words' inside
// masks are complemented. Unless `quoted`, no byte is a quote and nothing
// is inside.
typedef void (*field_kernel)(const quoted_word *words, size_t count, bool flipped, bool quoted, field_walk *walks,
                             unsigned states);

// Every job of one backend. A selection installs one set, so that no count
// can mix the kernels of two backends.
struct kernel_set {
    count_kernel count_nonzero;
    byte_kernel count_byte;
    line_end_kernel count_line_ends;
    int32_kernel count_nonzero_int32;
    double_kernel count_nonzero_double;
    quoted_kernel count_quoted;
    field_kernel count_fields;
    histogram_kernel count_bytes;
    match_kernel count_matches;
};

#define VTL_DECLARE_KERNELS(isa)                                                                                     \
    size_t count_nonzero_##isa(const uint8_t *data, size_t n);                                                       \
    size_t count_byte_##isa(const uint8_t *data, size_t n, uint8_t byte);                                            \
    size_t count_line_ends_##isa(const uint8_t *data, size_t n);                                                     \
    size_t count_nonzero_int32_##isa(const int32_t *data, size_t n, size_t *na);                                     \
    size_t count_nonzero_double_##isa(const double *data, size_t n, size_t *na);                                     \
    quoted_counts count_quoted_##isa(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep, quoted_word *words); \
    void count_fields_##isa(const quoted_word *words, size_t count, bool flipped, bool quoted, field_walk *walks,     \
                            unsigned states);                                                                        \
    void count_bytes_##isa(const uint8_t *data, size_t n, uint64_t *counts);                                         \
    size_t count_matches_##isa(const uint8_t *data, size_t n, const uint8_t *pattern, size_t m, size_t *last_end);   \
    extern const kernel_set kernels_##isa

extern "C" {
VTL_DECLARE_KERNELS(scalar);
#if defined(VTL_X86_64)
VTL_DECLARE_KERNELS(sse2);
VTL_DECLARE_KERNELS(sse41);
VTL_DECLARE_KERNELS(avx2);
VTL_DECLARE_KERNELS(avx512);

// 1 when SIMDe compiled that kernel's intrinsics to native instructions.
extern const int simde_native_sse2;
extern const int simde_native_sse41;
extern const int simde_native_avx2;
extern const int simde_native_avx512;
#endif
#if defined(VTL_AARCH64)
VTL_DECLARE_KERNELS(neon);
extern const int simde_native_neon;
#endif
}

// Defines a backend's set from its kernels.
#define VTL_DEFINE_KERNEL_SET(isa)                                                                 \
    extern "C" const kernel_set kernels_##isa = {count_nonzero_##isa, count_byte_##isa,            \
                                                 count_line_ends_##isa, count_nonzero_int32_##isa, \
                                                 count_nonzero_double_##isa, count_quoted_##isa,   \
                                                 count_fields_##isa, count_bytes_##isa, count_matches_##isa}

// The tails every kernel shares: the bytes past its last whole block. They
// are shorter than a block, so they are kept scalar; clang 14 also crashes
// on such a loop vectorised for baseline and then inlined into the AVX-512
// kernel.
#if defined(__clang__)
#define VTL_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
#else
#define VTL_SCALAR_LOOP
#endif

static inline size_t count_equal_bytes(const uint8_t *data, size_t n, uint8_t byte)
{
    size_t count = 0;
    VTL_SCALAR_LOOP
    for (size_t i = 0; i < n; i++)
        count += data[i] == byte;
    return count;
}

static inline size_t count_nonzero_bytes(const uint8_t *data, size_t n)
{
    return n - count_equal_bytes(data, n, 0);
}

static inline size_t count_line_end_bytes(const uint8_t *data, size_t n)
{
    size_t count = 0;
    VTL_SCALAR_LOOP
    for (size_t i = 0; i < n; i++)
        count += data[i] == '\n' || (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n'));
    return count;
}

// The occurrences of pattern[0, m), m >= 2, in [data, data+n) that start
// at `from` or later, left to right as match_kernel counts them; *last_end
// receives the end of the last one counted and is left alone when none is.
static inline size_t count_pattern_bytes(const uint8_t *data, size_t n, const uint8_t *pattern, size_t m,
                                         size_t from, size_t *last_end)
{
    size_t count = 0;
    VTL_SCALAR_LOOP
    for (size_t i = from; i + m <= n;) {
        if (data[i] == pattern[0] && data[i + m - 1] == pattern[m - 1] &&
            __builtin_memcmp(data + i + 1, pattern + 1, m - 2) == 0) {
            count++;
            i += m;
            *last_end = i;
        } else {
            i++;
        }
    }
    return count;
}

// The typed tails, value by value; na must not be null.
static inline size_t count_nonzero_int32_values(const int32_t *data, size_t n, size_t *na)
{
    size_t nonzero = 0, missing = 0;
    VTL_SCALAR_LOOP
    for (size_t i = 0; i < n; i++) {
        missing += data[i] == INT32_MIN;
        nonzero += data[i] != 0 && data[i] != INT32_MIN;
    }
    *na = missing;
    return nonzero;
}

// x != x holds for NaN only, and -0.0 == 0.0.
static inline size_t count_nonzero_double_values(const double *data, size_t n, size_t *na)
{
    size_t nonzero = 0, missing = 0;
    VTL_SCALAR_LOOP
    for (size_t i = 0; i < n; i++) {
        missing += data[i] != data[i];
        nonzero += data[i] != 0.0 && data[i] == data[i];
    }
    *na = missing;
    return nonzero;
}

#endif
