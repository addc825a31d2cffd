// The counting kernels: one per instruction set, all with the same contract.
// Each returns how many of the n bytes at data are not zero; data may be
// null when n is 0, needs no alignment, and is only read within [data, data+n).
//
// The vector kernels share one shape. BLOCK is their block width W: the
// bytes one compare with zero covers. Each compares W bytes with zero, takes
// the mask of the zero bytes and counts its bits; a block then adds W minus
// that count. They take UNROLL blocks per step of the main loop, then single
// blocks (the 16-byte kernels first take what is left of a step by pairs of
// mask words), then the tail byte by byte, and subtract the zeros of all
// whole blocks once at the end. block_loop.h writes that loop once.
#ifndef VANTREL_KERNELS_H
#define VANTREL_KERNELS_H

#include <cstddef>
#include <cstdint>

#include "platform.h"

typedef size_t (*count_kernel)(const uint8_t *data, size_t n);

extern "C" {
size_t count_nonzero_scalar(const uint8_t *data, size_t n);
#if defined(VTL_X86_64)
size_t count_nonzero_sse2(const uint8_t *data, size_t n);
size_t count_nonzero_sse41(const uint8_t *data, size_t n);
size_t count_nonzero_avx2(const uint8_t *data, size_t n);
size_t count_nonzero_avx512(const uint8_t *data, size_t n);

// 1 when SIMDe compiled that kernel's intrinsics to native instructions.
extern const int simde_native_sse2;
extern const int simde_native_sse41;
extern const int simde_native_avx2;
extern const int simde_native_avx512;
#endif
#if defined(VTL_AARCH64)
size_t count_nonzero_neon(const uint8_t *data, size_t n);
extern const int simde_native_neon;
#endif
}

// The tail every kernel shares: the bytes past its last whole block. It is
// shorter than a block, so it is kept scalar; clang 14 also crashes on this
// loop vectorised for baseline and then inlined into the AVX-512 kernel.
static inline size_t count_nonzero_bytes(const uint8_t *data, size_t n)
{
    size_t count = 0;
#if defined(__clang__)
#pragma clang loop vectorize(disable)
#endif
    for (size_t i = 0; i < n; i++)
        count += data[i] != 0;
    return count;
}

#endif
