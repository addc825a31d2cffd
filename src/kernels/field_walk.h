// The walk of the fields job (kernels.h, count_fields): each quoted word's
// record ends and separators, for one starting quote state or both. K
// describes the kernel as in block_loop.h, of which only K::popcount is
// used. Like block_loop.h, everything here has internal linkage, so that
// each kernel compiles its own copy for its own target.
#ifndef VANTREL_FIELD_WALK_H
#define VANTREL_FIELD_WALK_H

#include "kernels/kernel_target.h"

namespace {

// Ends a record `separators` separators after the walk's last end.
static inline void end_field_record(field_walk &walk, uint64_t separators)
{
    if (walk.ends++ == 0) {
        walk.head += separators;
    } else {
        const uint64_t fields = walk.tail + separators + 1;
        if (walk.run_length != 0 && fields == walk.run_fields) {
            walk.run_length++;
        } else {
            if (walk.run_length != 0)
                walk.hand_on(walk.to, walk.run_fields, walk.run_length);
            walk.run_fields = fields;
            walk.run_length = 1;
        }
    }
    walk.tail = 0;
}

// Any word, end by end: each end counts the separators below it in the
// whole word, so that the ends' counts do not wait on one another.
template <typename K>
static inline void walk_field_ends(field_walk &walk, uint64_t ends, uint64_t separators)
{
    uint64_t below_last = 0;
    for (; ends != 0; ends &= ends - 1) {
        const uint64_t below = K::popcount(separators & ((ends & (0 - ends)) - 1));
        end_field_record(walk, below - below_last);
        below_last = below;
    }
    (walk.ends == 0 ? walk.head : walk.tail) += K::popcount(separators) - below_last;
}

// A word holds at most this many ends in the usual case: records of 16
// bytes or more.
enum : unsigned { RUN_WORD_ENDS = 4 };

// The usual word, without a branch that depends on where its ends are: a
// run is going, and the word's ends, at most RUN_WORD_ENDS, each end a
// record of the run's field count, so that end i (from 1) has i times the
// run's separators per record below it, less the tail. False, with nothing
// changed, for any other word. A loop over the ends instead mispredicts
// where each word's loop stops.
template <typename K>
static VTL_ALWAYS_INLINE inline bool walk_run_word(field_walk &walk, uint64_t ends, uint64_t separators)
{
    const uint64_t per_record = walk.run_fields - 1, count = K::popcount(ends);
    uint64_t left = ends, expected = per_record - walk.tail, differ = 0;
    VTL_UNROLLED
    for (unsigned slot = 0; slot < RUN_WORD_ENDS; slot++) {
        const uint64_t below = K::popcount(separators & ((left & (0 - left)) - 1));
        differ |= uint64_t{below != expected} << slot;
        expected += per_record;
        left &= left - 1;
    }
    // Only the first `count` slots hold an end; more ends than slots leave
    // `left`. Two shifts keep the bits of those slots, with no mask to
    // build (GCC builds it in an AVX-512 opmask register, and waits on the
    // moves there and back).
    if (((differ << ((63 - count) & 63)) << 1) != 0 || left != 0 || walk.run_length == 0)
        return false;
    walk.ends += count;
    walk.run_length += count;
    walk.tail = walk.tail + K::popcount(separators) - count * per_record;
    return true;
}

template <typename K>
static VTL_ALWAYS_INLINE inline void walk_field_word(field_walk &walk, uint64_t ends, uint64_t separators)
{
    if (!walk_run_word<K>(walk, ends, separators))
        walk_field_ends<K>(walk, ends, separators);
}

// The job: bit j of a word's quote state is its inside bit XOR `flip`, and
// nothing is inside where the text is not QUOTED.
template <typename K, bool BOTH, bool QUOTED>
static VTL_ALWAYS_INLINE inline void walk_field_words(const quoted_word *words, size_t count, uint64_t flip,
                                                      field_walk *walks)
{
    field_walk outside = walks[0], inside = walks[BOTH ? 1 : 0];
    for (const quoted_word *word = words, *last = words + count; word != last; word++) {
        const uint64_t in_quotes = QUOTED ? word->inside ^ flip : 0;
        walk_field_word<K>(outside, word->ends & ~in_quotes, word->separators & ~in_quotes);
        if (BOTH)
            walk_field_word<K>(inside, word->ends & in_quotes, word->separators & in_quotes);
    }
    walks[0] = outside;
    if (BOTH)
        walks[1] = inside;
}

template <typename K>
static VTL_ALWAYS_INLINE inline void count_fields_of_words(const quoted_word *words, size_t count, bool flipped,
                                                           bool quoted, field_walk *walks, unsigned states)
{
    const uint64_t flip = flipped ? ~uint64_t{0} : 0;
    if (!quoted)
        walk_field_words<K, false, false>(words, count, 0, walks);
    else if (states == 2)
        walk_field_words<K, true, true>(words, count, flip, walks);
    else
        walk_field_words<K, false, true>(words, count, flip, walks);
}

} // namespace

#endif
