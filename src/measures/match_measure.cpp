// The occurrences of a fixed string, counted left to right without overlap
// as one pass over the whole text would count them, though the text comes
// in chunks and in parts read by several threads.
//
// Within a part, the last m - 1 bytes are carried to the next chunk, where
// an occurrence astride the two is looked for first. Across parts, where a
// part's count should have started depends on the part before: its last
// match may run up to m - 1 bytes into this part. So each part counts from
// every start offset d < m at once, one walk a start: walk 0 is its own
// count, and walk d follows it only until both find the same match (or
// both have nothing left to skip), from where on they are the same and
// walk d keeps only its difference. In ordinary text every walk meets walk
// 0 within the part's first chunk, which is thus searched once per start
// offset (m times); only periodic text ("aaaa" for "aa") keeps some apart,
// each then costing a pass over every chunk.
#include <cstring>

#include "dispatch/match_count.h"
#include "measures/measures.h"

namespace {

struct match_walk {
    uint64_t next;  // where its next match may start, from the part's start
    uint64_t count;
};

struct match_tally {
    const kernel_set *kernels;
    const uint8_t *pattern;
    size_t m;
    bool zero_in_pattern;
    uint64_t bytes;
    size_t carry_length, head_length;
    uint8_t carry[MAX_PATTERN - 1]; // the last m - 1 bytes so far
    uint8_t head[MAX_PATTERN - 1];  // the first m - 1 bytes
    bool apart[MAX_PATTERN];        // walk d has not met walk 0 yet
    match_walk walks[MAX_PATTERN];
    int64_t difference[MAX_PATTERN]; // walk d's count less walk 0's, once they met
};

void start_matches(measure_state *state, const measure_setup &setup)
{
    match_tally *tally = state_as<match_tally>(state);
    std::memset(tally, 0, sizeof *tally);
    tally->kernels = setup.kernels;
    tally->pattern = setup.pattern;
    tally->m = setup.pattern_length;
    tally->zero_in_pattern = std::memchr(setup.pattern, 0, setup.pattern_length) != nullptr;
    for (size_t d = 0; d < tally->m; d++) {
        tally->walks[d] = {d, 0};
        tally->apart[d] = d > 0;
    }
}

// The matches of `walk` that start in the carried bytes, which end at
// `at`, and run into the next bytes, of which `joint` holds the carry and
// then as many as the pattern needs.
void add_astride(const match_tally &tally, const uint8_t *joint, size_t joint_length, uint64_t at, match_walk &walk)
{
    const size_t m = tally.m, carried = tally.carry_length;
    const uint64_t first = at - carried;
    for (size_t s = walk.next > first ? static_cast<size_t>(walk.next - first) : 0; s < carried && s + m <= joint_length;) {
        if (std::memcmp(joint + s, tally.pattern, m) == 0) {
            walk.count++;
            walk.next = first + s + m;
            s += m;
        } else {
            s++;
        }
    }
}

// The next n bytes at tally.bytes for one walk: astride, then inside.
void walk_chunk(const match_tally &tally, const uint8_t *joint, size_t joint_length, const uint8_t *data, size_t n,
                match_walk &walk)
{
    const uint64_t at = tally.bytes;
    add_astride(tally, joint, joint_length, at, walk);
    const uint64_t skip = walk.next > at ? walk.next - at : 0;
    if (skip >= n)
        return;
    size_t last = 0;
    walk.count += tally.kernels->count_matches(data + skip, n - static_cast<size_t>(skip), tally.pattern, tally.m, &last);
    if (last != 0)
        walk.next = at + skip + last;
}

// The last m - 1 bytes of what was carried followed by n more.
void carry_on(match_tally &tally, const uint8_t *data, size_t n)
{
    const size_t keep = tally.m - 1;
    if (n >= keep) {
        std::memcpy(tally.carry, data + n - keep, keep);
        tally.carry_length = keep;
        return;
    }
    const size_t old = tally.carry_length + n > keep ? keep - n : tally.carry_length;
    std::memmove(tally.carry, tally.carry + tally.carry_length - old, old);
    std::memcpy(tally.carry + old, data, n);
    tally.carry_length = old + n;
}

// Walks that met walk 0, or that like it have nothing left to skip before
// the bytes not yet looked at, go on as walk 0 does.
void merge_walks(match_tally &tally)
{
    const match_walk &own = tally.walks[0];
    const uint64_t unseen = tally.bytes >= tally.m - 1 ? tally.bytes - (tally.m - 1) : 0;
    for (size_t d = 1; d < tally.m; d++) {
        const match_walk &walk = tally.walks[d];
        if (tally.apart[d] && (walk.next == own.next || (walk.next <= unseen && own.next <= unseen))) {
            tally.apart[d] = false;
            tally.difference[d] = static_cast<int64_t>(walk.count - own.count);
        }
    }
}

void add_text(match_tally &tally, const uint8_t *data, size_t n)
{
    if (tally.m == 1) {
        tally.walks[0].count += tally.kernels->count_byte(data, n, tally.pattern[0]);
        tally.bytes += n;
        return;
    }
    uint8_t joint[2 * (MAX_PATTERN - 1)];
    const size_t ahead = n < tally.m - 1 ? n : tally.m - 1;
    std::memcpy(joint, tally.carry, tally.carry_length);
    std::memcpy(joint + tally.carry_length, data, ahead);
    const size_t joint_length = tally.carry_length + ahead;
    for (size_t d = 0; d < tally.m; d++)
        if (d == 0 || tally.apart[d])
            walk_chunk(tally, joint, joint_length, data, n, tally.walks[d]);
    if (tally.head_length < tally.m - 1) {
        const size_t more = tally.m - 1 - tally.head_length < n ? tally.m - 1 - tally.head_length : n;
        std::memcpy(tally.head + tally.head_length, data, more);
        tally.head_length += more;
    }
    carry_on(tally, data, n);
    tally.bytes += n;
    merge_walks(tally);
}

void add_matches(measure_state *state, const uint8_t *data, size_t n)
{
    if (n > 0)
        add_text(*state_as<match_tally>(state), data, n);
}

// A hole is text of zero bytes. A pattern without a zero byte has no match
// there, nor astride it; one with a zero byte reads the zeros as text.
void add_match_zeros(measure_state *state, uint64_t n)
{
    static const uint8_t zeros[1 << 16] = {};
    match_tally &tally = *state_as<match_tally>(state);
    if (tally.zero_in_pattern || tally.m == 1) {
        for (; n > 0; n -= n < sizeof zeros ? n : sizeof zeros)
            add_text(tally, zeros, static_cast<size_t>(n < sizeof zeros ? n : sizeof zeros));
        return;
    }
    const size_t ahead = n < tally.m - 1 ? static_cast<size_t>(n) : tally.m - 1;
    if (tally.head_length < tally.m - 1) {
        const size_t more = tally.m - 1 - tally.head_length < ahead ? tally.m - 1 - tally.head_length : ahead;
        std::memcpy(tally.head + tally.head_length, zeros, more);
        tally.head_length += more;
    }
    carry_on(tally, zeros + sizeof zeros - ahead, ahead);
    tally.bytes += n;
    merge_walks(tally);
}

// Walk d of a part, its count and where it stops, from the part's start.
match_walk walk_from(const match_tally &part, size_t d)
{
    if (part.apart[d])
        return part.walks[d];
    const match_walk &own = part.walks[0];
    return {d > own.next ? d : own.next, own.count + static_cast<uint64_t>(part.difference[d])};
}

// Only `into`'s own walk matters once it has been joined to: it is the
// count so far, and what follows it is the next part.
void join_matches(measure_state *into, measure_state *next)
{
    match_tally &before = *state_as<match_tally>(into);
    const match_tally &part = *state_as<match_tally>(next);
    if (part.bytes == 0)
        return;
    if (before.bytes == 0) {
        before = part;
        return;
    }
    if (before.m == 1) {
        before.walks[0].count += part.walks[0].count;
        before.bytes += part.bytes;
        return;
    }
    uint8_t joint[2 * (MAX_PATTERN - 1)];
    std::memcpy(joint, before.carry, before.carry_length);
    std::memcpy(joint + before.carry_length, part.head, part.head_length);
    match_walk &own = before.walks[0];
    add_astride(before, joint, before.carry_length + part.head_length, before.bytes, own);
    const size_t d = own.next > before.bytes ? static_cast<size_t>(own.next - before.bytes) : 0;
    const match_walk walk = walk_from(part, d);
    own.count += walk.count;
    own.next = before.bytes + walk.next;
    if (part.bytes >= before.m - 1) {
        std::memcpy(before.carry, part.carry, part.carry_length);
        before.carry_length = part.carry_length;
    } else {
        carry_on(before, part.carry, part.carry_length);
    }
    before.bytes += part.bytes;
}

uint64_t matches_of(const measure_state *state)
{
    return state_as<match_tally>(state)->walks[0].count;
}

} // namespace

const measure_kind match_measure = {"matches",      start_matches, add_matches,  add_match_zeros,
                                    unlimited_room, no_output,     join_matches, matches_of};
