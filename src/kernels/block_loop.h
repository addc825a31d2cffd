// The loop every vector kernel runs, written once for every job: UNROLL
// blocks per step, then the whole blocks left, then the tail byte by byte.
// The fixed-string job (count_pattern, below) walks the same blocks one at
// a time, since each candidate it finds is verified in order; the byte
// histogram (byte_histogram.h) is a table loop that every backend compiles
// for its own target.
//
// A kernel includes this inside its own target region, after SIMDe, and
// describes its blocks by a type K:
//   K::BLOCK, K::UNROLL         block width in bytes, blocks per step
//   K::vector                   one block in a register
//   K::broadcast(byte)          a vector of that byte in every lane
//   K::load(p)                  the block at p, unaligned
//   K::equal_mask(v, needle)    the mask of the lanes of v equal to needle:
//                               K::MASK_BITS bits per byte, all set or clear
//   K::count_block(job, p)      the matches of job in the block at p
// and, for the typed jobs, which read a block as lanes of 4 or 8 bytes:
//   K::broadcast32(value)       a vector of that int32 in every lane
//   K::equal_mask32(v, needle)  the mask of the int32 lanes of v equal to
//                               needle, K::INT32_MASK_BITS bits per lane
//   K::zero_mask64(v), K::nan_mask64(v)
//                               the masks of the double lanes of v equal to
//                               0.0 (-0.0 too) and of those that are NaN,
//                               K::DOUBLE_MASK_BITS bits per lane
// and, where block_kernel's defaults do not fit:
//   K::partial                  match bits a step may leave uncounted
//   K::count_step(job, p, s)    the matches of the UNROLL blocks at p, as far
//                               as they carry out of s
//   K::count_rest(job, p, b, s) the matches of the b < UNROLL blocks at p,
//                               and all that s still holds
//   K::PREFETCH_FROM, K::PREFETCH_AHEAD
//                               from which size on a step hints the memory
//                               PREFETCH_AHEAD bytes on; 0: never
//   K::popcount(word)           the set bits of a mask word
//   K::all_zero(v)              true only when every byte of v is zero: a
//                               test that spares the compares of such blocks
//   K::word_mask(p, needle)     the mask of the 64 bytes at p equal to
//                               needle, one bit a byte
//   K::prefix_xor(bits)         bit j set where bits 0..j hold an odd number
//                               of set bits
//
// A job says which bytes match, from the kernel's own compares: job.mask(p)
// is the match mask of the block at p, job.matches_zero whether an all-zero
// block matches in every byte (or in none), and Job::LOOKAHEAD how many
// bytes past a block the mask reads.
//
// Everything here has internal linkage (an unnamed namespace), and the
// templates are instantiated by each kernel for its own description. Each
// kernel's object therefore holds its own copy, compiled for its own target,
// and no symbol is shared between kernels: the linker can never keep a wide
// copy for a narrow kernel, as it may with inline functions of external
// linkage. For the same reason nothing here may include a standard header.
#ifndef VANTREL_BLOCK_LOOP_H
#define VANTREL_BLOCK_LOOP_H

#include "kernels/byte_histogram.h"
#include "kernels/field_walk.h"
#include "kernels/kernel_target.h"

namespace {

// The bytes equal to one value; the non-zero count is what the zeros leave.
template <typename K>
struct equal_to {
    enum : size_t { LOOKAHEAD = 0 };
    typename K::vector needle;
    bool matches_zero;

    explicit equal_to(uint8_t byte) : needle(K::broadcast(byte)), matches_zero(byte == 0) {}

    VTL_ALWAYS_INLINE uint64_t mask(const uint8_t *p) const
    {
        return K::equal_mask(K::load(p), needle);
    }
};

// The line ends: LF, or CR where the next byte is not LF. That next byte
// may be the first of the following block, hence one byte of lookahead.
template <typename K>
struct line_end {
    enum : size_t { LOOKAHEAD = 1 };
    typename K::vector lf, cr;
    bool matches_zero;

    line_end() : lf(K::broadcast('\n')), cr(K::broadcast('\r')), matches_zero(false) {}

