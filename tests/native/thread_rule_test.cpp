// The default thread count's rule as a table of machines: CPU counts, cgroup
// quotas as their files read, and the two environment variables.
#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "dispatch/parts.h"
#include "dispatch/thread_rule.h"

namespace {

// One row of the table: a machine described only by its inputs, and the thread count the rule must
// give for it.
struct rule_case {
    // Doubles as the test's name through case_name, so two rows must still differ once punctuation
    // and spaces have become underscores.
    const char *what;
    // Filled by position: CPU count, cpu.max text, v1 quota text, v1 period text, the CRAN limit,
    // the OpenMP limit.
    thread_rule_inputs inputs;
    // At least 1 in every row, even where the CPU count is 0 or the quota is half a CPU.
    unsigned threads;
};

// Stands for an absent file or an unset variable, which is a different input from the empty string
// that some rows pass.
const char *const NONE = nullptr;

// A malformed limit is expected to count as no limit, so those rows give the full 64. Where
// several limits hold, the least is taken after rounding up: 350000/100000 is 3.5, hence 4 CPUs,
// so an OpenMP limit of 3 gives 3, while CRAN's 2 beats both 4 and 8.
const rule_case rule_cases[] = {
    {"1 CPU", {1, NONE, NONE, NONE, NONE, NONE}, 1},
    {"2 CPUs", {2, NONE, NONE, NONE, NONE, NONE}, 2},
    {"3 CPUs", {3, NONE, NONE, NONE, NONE, NONE}, 3},
    {"64 CPUs", {64, NONE, NONE, NONE, NONE, NONE}, 64},
    {"an unknown count", {0, NONE, NONE, NONE, NONE, NONE}, 1},
    {"more CPUs than one count uses", {1024, NONE, NONE, NONE, NONE, NONE}, MAX_THREADS},
    // cgroup v2's cpu.max, newline and all.
    {"quota of 1.5 CPUs rounds up", {64, "150000 100000\n", NONE, NONE, NONE, NONE}, 2},
    {"quota of half a CPU", {64, "50000 100000\n", NONE, NONE, NONE, NONE}, 1},
    {"quota of exactly 3 CPUs", {64, "300000 100000\n", NONE, NONE, NONE, NONE}, 3},
    {"quota above the CPUs", {2, "400000 100000\n", NONE, NONE, NONE, NONE}, 2},
    {"no quota", {64, "max 100000\n", NONE, NONE, NONE, NONE}, 64},
    {"empty cpu.max", {64, "", NONE, NONE, NONE, NONE}, 64},
    {"quota without a period", {64, "150000\n", NONE, NONE, NONE, NONE}, 64},
    {"zero period", {64, "150000 0\n", NONE, NONE, NONE, NONE}, 64},
    {"text after the period", {64, "150000 100000 x\n", NONE, NONE, NONE, NONE}, 64},
    {"letters in the quota", {64, "15x000 100000\n", NONE, NONE, NONE, NONE}, 64},
    {"negative quota", {64, "-1 100000\n", NONE, NONE, NONE, NONE}, 64},
    {"quota past 64 bits", {64, "99999999999999999999 100000\n", NONE, NONE, NONE, NONE}, 64},
    // cgroup v1's cpu.cfs_quota_us and cpu.cfs_period_us.
    {"v1 quota of 1.5 CPUs", {64, NONE, "150000\n", "100000\n", NONE, NONE}, 2},
    {"v1 without a quota", {64, NONE, "-1\n", "100000\n", NONE, NONE}, 64},
    {"v1 quota without a period file", {64, NONE, "150000\n", NONE, NONE, NONE}, 64},
    {"v1 malformed quota", {64, NONE, "lots\n", "100000\n", NONE, NONE}, 64},
    // CRAN's limit, read as R's parallel package reads it.
    {"limit cores TRUE", {64, NONE, NONE, NONE, "TRUE", NONE}, 2},
    {"limit cores warn", {64, NONE, NONE, NONE, "warn", NONE}, 2},
    {"limit cores TRUE on 1 CPU", {1, NONE, NONE, NONE, "TRUE", NONE}, 1},
    {"limit cores false", {64, NONE, NONE, NONE, "false", NONE}, 64},
    {"limit cores FALSE", {64, NONE, NONE, NONE, "FALSE", NONE}, 64},
    {"limit cores empty", {64, NONE, NONE, NONE, "", NONE}, 64},
    // OpenMP's limit.
    {"OMP limit 1", {64, NONE, NONE, NONE, NONE, "1"}, 1},
    {"OMP limit 0", {64, NONE, NONE, NONE, NONE, "0"}, 64},
    {"OMP limit abc", {64, NONE, NONE, NONE, NONE, "abc"}, 64},
    {"OMP limit 8", {64, NONE, NONE, NONE, NONE, "8"}, 8},
    {"OMP limit 8 on 3 CPUs", {3, NONE, NONE, NONE, NONE, "8"}, 3},
    {"OMP limit negative", {64, NONE, NONE, NONE, NONE, "-4"}, 64},
    {"OMP limit with text after it", {64, NONE, NONE, NONE, NONE, "4x"}, 64},
    // Every limit at once: the least wins.
    {"quota, CRAN and OMP", {64, "350000 100000\n", NONE, NONE, "TRUE", "8"}, 2},
    {"OMP below the quota", {64, "350000 100000\n", NONE, NONE, "false", "3"}, 3},
};

// How GoogleTest names a case in a failure message.
void PrintTo(const rule_case &c, std::ostream *os)
{
    *os << c.what;
}

class ThreadRule : public testing::TestWithParam<rule_case> {};

TEST_P(ThreadRule, ChoosesTheDefault)
{
    EXPECT_EQ(thread_rule(GetParam().inputs), GetParam().threads);
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so "v1 quota of
// 1.5 CPUs" becomes "v1_quota_of_1_5_CPUs".
std::string case_name(const testing::TestParamInfo<rule_case> &info)
{
    std::string name;
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    for (const char *p = info.param.what; *p; p++)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Names come out as Table/ThreadRule.ChoosesTheDefault/1_CPU, so a filter can pick out a single
// row.
INSTANTIATE_TEST_SUITE_P(Table, ThreadRule, testing::ValuesIn(rule_cases), case_name);

} // namespace
