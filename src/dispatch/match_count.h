// The occurrences of a fixed string in a buffer on several threads, counted
// left to right without overlap as one thread would count them. Each part
// counts the occurrences that start in it, reading up to m - 1 bytes into
// the next; an occurrence astride two parts is thus counted once, by the
// part it starts in. The parts' first matches are then fixed up in order:
// where the previous part's last match runs into a part, that part's count
// started too early, and is redone from where the match ends.
#ifndef VANTREL_MATCH_COUNT_H
#define VANTREL_MATCH_COUNT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dispatch/counting.h"
#include "dispatch/parts.h"
#include "kernels/kernels.h"

// A pattern's bytes: 1 to MAX_PATTERN of them.
struct pattern_bytes {
    const uint8_t *data;
    size_t length;
};

enum : size_t { MAX_PATTERN = 255 };

// One part's count of the occurrences that start in [begin, end) and end
// by `reach`, and where the last of them ends (begin when none does).
struct part_matches {
    size_t begin, end, reach;
    size_t count, last_end;
};

// The first occurrence that starts in [from, part.end) and ends by
// part.reach, or SIZE_MAX.
inline size_t next_occurrence(const uint8_t *data, pattern_bytes pattern, const part_matches &part, size_t from)
{
    while (from < part.end) {
        const void *hit = std::memchr(data + from, pattern.data[0], part.end - from);
        if (hit == nullptr)
            return SIZE_MAX;
        const size_t at = static_cast<size_t>(static_cast<const uint8_t *>(hit) - data);
        if (at + pattern.length > part.reach)
            return SIZE_MAX;
        if (std::memcmp(data + at, pattern.data, pattern.length) == 0)
            return at;
        from = at + 1;
    }
    return SIZE_MAX;
}

// The matches a part's count left out of step with the part before, found
// by following its own matches (`old`) and those counted from `resume`
// (`fresh`) side by side until they meet: from there on they are the same.
// Periodic text can keep them apart for the whole part; after a few steps
// the part is counted again from `resume` instead.
inline void fix_up_part(const uint8_t *data, pattern_bytes pattern, match_kernel kernel, size_t resume,
                        part_matches &part)
{
    enum : int { STEPS = 64 };
    const size_t m = pattern.length;
    size_t old = next_occurrence(data, pattern, part, part.begin);
    size_t fresh = next_occurrence(data, pattern, part, resume);
    size_t old_walked = 0, fresh_walked = 0, fresh_last = resume;
    for (int step = 0; step < STEPS; step++) {
        if (old == fresh) {
            part.count = part.count - old_walked + fresh_walked;
            if (old == SIZE_MAX)
                part.last_end = fresh_last;
            return;
        }
        if (old < fresh) {
            old_walked++;
            old = next_occurrence(data, pattern, part, old + m);
        } else {
            fresh_walked++;
            fresh_last = fresh + m;
            fresh = next_occurrence(data, pattern, part, fresh + m);
        }
    }
    size_t last = 0;
    part.count = kernel(data + resume, part.reach - resume, pattern.data, m, &last);
    part.last_end = last == 0 ? resume : resume + last;
}

// The matches of pattern in [data, data+n) on up to `threads` threads.
inline uint64_t count_matches_threaded(const kernel_set &kernels, const uint8_t *data, size_t n,
                                       pattern_bytes pattern, unsigned threads)
{
    if (pattern.length == 1)
        return count_threaded(byte_count{kernels.count_byte, pattern.data[0]}, data, n, threads);
    const size_t m = pattern.length;
    const unsigned parts = part_count(n, threads);
    part_matches found[MAX_THREADS];
    run_in_parts(n, PART_UNIT, parts, [=, &kernels, &found](unsigned i, size_t begin, size_t end) {
        const size_t reach = n - end < m - 1 ? n : end + m - 1;
        size_t last = 0;
        const size_t count = kernels.count_matches(data + begin, reach - begin, pattern.data, m, &last);
        found[i] = {begin, end, reach, count, last == 0 ? begin : begin + last};
    });
    uint64_t total = found[0].count;
    size_t carried = found[0].last_end;
    for (unsigned i = 1; i < parts; i++) {
        if (carried > found[i].begin)
            fix_up_part(data, pattern, kernels.count_matches, carried, found[i]);
        total += found[i].count;
        if (found[i].last_end > carried)
            carried = found[i].last_end;
    }
    return total;
}

#endif
