// The count of every byte value: a table a part, the parts' tables added
// when they are joined. A hole adds to the zeros without being read.
#include "measures/measures.h"

namespace {

// Each part fills its own table, so threads share no counters; bins is the caller's array and may
// be null.
struct byte_histogram {
    histogram_kernel kernel;
    uint64_t *bins;
    uint64_t counts[256];
};

// The empty braces zero all 256 counts, which the kernel only ever adds to.
void start_histogram(measure_state *state, const measure_setup &setup)
{
    *state_as<byte_histogram>(state) = {setup.kernels->count_bytes, setup.bins, {}};
}

void add_histogram(measure_state *state, const uint8_t *data, size_t n)
{
    byte_histogram *histogram = state_as<byte_histogram>(state);
    histogram->kernel(data, n, histogram->counts);
}

void add_histogram_zeros(measure_state *state, uint64_t n)
{
    state_as<byte_histogram>(state)->counts[0] += n;
}

void join_histograms(measure_state *into, measure_state *next)
{
    byte_histogram *total = state_as<byte_histogram>(into);
    const byte_histogram *part = state_as<byte_histogram>(next);
    for (size_t value = 0; value < 256; value++)
        total->counts[value] += part->counts[value];
}

// Call it after the last join: it overwrites bins with this state's table instead of adding to it.
// The sum equals the bytes taken in, holes included: "aab" and a hole of 5 give 2 + 1 + 5 = 8.
uint64_t histogram_result(const measure_state *state)
{
    const byte_histogram *histogram = state_as<byte_histogram>(state);
    uint64_t bytes = 0;
    for (size_t value = 0; value < 256; value++) {
        bytes += histogram->counts[value];
        if (histogram->bins != nullptr)
            histogram->bins[value] = histogram->counts[value];
    }
    return bytes;
}

} // namespace

// Takes no_output because its table leaves through the bins given at the start.
const measure_kind histogram_measure = {"byte values",    start_histogram, add_histogram,   add_histogram_zeros,
                                        unlimited_room, no_output,       join_histograms, histogram_result};