    VTL_ALWAYS_INLINE uint64_t mask(const uint8_t *p) const
    {
        const typename K::vector block = K::load(p);
        const uint64_t lone_cr = K::equal_mask(block, cr) & ~K::equal_mask(K::load(p + 1), lf);
        return K::equal_mask(block, lf) | lone_cr;
    }
};

// Bit j of the result: the parity of bits 0..j of `bits`, in six steps.
static VTL_ALWAYS_INLINE inline uint64_t shift_ladder_prefix_xor(uint64_t bits)
{
    VTL_UNROLLED
    for (unsigned shift = 1; shift < 64; shift *= 2)
        bits ^= bits << shift;
    return bits;
}

// What a description need not say: nothing carried from step to step, no
// prefetch, and steps and rest counted block by block.
template <typename K>
struct block_kernel {
    struct partial {};
    enum : size_t { PREFETCH_FROM = 0, PREFETCH_AHEAD = 0, MASK_BITS = 1, INT32_MASK_BITS = 1, DOUBLE_MASK_BITS = 1 };

    static VTL_ALWAYS_INLINE uint64_t popcount(uint64_t word)
    {
        return __builtin_popcountll(word);
    }

    template <typename Vector>
    static VTL_ALWAYS_INLINE bool all_zero(Vector)
    {
        return false;
    }

    // The blocks' masks side by side, for kernels of one mask bit a byte.
    template <typename Vector>
    static VTL_ALWAYS_INLINE uint64_t word_mask(const uint8_t *p, Vector needle)
    {
        uint64_t mask = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < 64 / K::BLOCK; i++)
            mask |= K::equal_mask(K::load(p + i * K::BLOCK), needle) << (i * K::BLOCK);
        return mask;
    }

    // The shift-and-XOR ladder, for kernels whose selection does not
    // promise a carry-less multiply.
    static VTL_ALWAYS_INLINE uint64_t prefix_xor(uint64_t bits)
    {
        return shift_ladder_prefix_xor(bits);
    }

    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_step(const Job &job, const uint8_t *p, partial &)
    {
        uint64_t matches = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < K::UNROLL; i++)
            matches += K::count_block(job, p + i * K::BLOCK);
        return matches;
    }

    template <typename Job>
    static VTL_ALWAYS_INLINE uint64_t count_rest(const Job &job, const uint8_t *p, size_t blocks, partial &)
    {
        uint64_t matches = 0;
        for (size_t i = 0; i < blocks; i++)
            matches += K::count_block(job, p + i * K::BLOCK);
        return matches;
    }
};

// The matches of job in the whole blocks of [data, data+n), each block's
// lookahead inside the buffer; *end receives where they stop. Inlined so
// that the kernel's exported function holds the whole loop: the instruction
// check looks for wide code under the kernels' names only.
template <typename K, typename Job>
VTL_ALWAYS_INLINE inline size_t count_in_blocks(const Job &job, const uint8_t *data, size_t n, size_t *end)
{
    constexpr size_t STEP = K::UNROLL * K::BLOCK;
    n = n > Job::LOOKAHEAD ? n - Job::LOOKAHEAD : 0;
    typename K::partial partial = {};
    uint64_t matches = 0;
    size_t offset = 0;
    // Non-temporal hints (the data is read once); they stop PREFETCH_AHEAD
    // short of the end, so none names memory past it.
    if constexpr (K::PREFETCH_FROM != 0)
        if (n >= K::PREFETCH_FROM)
            for (; offset + K::PREFETCH_AHEAD + STEP <= n; offset += STEP) {
                __builtin_prefetch(data + offset + K::PREFETCH_AHEAD, 0, 0);
                matches += K::count_step(job, data + offset, partial);
            }
    for (; offset + STEP <= n; offset += STEP)
        matches += K::count_step(job, data + offset, partial);
    const size_t blocks = (n - offset) / K::BLOCK;
    matches += K::count_rest(job, data + offset, blocks, partial);
    *end = offset + blocks * K::BLOCK;
    return matches;
}

// The byte jobs of a kernel set, as its exported functions call them.
template <typename K>
VTL_ALWAYS_INLINE inline size_t count_equal(const uint8_t *data, size_t n, uint8_t byte)
{
    size_t end = 0;
    const size_t matches = count_in_blocks<K>(equal_to<K>(byte), data, n, &end);
    return matches + count_equal_bytes(data + end, n - end, byte);
}

template <typename K>
VTL_ALWAYS_INLINE inline size_t count_nonzero(const uint8_t *data, size_t n)
{
    return n - count_equal<K>(data, n, 0);
}

template <typename K>
VTL_ALWAYS_INLINE inline size_t count_line_ends(const uint8_t *data, size_t n)
{
    size_t end = 0;
    const size_t matches = count_in_blocks<K>(line_end<K>(), data, n, &end);
    return matches + count_line_end_bytes(data + end, n - end);
}

