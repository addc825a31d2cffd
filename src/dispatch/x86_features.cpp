// Everything x86 about the processor: which registers are read and when,
// the rules that turn their bits into features, and the probes built on
// both.
#include "dispatch/x86_features.h"

#include "vantrel.h"

namespace {

enum : uint32_t {
    LEAF1_EDX_SSE2 = 1u << 26,
    LEAF1_ECX_PCLMULQDQ = 1u << 1,
    LEAF1_ECX_SSE41 = 1u << 19,
    LEAF1_ECX_POPCNT = 1u << 23,
    LEAF1_ECX_XSAVE = 1u << 26,
    LEAF1_ECX_OSXSAVE = 1u << 27,
    LEAF1_ECX_AVX = 1u << 28,
    LEAF7_EBX_AVX2 = 1u << 5,
    LEAF7_EBX_AVX512F = 1u << 16,
    LEAF7_EBX_AVX512BW = 1u << 30,
    LEAF7_EBX_AVX512VL = 1u << 31,
};

// Register state the operating system saves on a context switch.
enum : uint64_t {
    XCR0_SSE = 1u << 1,
    XCR0_AVX = 1u << 2,
    XCR0_OPMASK = 1u << 5,
    XCR0_ZMM_HI256 = 1u << 6,
    XCR0_HI16_ZMM = 1u << 7,
};

bool all_set(uint64_t value, uint64_t bits)
{
    return (value & bits) == bits;
}

} // namespace

void read_x86_registers(cpuid_reader cpuid, xgetbv_reader xgetbv, x86_registers *out)
{
    uint32_t regs[4] = {0, 0, 0, 0}; // EAX, EBX, ECX, EDX
    *out = x86_registers{};
    cpuid(0, 0, regs);
    out->max_leaf = regs[0];
    if (out->max_leaf >= 1) {
        cpuid(1, 0, regs);
        out->leaf1_ecx = regs[2];
        out->leaf1_edx = regs[3];
    }
    if (out->max_leaf >= 7) {
        cpuid(7, 0, regs);
        out->leaf7_ebx = regs[1];
    }
    if (out->leaf1_ecx & LEAF1_ECX_OSXSAVE)
        out->xcr0 = xgetbv(0);
}

// Some virtual machines report a highest leaf of 0: then nothing is known.
int sse2_rule(const x86_registers *regs)
{
    return regs->max_leaf != 0 && all_set(regs->leaf1_edx, LEAF1_EDX_SSE2);
}

int sse41_rule(const x86_registers *regs)
{
    return regs->max_leaf != 0 && all_set(regs->leaf1_ecx, LEAF1_ECX_SSE41);
}

// The AVX2 and AVX-512 kernels execute POPCNT, and PCLMULQDQ for the quote
// state of delimited text, so a processor (or a virtual machine's CPUID)
// that offers the vectors without them must not get them.
int avx2_rule(const x86_registers *regs)
{
    return regs->max_leaf >= 7 &&
           all_set(regs->leaf1_ecx, LEAF1_ECX_XSAVE | LEAF1_ECX_AVX | LEAF1_ECX_OSXSAVE) &&
           all_set(regs->xcr0, XCR0_SSE | XCR0_AVX) && all_set(regs->leaf7_ebx, LEAF7_EBX_AVX2) &&
           all_set(regs->leaf1_ecx, LEAF1_ECX_POPCNT | LEAF1_ECX_PCLMULQDQ);
}

int avx512_rule(const x86_registers *regs)
{
    return regs->max_leaf >= 7 && all_set(regs->leaf1_ecx, LEAF1_ECX_XSAVE | LEAF1_ECX_OSXSAVE) &&
           all_set(regs->xcr0,
                   XCR0_SSE | XCR0_AVX | XCR0_OPMASK | XCR0_ZMM_HI256 | XCR0_HI16_ZMM) &&
           all_set(regs->leaf7_ebx, LEAF7_EBX_AVX512F | LEAF7_EBX_AVX512BW | LEAF7_EBX_AVX512VL) &&
           all_set(regs->leaf1_ecx, LEAF1_ECX_POPCNT | LEAF1_ECX_PCLMULQDQ);
}

#if defined(VTL_X86_64)
#if defined(_MSC_VER)
#include <intrin.h>

void native_cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
    int out[4];
    __cpuidex(out, static_cast<int>(leaf), static_cast<int>(subleaf));
    for (int i = 0; i < 4; i++)
        regs[i] = static_cast<uint32_t>(out[i]);
}

uint64_t native_xgetbv(uint32_t xcr)
{
    return _xgetbv(xcr);
}
#else
#include <cpuid.h>

void native_cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4])
{
    __cpuid_count(leaf, subleaf, regs[0], regs[1], regs[2], regs[3]);
}

// Encoded by hand: the _xgetbv intrinsic would need the XSAVE target for the
// whole file, and this file must stay at baseline x86-64.
uint64_t native_xgetbv(uint32_t xcr)
{
    uint32_t eax, edx;
    __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(eax), "=d"(edx) : "c"(xcr));
    return (static_cast<uint64_t>(edx) << 32) | eax;
}
#endif
#endif

#if defined(VTL_X86_64)
namespace {

// Re-reads the processor on every call: nothing is cached.
int probe(int (*rule)(const x86_registers *))
{
    x86_registers regs;
    read_x86_registers(native_cpuid, native_xgetbv, &regs);
    return rule(&regs);
}

} // namespace
#endif

extern "C" {

#if defined(VTL_X86_64)
int vtl_cpu_has_sse2(void) { return probe(sse2_rule); }
int vtl_cpu_has_sse41(void) { return probe(sse41_rule); }
int vtl_cpu_has_avx2(void) { return probe(avx2_rule); }
int vtl_cpu_has_avx512(void) { return probe(avx512_rule); }
#else
int vtl_cpu_has_sse2(void) { return 0; }
int vtl_cpu_has_sse41(void) { return 0; }
int vtl_cpu_has_avx2(void) { return 0; }
int vtl_cpu_has_avx512(void) { return 0; }
#endif

} // extern "C"
