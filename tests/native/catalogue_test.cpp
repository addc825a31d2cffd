// The name functions against the catalogue, as one table of names.
#include <gtest/gtest.h>

#include "vantrel.h"

namespace {

struct name_case {
    const char *name;
    int known, compiled;
    int (*probe)(void); // the probe "cpu supported" must follow; null: always 0
};

int always(void) { return 1; }

const name_case name_cases[] = {
    {nullptr, 0, 0, nullptr},       {"", 0, 0, nullptr},
    {"AVX2", 0, 0, nullptr},        {"Sse2", 0, 0, nullptr},
    {" sse2", 0, 0, nullptr},       {"sse2 ", 0, 0, nullptr},
    {"sse4.1", 0, 0, nullptr},      {"auto", 0, 0, nullptr},
    {"scalar", 1, 1, always},       {"sse2", 1, 1, vtl_cpu_has_sse2},
    {"sse41", 1, 1, vtl_cpu_has_sse41}, {"avx2", 1, 1, vtl_cpu_has_avx2},
    {"avx512", 1, 1, vtl_cpu_has_avx512}, {"neon", 1, 0, vtl_cpu_has_neon},
};

class BackendNames : public testing::TestWithParam<name_case> {};

TEST_P(BackendNames, AnswerFromTheCatalogue)
{
    const name_case &c = GetParam();
    const int supported = c.probe ? c.probe() : 0;
    EXPECT_EQ(vtl_backend_known(c.name), c.known);
    EXPECT_EQ(vtl_backend_compiled(c.name), c.compiled);
    EXPECT_EQ(vtl_backend_cpu_supported(c.name), supported);
    EXPECT_EQ(vtl_backend_available(c.name), c.compiled && supported);
}

INSTANTIATE_TEST_SUITE_P(Table, BackendNames, testing::ValuesIn(name_cases),
                         [](const testing::TestParamInfo<name_case> &info) {
                             return "case" + std::to_string(info.index);
                         });

TEST(Target, NamesThisBuild)
{
    EXPECT_STREQ(vtl_target_arch(), "x86_64");
    EXPECT_STREQ(vtl_target_os(), "linux");
    EXPECT_EQ(vtl_cpu_has_neon(), 0);
}

TEST(Probes, AnswerTruthValues)
{
    for (int (*probe)(void) : {vtl_cpu_has_sse2, vtl_cpu_has_sse41, vtl_cpu_has_avx2,
                               vtl_cpu_has_avx512, vtl_cpu_has_neon}) {
        const int answer = probe();
        EXPECT_TRUE(answer == 0 || answer == 1);
        EXPECT_EQ(probe(), answer);
    }
    EXPECT_EQ(vtl_cpu_has_sse2(), 1); // every x86-64 processor
}

} // namespace
