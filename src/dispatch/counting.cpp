// The C interface's threaded, block and line counts. Only the calls that
// say threads start any: the plain ones count on the caller's thread.
#include "dispatch/counting.h"

#include "dispatch/line_tally.h"
#include "dispatch/thread_count.h"
#include "vantrel.h"

namespace {

unsigned threads_or_setting(unsigned threads)
{
    return threads == 0 ? configured_threads() : threads;
}

} // namespace

extern "C" {

size_t vtl_count_nonzero_threads(const uint8_t *data, size_t n, unsigned threads)
{
    return count_threaded(installed_nonzero_count(), data, n, threads_or_setting(threads));
}

size_t vtl_count_nonzero_blocks(const uint8_t *data, size_t n, size_t size, size_t *counts)
{
    if (size == 0)
        return 0;
    count_blocks_by(installed_nonzero_count(), data, n, size, counts);
    return block_count(n, size);
}

size_t vtl_count_nonzero_int32(const int32_t *data, size_t n, size_t *na)
{
    return installed_kernels().count_nonzero_int32(data, n, na);
}

size_t vtl_count_nonzero_double(const double *data, size_t n, size_t *na)
{
    return installed_kernels().count_nonzero_double(data, n, na);
}

size_t vtl_count_byte(const uint8_t *data, size_t n, uint8_t byte)
{
    return installed_kernels().count_byte(data, n, byte);
}

size_t vtl_count_byte_threads(const uint8_t *data, size_t n, uint8_t byte, unsigned threads)
{
    return count_threaded(installed_byte_count(byte), data, n, threads_or_setting(threads));
}

size_t vtl_count_byte_blocks(const uint8_t *data, size_t n, uint8_t byte, size_t size, size_t *counts)
{
    if (size == 0)
        return 0;
    count_blocks_by(installed_byte_count(byte), data, n, size, counts);
    return block_count(n, size);
}

size_t vtl_count_lines(const uint8_t *data, size_t n)
{
    line_tally tally = {};
    line_tally_add(&tally, installed_kernels(), data, n);
    return static_cast<size_t>(line_tally_lines(tally));
}

void vtl_count_bytes(const uint8_t *data, size_t n, uint64_t *counts)
{
    for (size_t value = 0; value < 256; value++)
        counts[value] = 0;
    installed_kernels().count_bytes(data, n, counts);
}

} // extern "C"
