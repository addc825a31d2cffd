// Gives the functions of one kernel source its own instruction set without a
// -m flag on the command line (R CMD check warns about those), so the rest
// of the library stays at baseline x86-64. Include it after every standard
// header and before SIMDe, so that no shared inline code is compiled wide:
//   VTL_TARGET_BEGIN("avx2,popcnt")  ...kernel...  VTL_TARGET_END
// VTL_TARGET_NATIVE is 1 where the kernel's instruction set is on: the target
// took effect (x86-64, GCC or clang), or AArch64 with Advanced SIMD, which is
// baseline there. An x86 kernel then tells SIMDe itself, since neither
// compiler defines __AVX2__ and friends for a pragma-selected target in C++.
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
#define VTL_TARGET_BEGIN(isa)
#define VTL_TARGET_END
#if defined(VTL_AARCH64) && defined(__ARM_NEON)
#define VTL_TARGET_NATIVE 1
#else
#define VTL_TARGET_NATIVE 0
#endif
#endif

// Defines simde_native_<isa>, 1 when SIMDe compiled the kernel's intrinsics
// to native instructions, which it says by defining the macro `native`: a
// defined macro's text differs from its name. Emulation is refused where the
// kernel's instruction set is on.
#define VTL_SIMDE_NATIVE_FLAG(isa, native)                                                     \
    extern "C" const int simde_native_##isa = !vtl_same_text(#native, VTL_MACRO_TEXT(native)); \
    static_assert(simde_native_##isa || !VTL_TARGET_NATIVE,                                    \
                  "SIMDe would emulate this kernel instead of using native instructions")
#define VTL_MACRO_TEXT(text) #text

static constexpr bool vtl_same_text(const char *a, const char *b)
{
    return *a == *b && (*a == '\0' || vtl_same_text(a + 1, b + 1));
}

#endif
