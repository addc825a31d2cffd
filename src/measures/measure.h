// What a count finds in the bytes it is given, one measure a type behind one
// small table of functions: the reader hands each measure chunks of bytes
// and runs of zeros (a file's holes), then joins the parts of one count in
// their order. Neither the reader nor the decoders know which measure they
// feed, so a new measure is one new file and one new table.
//
// The state is plain data kept inside the part that counts, so nothing is
// allocated per chunk and nothing needs a destructor: a count may leave by
// an R error at any point between two chunks.
#ifndef VANTREL_MEASURE_H
#define VANTREL_MEASURE_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kernels/kernels.h"

struct field_tally;

// Room for any measure's state, such as a histogram of 256 64-bit bins, the
// two tables of fields per record of a delimited-text count, or the walks of
// a fixed-string count from each start offset.
constexpr size_t MEASURE_STATE_BYTES = 8192;

struct measure_state {
    alignas(16) unsigned char bytes[MEASURE_STATE_BYTES];
};

// The state of a measure as its own type, which must be plain data that fits.
template <typename State>
State *state_as(measure_state *state)
{
    static_assert(sizeof(State) <= MEASURE_STATE_BYTES, "a measure's state must fit MEASURE_STATE_BYTES");
    static_assert(std::is_trivially_copyable<State>::value && std::is_trivially_destructible<State>::value,
                  "a measure's state must be plain data");
    return reinterpret_cast<State *>(state->bytes);
}

template <typename State>
const State *state_as(const measure_state *state)
{
    return state_as<State>(const_cast<measure_state *>(state));
}

// What every part of one count is set up with.
struct measure_setup {
    const kernel_set *kernels;
    int byte;     // the byte value counted, or -1 for the non-zero bytes
    size_t block; // the block size of a block map, else 0
    // Delimited text: the quote and separator bytes, whether there is a
    // quote byte, and where the fields measure leaves its tally.
    uint8_t quote, sep;
    bool quoted;
    field_tally *fields;
    // The part starts the text, so outside quotes: set by start_part for
    // each part.
    bool starts_text;
    uint64_t *bins; // where a histogram's result leaves its 256 counts, else null
    const uint8_t *pattern; // the fixed string counted, 1 to 255 bytes, else null
    size_t pattern_length;
};

// The slice of a block map's counts that one part writes, from its first
// block on: room for `room` counts.
struct measure_output {
    int *counts;
    size_t room;
};

struct measure_kind {
    const char *name;
    // Sets the state up for a part's first byte.
    void (*start)(measure_state *state, const measure_setup &setup);
    // The next n bytes.
    void (*add)(measure_state *state, const uint8_t *data, size_t n);
    // The next n bytes, all zero, not read.
    void (*add_zeros)(measure_state *state, uint64_t n);
    // How many more bytes fit the output it was given; UINT64_MAX for a
    // measure without one. At 0 the reader gives it more room.
    uint64_t (*room)(const measure_state *state);
    // The part's slice of the output, before its first byte or when grown.
    void (*give_output)(measure_state *state, measure_output output);
    // Ends `next`, whose bytes come right after those of `into`, and adds
    // its result to `into`. Parts are joined in order into a state started
    // as any part is.
    void (*join)(measure_state *into, measure_state *next);
    // A scalar result: the count, the lines, the number of blocks stored.
    uint64_t (*result)(const measure_state *state);
};

// For measures that write no output of their own.
uint64_t unlimited_room(const measure_state *state);
void no_output(measure_state *state, measure_output output);

#endif