// The typed jobs: of each block, the mask of the lanes left out of the count
// (zero or NA) and the mask of the NA lanes, which are disjoint from the
// zeros. An all-zero block is all zero lanes for both types.
template <typename K>
struct int32_lanes {
    enum : size_t { SIZE = 4, MASK_BITS = K::INT32_MASK_BITS };
    typedef int32_t value;
    typename K::vector zero, na;

    int32_lanes() : zero(K::broadcast32(0)), na(K::broadcast32(INT32_MIN)) {}

    VTL_ALWAYS_INLINE void masks(const uint8_t *p, uint64_t &left_out, uint64_t &missing) const
    {
        const typename K::vector block = K::load(p);
        missing = K::equal_mask32(block, na);
        left_out = K::equal_mask32(block, zero) | missing;
    }

    static size_t count_values(const int32_t *data, size_t n, size_t *na)
    {
        return count_nonzero_int32_values(data, n, na);
    }
};

template <typename K>
struct double_lanes {
    enum : size_t { SIZE = 8, MASK_BITS = K::DOUBLE_MASK_BITS };
    typedef double value;

    VTL_ALWAYS_INLINE void masks(const uint8_t *p, uint64_t &left_out, uint64_t &missing) const
    {
        const typename K::vector block = K::load(p);
        missing = K::nan_mask64(block);
        left_out = K::zero_mask64(block) | missing;
    }

    static size_t count_values(const double *data, size_t n, size_t *na)
    {
        return count_nonzero_double_values(data, n, na);
    }
};

// Mask bits of the lanes counted so far: those left out, and the NAs.
struct lane_bits {
    uint64_t left_out, missing;
};

// Adds the masks of `blocks` blocks at p, side by side in one word each.
template <typename K, typename Lanes>
VTL_ALWAYS_INLINE inline void add_lane_word(const Lanes &lanes, const uint8_t *p, size_t blocks, lane_bits &bits)
{
    constexpr size_t BLOCK_BITS = K::BLOCK / Lanes::SIZE * Lanes::MASK_BITS;
    typename K::vector any = K::load(p);
    VTL_UNROLLED
    for (size_t i = 1; i < blocks; i++)
        any = K::bitwise_or(any, K::load(p + i * K::BLOCK));
    if (K::all_zero(any)) {
        bits.left_out += blocks * BLOCK_BITS;
        return;
    }
    uint64_t left_out = 0, missing = 0;
    VTL_UNROLLED
    for (size_t i = 0; i < blocks; i++) {
        uint64_t block_left_out, block_missing;
        lanes.masks(p + i * K::BLOCK, block_left_out, block_missing);
        left_out |= block_left_out << (i * BLOCK_BITS);
        missing |= block_missing << (i * BLOCK_BITS);
    }
    bits.left_out += K::popcount(left_out);
    bits.missing += K::popcount(missing);
}

// The lanes of the whole blocks of [data, data+n bytes): as many blocks per
// mask word as its 64 bits hold, words enough for 256 bytes a step, then
// block by block. *end receives where the blocks stop.
template <typename K, typename Lanes>
VTL_ALWAYS_INLINE inline lane_bits count_lanes_in_blocks(const Lanes &lanes, const uint8_t *data, size_t n,
                                                         size_t *end)
{
    constexpr size_t BLOCK_BITS = K::BLOCK / Lanes::SIZE * Lanes::MASK_BITS;
    constexpr size_t WORD = 64 / BLOCK_BITS;
    constexpr size_t WORD_BYTES = WORD * K::BLOCK;
    constexpr size_t WORDS = WORD_BYTES >= 256 ? 1 : 256 / WORD_BYTES;
    constexpr size_t STEP = WORDS * WORD_BYTES;
    lane_bits bits = {0, 0};
    size_t offset = 0;
    if constexpr (K::PREFETCH_FROM != 0)
        if (n >= K::PREFETCH_FROM)
            for (; offset + K::PREFETCH_AHEAD + STEP <= n; offset += STEP) {
                __builtin_prefetch(data + offset + K::PREFETCH_AHEAD, 0, 0);
                VTL_UNROLLED
                for (size_t w = 0; w < WORDS; w++)
                    add_lane_word<K>(lanes, data + offset + w * WORD_BYTES, WORD, bits);
            }
    for (; offset + STEP <= n; offset += STEP) {
        VTL_UNROLLED
        for (size_t w = 0; w < WORDS; w++)
            add_lane_word<K>(lanes, data + offset + w * WORD_BYTES, WORD, bits);
    }
    for (; offset + K::BLOCK <= n; offset += K::BLOCK)
        add_lane_word<K>(lanes, data + offset, 1, bits);
    *end = offset;
    return bits;
}

