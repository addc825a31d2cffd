// The processor rules as tables of register values, and the reader's promise
// never to execute XGETBV unless OSXSAVE is set.
#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "dispatch/x86_features.h"

namespace {

constexpr uint32_t SSE2 = 1u << 26;                          // leaf 1 EDX
constexpr uint32_t SSE41 = 1u << 19, POPCNT = 1u << 23;      // leaf 1 ECX
constexpr uint32_t PCLMUL = 1u << 1;
constexpr uint32_t XSAVE = 1u << 26, OSXSAVE = 1u << 27, AVX = 1u << 28;
constexpr uint32_t AVX2 = 1u << 5;                           // leaf 7 EBX
constexpr uint32_t AVX512F = 1u << 16, AVX512BW = 1u << 30, AVX512VL = 1u << 31;
constexpr uint64_t XCR0_AVX_STATE = 0x7, XCR0_AVX512_STATE = 0xE7;

constexpr uint32_t AVX_OS = XSAVE | OSXSAVE | AVX;
constexpr uint32_t AVX512_ALL = AVX512F | AVX512BW | AVX512VL;

struct rule_case {
    const char *what;
    x86_registers regs;
    int sse2, sse41, avx2, avx512;
};

const rule_case rule_cases[] = {
    {"leaf 0 reports 0", {0, SSE41 | POPCNT | PCLMUL | AVX_OS, SSE2, AVX2 | AVX512_ALL, XCR0_AVX512_STATE}, 0, 0, 0, 0},
    {"highest leaf 6", {6, SSE41 | POPCNT | PCLMUL | AVX_OS, SSE2, AVX2 | AVX512_ALL, XCR0_AVX512_STATE}, 1, 1, 0, 0},
    {"XCR0 without AVX state", {13, SSE41 | POPCNT | PCLMUL | AVX_OS, SSE2, AVX2 | AVX512_ALL, 0x3}, 1, 1, 0, 0},
    {"XCR0 without ZMM state", {13, SSE41 | POPCNT | PCLMUL | AVX_OS, SSE2, AVX2 | AVX512_ALL, XCR0_AVX_STATE}, 1, 1, 1, 0},
    {"AVX-512F without BW", {13, SSE41 | POPCNT | PCLMUL | AVX_OS, SSE2, AVX2 | AVX512F | AVX512VL, XCR0_AVX512_STATE}, 1, 1, 1, 0},
    {"AVX-512F without VL", {13, SSE41 | POPCNT | PCLMUL | AVX_OS, SSE2, AVX2 | AVX512F | AVX512BW, XCR0_AVX512_STATE}, 1, 1, 1, 0},
    {"OSXSAVE clear", {13, SSE41 | POPCNT | PCLMUL | XSAVE | AVX, SSE2, AVX2 | AVX512_ALL, 0}, 1, 1, 0, 0},
    // Only OSXSAVE fails: each rule must test it itself, not rely on XCR0 being 0.
    {"OSXSAVE clear, AVX state in XCR0", {13, SSE41 | POPCNT | PCLMUL | XSAVE | AVX, SSE2, AVX2, XCR0_AVX_STATE}, 1, 1, 0, 0},
    {"OSXSAVE clear, ZMM state in XCR0", {13, SSE41 | POPCNT | PCLMUL | XSAVE | AVX, SSE2, AVX2 | AVX512_ALL, XCR0_AVX512_STATE}, 1, 1, 0, 0},
    {"AVX bit clear", {13, SSE41 | POPCNT | PCLMUL | XSAVE | OSXSAVE, SSE2, AVX2 | AVX512_ALL, XCR0_AVX512_STATE}, 1, 1, 0, 1},
    {"vectors without POPCNT", {13, SSE41 | PCLMUL | AVX_OS, SSE2, AVX2 | AVX512_ALL, XCR0_AVX512_STATE}, 1, 1, 0, 0},
    {"vectors without PCLMULQDQ", {13, SSE41 | POPCNT | AVX_OS, SSE2, AVX2 | AVX512_ALL, XCR0_AVX512_STATE}, 1, 1, 0, 0},
    // Register values of real processors (leaf 0 EAX, leaf 1 ECX/EDX, leaf 7 EBX, XCR0).
    {"Core 2 Duo E8400", {0xD, 0x0008E3BD, 0xBFEBFBFF, 0, 0}, 1, 1, 0, 0},
    {"Core i7-920 (Nehalem)", {0xB, 0x0098E3BD, 0xBFEBFBFF, 0, 0}, 1, 1, 0, 0},
    {"Core i7-4770 (Haswell)", {0xD, 0x7FFAFBFF, 0xBFEBFBFF, 0x000027AB, 0x7}, 1, 1, 1, 0},
    {"Xeon Gold 6148 (Skylake-SP)", {0x16, 0x7FFEFBFF, 0xBFEBFBFF, 0xD39FFFFB, 0x2E7}, 1, 1, 1, 1},
    {"Xeon 2.00GHz virtual machine", {0x16, 0xFFFA3203, 0x1F8BFBFF, 0xD19F6FFB, 0x2FF}, 1, 1, 1, 1},
};

class ProbeRules : public testing::TestWithParam<rule_case> {};

TEST_P(ProbeRules, DecidesFromRegisterValues)
{
    const rule_case &c = GetParam();
    EXPECT_EQ(sse2_rule(&c.regs), c.sse2);
    EXPECT_EQ(sse41_rule(&c.regs), c.sse41);
    EXPECT_EQ(avx2_rule(&c.regs), c.avx2);
    EXPECT_EQ(avx512_rule(&c.regs), c.avx512);
}

std::string case_name(const testing::TestParamInfo<rule_case> &info)
{
    std::string name;
    for (const char *p = info.param.what; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, ProbeRules, testing::ValuesIn(rule_cases), case_name);

// A fake processor: the leaves it answers and a count of XGETBV executions.
std::map<uint32_t, std::array<uint32_t, 4>> fake_leaves;
int fake_xgetbv_calls = 0;

void fake_cpuid(uint32_t leaf, uint32_t, uint32_t regs[4])
{
    ASSERT_TRUE(fake_leaves.count(leaf)) << "read leaf " << leaf << " beyond the highest leaf";
    std::memcpy(regs, fake_leaves[leaf].data(), 4 * sizeof(uint32_t));
}

uint64_t fake_xgetbv(uint32_t)
{
    fake_xgetbv_calls++;
    return XCR0_AVX512_STATE;
}

TEST(ReadRegisters, SkipsXgetbvWithoutOsxsave)
{
    fake_leaves = {{0, {7, 0, 0, 0}}, {1, {0, 0, SSE41 | XSAVE | AVX, SSE2}}, {7, {0, AVX2, 0, 0}}};
    fake_xgetbv_calls = 0;
    x86_registers regs;
    read_x86_registers(fake_cpuid, fake_xgetbv, &regs);
    EXPECT_EQ(fake_xgetbv_calls, 0);
    EXPECT_EQ(regs.xcr0, 0u);
    EXPECT_EQ(regs.leaf7_ebx, AVX2);
    EXPECT_EQ(avx2_rule(&regs), 0);
}

TEST(ReadRegisters, ReadsXcr0AfterOsxsave)
{
    fake_leaves = {{0, {7, 0, 0, 0}}, {1, {0, 0, AVX_OS | POPCNT | PCLMUL, SSE2}}, {7, {0, AVX2 | AVX512_ALL, 0, 0}}};
    fake_xgetbv_calls = 0;
    x86_registers regs;
    read_x86_registers(fake_cpuid, fake_xgetbv, &regs);
    EXPECT_EQ(fake_xgetbv_calls, 1);
    EXPECT_EQ(avx512_rule(&regs), 1);
}

TEST(ReadRegisters, ReadsNoLeafBeyondTheHighest)
{
    fake_leaves = {{0, {0, 0, 0, 0}}};
    x86_registers regs;
    read_x86_registers(fake_cpuid, fake_xgetbv, &regs);
    EXPECT_EQ(regs.leaf1_edx, 0u);
    fake_leaves = {{0, {6, 0, 0, 0}}, {1, {0, 0, SSE41, SSE2}}};
    read_x86_registers(fake_cpuid, fake_xgetbv, &regs);
    EXPECT_EQ(regs.leaf7_ebx, 0u);
    EXPECT_EQ(sse41_rule(&regs), 1);
}

} // namespace
