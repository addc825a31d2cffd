// The lines of the bytes, as readLines() reads them; parts join as the
// threaded count in memory joins them.
#include "dispatch/line_tally.h"
#include "measures/measures.h"

namespace {

struct line_count {
    const kernel_set *kernels;
    line_tally tally;
};

void start_lines(measure_state *state, const measure_setup &setup)
{
    *state_as<line_count>(state) = {setup.kernels, {}};
}

void add_lines(measure_state *state, const uint8_t *data, size_t n)
{
    line_count *lines = state_as<line_count>(state);
    // Chunks must come in text order, since a "\r\n" may be split between two of them and is one
    // line end.
    line_tally_add(&lines->tally, *lines->kernels, data, n);
}

void add_line_zeros(measure_state *state, uint64_t n)
{
    // Zeros end no line but are still text, so the tally has to hear of them.
    line_tally_add_zeros(&state_as<line_count>(state)->tally, n);
}

void join_lines(measure_state *into, measure_state *next)
{
    line_count *before = state_as<line_count>(into);
    // The order of the arguments matters: a part ending in "\r" followed by one starting with "\n"
    // shares a single line end.
    before->tally = joined_lines(before->tally, state_as<line_count>(next)->tally);
}

uint64_t lines_of(const measure_state *state)
{
    return line_tally_lines(state_as<line_count>(state)->tally);
}

} // namespace

const measure_kind line_measure = {"lines",        start_lines, add_lines,  add_line_zeros,
                                   unlimited_room, no_output,   join_lines, lines_of};
