// A byte-counting kernel together with the byte it looks for: the counts of
// files and of their blocks take one type, whichever bytes they count.
#ifndef VANTREL_BOUND_KERNEL_H
#define VANTREL_BOUND_KERNEL_H

#include <cstddef>
#include <cstdint>

#include "kernels/kernels.h"

struct bound_kernel {
    count_kernel nonzero; // null when bytes equal to `byte` are counted
    byte_kernel equal;
    uint8_t byte;

    size_t operator()(const uint8_t *data, size_t n) const
    {
        return nonzero != nullptr ? nonzero(data, n) : equal(data, n, byte);
    }
};

inline bound_kernel nonzero_kernel(const kernel_set &kernels)
{
    return {kernels.count_nonzero, nullptr, 0};
}

inline bound_kernel byte_kernel_for(const kernel_set &kernels, uint8_t byte)
{
    return {nullptr, kernels.count_byte, byte};
}

#endif