// A typed job as its exported function calls it: the blocks, then the tail
// value by value.
template <typename K, typename Lanes>
VTL_ALWAYS_INLINE inline size_t count_nonzero_lanes(const Lanes &lanes, const typename Lanes::value *data, size_t n,
                                                    size_t *na)
{
    size_t end = 0, tail_missing = 0;
    const lane_bits bits = count_lanes_in_blocks<K>(lanes, reinterpret_cast<const uint8_t *>(data),
                                                    n * Lanes::SIZE, &end);
    const size_t blocks = end / Lanes::SIZE;
    const size_t tail = Lanes::count_values(data + blocks, n - blocks, &tail_missing);
    if (na != nullptr)
        *na = bits.missing / Lanes::MASK_BITS + tail_missing;
    return blocks - bits.left_out / Lanes::MASK_BITS + tail;
}

// The occurrences of a fixed string (m >= 2 bytes): the candidates of a
// block are the positions whose byte equals the pattern's first and whose
// byte m - 1 further on equals its last, two compares for the whole block;
// each candidate is verified in order, and one counted moves the search
// past its end. Four blocks without a candidate, the usual case, cost one
// test; blocks go as long as both loads stay in the buffer, then the tail
// byte by byte.
template <typename K>
struct pattern_search {
    const uint8_t *data, *pattern;
    size_t m;
    typename K::vector first, last;
    size_t count, next; // matches so far; where the next may start

    VTL_ALWAYS_INLINE uint64_t candidates(size_t offset) const
    {
        return K::equal_mask(K::load(data + offset), first) & K::equal_mask(K::load(data + offset + m - 1), last);
    }

    VTL_ALWAYS_INLINE void verify(size_t offset, uint64_t found)
    {
        constexpr uint64_t LANE = (uint64_t{1} << K::MASK_BITS) - 1;
        while (found != 0) {
            const size_t lane = static_cast<size_t>(__builtin_ctzll(found)) / K::MASK_BITS;
            found &= ~(LANE << (lane * K::MASK_BITS));
            const size_t at = offset + lane;
            if (at >= next && (m == 2 || __builtin_memcmp(data + at + 1, pattern + 1, m - 2) == 0)) {
                count++;
                next = at + m;
            }
        }
    }
};

template <typename K>
VTL_ALWAYS_INLINE inline size_t count_pattern(const uint8_t *data, size_t n, const uint8_t *pattern, size_t m,
                                              size_t *last_end)
{
    enum : size_t { BLOCKS = 4, STEP = BLOCKS * K::BLOCK };
    pattern_search<K> search = {data, pattern, m, K::broadcast(pattern[0]), K::broadcast(pattern[m - 1]), 0, 0};
    size_t offset = 0;
    for (; offset + m - 1 + STEP <= n; offset += STEP) {
        uint64_t found[BLOCKS], any = 0;
        VTL_UNROLLED
        for (size_t i = 0; i < BLOCKS; i++) {
            found[i] = search.candidates(offset + i * K::BLOCK);
            any |= found[i];
        }
        if (any == 0)
            continue;
        for (size_t i = 0; i < BLOCKS; i++)
            search.verify(offset + i * K::BLOCK, found[i]);
    }
    for (; offset + m - 1 + K::BLOCK <= n; offset += K::BLOCK)
        search.verify(offset, search.candidates(offset));
    *last_end = search.next;
    const size_t from = search.next > offset ? search.next : offset;
    return search.count + count_pattern_bytes(data, n, pattern, m, from, last_end);
}

} // namespace

// The bytes a pass over delimited text compares with.
template <typename K>
struct quoted_bytes {
    typename K::vector quote, sep, lf, cr;

    quoted_bytes(uint8_t quote_byte, uint8_t sep_byte)
        : quote(K::broadcast(quote_byte)), sep(K::broadcast(sep_byte)), lf(K::broadcast('\n')),
          cr(K::broadcast('\r'))
    {
    }
};

