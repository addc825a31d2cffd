// The byte histogram of a buffer on several threads: each part counts into
// a table of its own, which is added to the total when the part is done.
#ifndef VANTREL_BYTE_HISTOGRAM_COUNT_H
#define VANTREL_BYTE_HISTOGRAM_COUNT_H

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "dispatch/parts.h"
#include "kernels/kernels.h"

// Adds the histogram of [data, data+n) to counts[0, 256) on up to `threads`
// threads.
inline void count_bytes_threaded(histogram_kernel kernel, const uint8_t *data, size_t n, unsigned threads,
                                 uint64_t *counts)
{
    const unsigned parts = part_count(n, threads);
    if (parts == 1) {
        kernel(data, n, counts);
        return;
    }
    std::mutex adding;
    run_in_parts(n, PART_UNIT, parts, [=, &adding](unsigned, size_t begin, size_t end) {
        uint64_t part[256] = {};
        kernel(data + begin, end - begin, part);
        const std::lock_guard<std::mutex> lock(adding);
        for (size_t value = 0; value < 256; value++)
            counts[value] += part[value];
    });
}

#endif
