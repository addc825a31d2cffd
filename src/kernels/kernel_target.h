// Gives the functions of one kernel source its own instruction set without a
// -m flag on the command line (R CMD check warns about those), so the rest
// of the library stays at baseline x86-64. Include it after every standard
// header and before SIMDe, so that no shared inline code is compiled wide:
//   VTL_TARGET_BEGIN("avx2,popcnt")  ...kernel...  VTL_TARGET_END
// VTL_TARGET_NATIVE is 1 where the target took effect (x86-64, GCC or clang);
// the kernel then tells SIMDe itself, since neither compiler defines __AVX2__
// and friends for a pragma-selected target in C++.
#ifndef VANTREL_KERNEL_TARGET_H
#define VANTREL_KERNEL_TARGET_H

#include "kernels/kernels.h"

#define VTL_PRAGMA(text) _Pragma(#text)

// The loops over the blocks of one step must be unrolled, or each step
// turns into a counted loop of its own: -O2 does not unroll them.
#define VTL_UNROLLED VTL_PRAGMA(GCC unroll 16)

// For the parts of a step that the compiler would otherwise call: with a
// branch inside, GCC's size limits keep them out of line.
#if defined(__GNUC__)
#define VTL_ALWAYS_INLINE __attribute__((always_inline))
#else
#define VTL_ALWAYS_INLINE
#endif

#if defined(VTL_X86_64) && defined(__clang__)
#define VTL_TARGET_NATIVE 1
#define VTL_TARGET_BEGIN(isa) \
    VTL_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define VTL_TARGET_END VTL_PRAGMA(clang attribute pop)
#elif defined(VTL_X86_64) && defined(__GNUC__)
#define VTL_TARGET_NATIVE 1
#define VTL_TARGET_BEGIN(isa) VTL_PRAGMA(GCC push_options) VTL_PRAGMA(GCC target(isa))
#define VTL_TARGET_END VTL_PRAGMA(GCC pop_options)
#else
#define VTL_TARGET_NATIVE 0
#define VTL_TARGET_BEGIN(isa)
#define VTL_TARGET_END
#endif

#endif