// Adds the 64-byte word at p, of which the `valid` bits are text, to
// counts; next_lf is 1 when an LF follows the word. `inside` carries the
// quote state from word to word: all ones after an odd number of quotes.
// The word's masks go to *word when WORDS is true.
template <typename K, bool WORDS>
VTL_ALWAYS_INLINE inline void count_quoted_word(const quoted_bytes<K> &bytes, const uint8_t *p, uint64_t valid,
                                                uint64_t next_lf, uint64_t &inside, quoted_counts &counts,
                                                quoted_word *word)
{
    const uint64_t lf = K::word_mask(p, bytes.lf) & valid;
    const uint64_t cr = K::word_mask(p, bytes.cr) & valid;
    const uint64_t ends = lf | (cr & ~(lf >> 1 | next_lf << 63));
    const uint64_t in_quotes = K::prefix_xor(K::word_mask(p, bytes.quote) & valid) ^ inside;
    inside = 0 - (in_quotes >> 63);
    counts.line_ends += K::popcount(ends);
    counts.outside_ends += K::popcount(ends & ~in_quotes);
    if (WORDS)
        *word = {ends, K::word_mask(p, bytes.sep) & valid, in_quotes & valid};
}

// The job word by word; the last, short word is read from a copy, so that
// no load passes the end of the text.
template <typename K, bool WORDS>
VTL_ALWAYS_INLINE inline quoted_counts count_quoted_words(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep,
                                                          quoted_word *words)
{
    const quoted_bytes<K> bytes(quote, sep);
    quoted_counts counts = {0, 0, false};
    uint64_t inside = 0;
    size_t offset = 0;
    for (; offset + 64 <= n; offset += 64) {
        const uint64_t next_lf = offset + 64 < n && data[offset + 64] == '\n';
        count_quoted_word<K, WORDS>(bytes, data + offset, ~uint64_t{0}, next_lf, inside, counts,
                                    WORDS ? words + offset / 64 : nullptr);
    }
    const size_t rest = n - offset;
    if (rest > 0) {
        uint8_t last[64] = {};
        VTL_SCALAR_LOOP
        for (size_t i = 0; i < rest; i++)
            last[i] = data[offset + i];
        count_quoted_word<K, WORDS>(bytes, last, (uint64_t{1} << rest) - 1, 0, inside, counts,
                                    WORDS ? words + offset / 64 : nullptr);
    }
    counts.open_at_end = inside != 0;
    return counts;
}

template <typename K>
VTL_ALWAYS_INLINE inline quoted_counts count_quoted(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep,
                                                    quoted_word *words)
{
    if (words == nullptr)
        return count_quoted_words<K, false>(data, n, quote, sep, nullptr);
    return count_quoted_words<K, true>(data, n, quote, sep, words);
}

// The exported kernels of one backend, with its set: each is the shared
// loop for the backend's block description.
#define VTL_DEFINE_KERNELS(isa, K)                                   \
    size_t count_nonzero_##isa(const uint8_t *data, size_t n)        \
    {                                                                \
        return count_nonzero<K>(data, n);                            \
    }                                                                \
    size_t count_byte_##isa(const uint8_t *data, size_t n, uint8_t byte) \
    {                                                                \
        return count_equal<K>(data, n, byte);                        \
    }                                                                \
    size_t count_line_ends_##isa(const uint8_t *data, size_t n)      \
    {                                                                \
        return count_line_ends<K>(data, n);                          \
    }                                                                \
    size_t count_nonzero_int32_##isa(const int32_t *data, size_t n, size_t *na) \
    {                                                                \
        return count_nonzero_lanes<K>(int32_lanes<K>(), data, n, na); \
    }                                                                \
    size_t count_nonzero_double_##isa(const double *data, size_t n, size_t *na) \
    {                                                                \
        return count_nonzero_lanes<K>(double_lanes<K>(), data, n, na); \
    }                                                                \
    quoted_counts count_quoted_##isa(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep, \
                                     quoted_word *words)             \
    {                                                                \
        return count_quoted<K>(data, n, quote, sep, words);          \
    }                                                                \
    void count_fields_##isa(const quoted_word *words, size_t count, bool flipped, bool quoted, \
                            field_walk *walks, unsigned states)      \
    {                                                                \
        count_fields_of_words<K>(words, count, flipped, quoted, walks, states); \
    }                                                                \
    void count_bytes_##isa(const uint8_t *data, size_t n, uint64_t *counts) \
    {                                                                \
        add_byte_histogram(data, n, counts);                         \
    }                                                                \
    size_t count_matches_##isa(const uint8_t *data, size_t n, const uint8_t *pattern, size_t m, \
                               size_t *last_end)                     \
    {                                                                \
        return count_pattern<K>(data, n, pattern, m, last_end);      \
    }                                                                \
    VTL_DEFINE_KERNEL_SET(isa)

#endif
