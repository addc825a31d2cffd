// Plain byte loops: the reference every vector kernel must agree with, and
// the only kernels on builds without a vector backend.
#include "kernels/kernels.h"

extern "C" {

size_t count_nonzero_scalar(const uint8_t *data, size_t n)
{
    return count_nonzero_bytes(data, n);
}

size_t count_byte_scalar(const uint8_t *data, size_t n, uint8_t byte)
{
    return count_equal_bytes(data, n, byte);
}

size_t count_line_ends_scalar(const uint8_t *data, size_t n)
{
    return count_line_end_bytes(data, n);
}

} // extern "C"

VTL_DEFINE_KERNEL_SET(scalar);
