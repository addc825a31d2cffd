// The lines of text that arrives in pieces (chunks of a file, parts of a
// buffer counted on several threads), as readLines() sees them: a line ends
// at LF, at CRLF (one end, also when the CR and the LF fall in two pieces)
// or at a CR that no LF follows; a last line without an end counts too.
#ifndef VANTREL_LINE_TALLY_H
#define VANTREL_LINE_TALLY_H

#include <cstddef>
#include <cstdint>

#include "dispatch/parts.h"
#include "kernels/kernels.h"

struct line_tally {
    uint64_t ends;
    bool any;          // some byte has been seen
    bool first_was_lf; // the first byte seen was LF
    bool last_was_cr;  // the last piece ended in CR
    bool last_was_end; // ... in CR or LF
};

// Adds the next n bytes.
inline void line_tally_add(line_tally *tally, const kernel_set &kernels, const uint8_t *data, size_t n)
{
    if (n == 0)
        return;
    tally->ends += kernels.count_line_ends(data, n);
    // The kernel counted a CR ending the last piece as an end of its own.
    if (tally->last_was_cr && data[0] == '\n')
        tally->ends--;
    if (!tally->any)
        tally->first_was_lf = data[0] == '\n';
    tally->any = true;
    tally->last_was_cr = data[n - 1] == '\r';
    tally->last_was_end = tally->last_was_cr || data[n - 1] == '\n';
}

// Adds n zero bytes (a file's hole): text that ends no line, and no LF
// after a CR.
inline void line_tally_add_zeros(line_tally *tally, uint64_t n)
{
    if (n == 0)
        return;
    tally->any = true;
    tally->last_was_cr = false;
    tally->last_was_end = false;
}

// The tally of two neighbouring pieces' text as one: a CR ending the first
// and an LF starting the second are one end.
inline line_tally joined_lines(const line_tally &before, const line_tally &after)
{
    if (!after.any)
        return before;
    if (!before.any)
        return after;
    line_tally joined = after;
    joined.ends = before.ends + after.ends - (before.last_was_cr && after.first_was_lf);
    joined.first_was_lf = before.first_was_lf;
    return joined;
}

inline uint64_t line_tally_lines(const line_tally &tally)
{
    return tally.ends + (tally.any && !tally.last_was_end);
}

// The lines of [data, data+n) on up to `threads` threads: each part counts
// its own ends, and a CRLF split between two parts is counted once.
inline uint64_t count_lines_threaded(const kernel_set &kernels, const uint8_t *data, size_t n, unsigned threads)
{
    const unsigned parts = part_count(n, threads);
    size_t ends[MAX_THREADS] = {};
    size_t begins[MAX_THREADS] = {};
    run_in_parts(n, PART_UNIT, parts, [=, &kernels, &ends, &begins](unsigned part, size_t begin, size_t end) {
        begins[part] = begin;
        ends[part] = kernels.count_line_ends(data + begin, end - begin);
    });
    line_tally tally = {};
    for (unsigned part = 0; part < parts; part++)
        tally.ends += ends[part];
    for (unsigned part = 1; part < parts; part++)
        tally.ends -= data[begins[part] - 1] == '\r' && data[begins[part]] == '\n';
    if (n > 0) {
        tally.any = true;
        tally.last_was_end = data[n - 1] == '\n' || data[n - 1] == '\r';
    }
    return line_tally_lines(tally);
}

#endif
