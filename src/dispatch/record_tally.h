// The records of delimited text that arrives in pieces (parts of a buffer
// counted on several threads, chunks of a file). A record ends at a line
// end (line_tally.h's rule) outside quotes; every quote byte goes in or out
// of quotes, so a doubled quote inside a quoted field changes nothing. A
// last record without an end counts too.
//
// A piece does not know whether it starts inside quotes, so its tally holds
// its record ends for both starting states; joining pieces in order picks,
// for each, the state the pieces before it left.
#ifndef VANTREL_RECORD_TALLY_H
#define VANTREL_RECORD_TALLY_H

#include <cstddef>
#include <cstdint>

#include "dispatch/parts.h"
#include "kernels/kernels.h"

struct record_tally {
    uint64_t ends[2];  // record ends for text that starts outside [0] or inside [1] quotes
    bool flips;        // an odd number of quote bytes: the text ends in the other state
    bool any;          // some byte has been seen
    bool first_was_lf; // the first byte seen was LF
    bool last_was_cr;  // the last byte seen was CR
    bool last_was_end; // ... CR or LF
};

// The tally of the n > 0 bytes at data, from one pass of the kernel.
inline record_tally record_piece(const kernel_set &kernels, const uint8_t *data, size_t n, uint8_t quote)
{
    const quoted_counts counts = kernels.count_quoted(data, n, quote, quote, nullptr);
    record_tally tally = {{counts.outside_ends, counts.line_ends - counts.outside_ends}, counts.open_at_end,
                          true, data[0] == '\n', data[n - 1] == '\r', data[n - 1] == '\r' || data[n - 1] == '\n'};
    return tally;
}

// The tally of two neighbouring pieces as one. A CR ending the first and
// an LF starting the second are one end; the kernel counted both, the LF
// outside quotes exactly when the CR was.
inline record_tally joined_records(const record_tally &before, const record_tally &after)
{
    if (!after.any)
        return before;
    if (!before.any)
        return after;
    record_tally joined = after;
    const bool crlf = before.last_was_cr && after.first_was_lf;
    for (unsigned start = 0; start < 2; start++) {
        const unsigned between = start ^ before.flips;
        joined.ends[start] = before.ends[start] + after.ends[between] - (crlf && between == 0);
    }
    joined.flips = before.flips != after.flips;
    joined.first_was_lf = before.first_was_lf;
    return joined;
}

// The records of text that starts outside quotes: the ends, and a last
// record that none ends. Text ending inside quotes has such a last record.
inline uint64_t record_tally_records(const record_tally &tally)
{
    return tally.ends[0] + (tally.any && (tally.flips || !tally.last_was_end));
}

// Whether text that starts outside quotes ends inside them.
inline bool record_tally_open(const record_tally &tally)
{
    return tally.flips;
}

// The tally of [data, data+n) on up to `threads` threads: each part counts
// for both starting states, and the parts are joined in order.
inline record_tally count_records_threaded(const kernel_set &kernels, const uint8_t *data, size_t n, uint8_t quote,
                                           unsigned threads)
{
    const unsigned parts = part_count(n, threads);
    record_tally tallies[MAX_THREADS] = {};
    run_in_parts(n, PART_UNIT, parts, [=, &kernels, &tallies](unsigned part, size_t begin, size_t end) {
        if (end > begin)
            tallies[part] = record_piece(kernels, data + begin, end - begin, quote);
    });
    record_tally tally = {};
    for (unsigned part = 0; part < parts; part++)
        tally = joined_records(tally, tallies[part]);
    return tally;
}

#endif
