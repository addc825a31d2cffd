// The C interface's threaded and block counts. Only the call that says
// threads starts any: the plain ones count on the caller's thread.
#include "dispatch/counting.h"

#include "dispatch/thread_count.h"
#include "vantrel.h"

// Parts start on cache-line boundaries of the count, so no two threads
// share a line of the buffer.
enum : size_t { PART_UNIT = 64 };

size_t count_threaded(const uint8_t *data, size_t n, unsigned threads)
{
    const count_kernel kernel = installed_kernel();
    const unsigned parts = part_count(n, threads);
    if (parts == 1)
        return kernel(data, n);
    size_t counts[MAX_THREADS] = {};
    run_in_parts(n, PART_UNIT, parts, [=, &counts](unsigned part, size_t begin, size_t end) {
        counts[part] = kernel(data + begin, end - begin);
    });
    size_t total = 0;
    for (unsigned part = 0; part < parts; part++)
        total += counts[part];
    return total;
}

extern "C" {

size_t vtl_count_nonzero_threads(const uint8_t *data, size_t n, unsigned threads)
{
    return count_threaded(data, n, threads == 0 ? configured_threads() : threads);
}

size_t vtl_count_nonzero_blocks(const uint8_t *data, size_t n, size_t size, size_t *counts)
{
    if (size == 0)
        return 0;
    count_blocks_by(installed_kernel(), data, n, size, counts);
    return block_count(n, size);
}

} // extern "C"
