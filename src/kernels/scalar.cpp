// Plain byte loop: the reference every vector kernel must agree with, and
// the only kernel on builds without a vector backend.
#include "kernels/kernels.h"

size_t count_nonzero_scalar(const uint8_t *data, size_t n)
{
    return count_nonzero_bytes(data, n);
}
