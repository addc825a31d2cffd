// x86 feature rules as pure functions of CPUID and XCR0 register values, so
// they can be checked against any processor's values, plus the reader that
// fetches those values from the running processor.
#ifndef VANTREL_X86_FEATURES_H
#define VANTREL_X86_FEATURES_H

#include <cstdint>

#include "platform.h"

// The registers the rules look at; a register that was not read is 0.
struct x86_registers {
    uint32_t max_leaf;  // CPUID leaf 0, EAX: highest standard leaf
    uint32_t leaf1_ecx; // CPUID leaf 1
    uint32_t leaf1_edx;
    uint32_t leaf7_ebx; // CPUID leaf 7, sub-leaf 0
    uint64_t xcr0;      // XGETBV with ECX = 0
};

// How the registers are read; the tests substitute their own.
typedef void (*cpuid_reader)(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);
typedef uint64_t (*xgetbv_reader)(uint32_t xcr);

// Reads only what the processor says exists: leaf 1 and 7 where the highest
// leaf reaches them, XCR0 only after OSXSAVE (XGETBV faults otherwise).
void read_x86_registers(cpuid_reader cpuid, xgetbv_reader xgetbv, x86_registers *out);

int sse2_rule(const x86_registers *regs);
int sse41_rule(const x86_registers *regs);
int avx2_rule(const x86_registers *regs);
int avx512_rule(const x86_registers *regs);

#if defined(VTL_X86_64)
// The running processor's CPUID and XGETBV.
void native_cpuid(uint32_t leaf, uint32_t subleaf, uint32_t regs[4]);
uint64_t native_xgetbv(uint32_t xcr);
#endif

#endif
