// The name functions against the catalogue, as one table of names, and the
// target and SIMDe build the library reports, from what the compiler was
// given for this build.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <simde/simde-common.h>

#include "r/simde_build.h"
#include "test_backends.h"
#include "vantrel.h"

namespace {

#if defined(__x86_64__) || defined(_M_X64)
// A constant rather than a macro lets the tests use the target in ordinary expressions, so the
// branches for other targets are still compiled.
constexpr int X86 = 1;
#else
constexpr int X86 = 0;
#endif
#if defined(__aarch64__) || defined(_M_ARM64)
constexpr int ARM = 1;
#else
constexpr int ARM = 0;
#endif

// The expected answers for one name. Availability has no field, since the test derives it from
// `compiled` and the probe.
struct name_case {
    const char *name;
    int known, compiled;
    int (*probe)(void); // the probe "cpu supported" must follow; null: always 0
};

// Names that are not backends, then every backend of the catalogue.
std::vector<name_case> name_cases(void)
{
    std::vector<name_case> cases;
    // Near misses in case, blanks and punctuation show that matching is exact. "auto" is a valid
    // request to vtl_set_backend but not a backend, so it must be unknown here. The cast gives the
    // braced list a single element type, which nullptr beside string literals would not.
    for (const char *name : {static_cast<const char *>(nullptr), "", "AVX2", "Sse2", " sse2", "sse2 ",
                             "sse4.1", "auto"})
        cases.push_back({name, 0, 0, nullptr});
    for (const backend_kernel &b : expected_catalogue)
        cases.push_back({b.name, 1, b.kernels != nullptr, b.probe});
    return cases;
}

class BackendNames : public testing::TestWithParam<name_case> {};

TEST_P(BackendNames, AnswerFromTheCatalogue)
{
    const name_case &c = GetParam();
    const int supported = c.probe ? c.probe() : 0;
    EXPECT_EQ(vtl_backend_known(c.name), c.known);
    EXPECT_EQ(vtl_backend_compiled(c.name), c.compiled);
    EXPECT_EQ(vtl_backend_cpu_supported(c.name), supported);
    // The && yields exactly 0 or 1, so an answer of any other non-zero value fails.
    EXPECT_EQ(vtl_backend_available(c.name), c.compiled && supported);
}

// The input spelled out: "null", "empty", "sse2_blank", "sse4_dot_1".
std::string input_name(const testing::TestParamInfo<name_case> &info)
{
    // GoogleTest accepts only letters, digits and underscores in these names and needs them to be
    // unique, so " sse2" and "sse2 " must not collapse into one.
    const char *name = info.param.name;
    if (name == nullptr)
        return "null";
    if (*name == '\0')
        return "empty";
    std::string out;
    for (const char *p = name; *p; p++) {
        // The cast matters because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            out += *p;
            continue;
        }
        // Separators go only between parts: " sse2" becomes "blank_sse2" and "sse4.1" becomes
        // "sse4_dot_1", with no underscore at either end.
        out += out.empty() ? "" : "_";
        out += *p == ' ' ? "blank" : *p == '.' ? "dot" : "char" + std::to_string(*p & 0xFF);
        out += p[1] ? "_" : "";
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Table, BackendNames, testing::ValuesIn(name_cases()), input_name);

TEST(Target, NamesThisBuild)
{
    EXPECT_STREQ(vtl_target_arch(), X86 ? "x86_64" : ARM ? "aarch64" : "unknown");
#if defined(_WIN32)
    EXPECT_STREQ(vtl_target_os(), "windows");
#elif defined(__APPLE__)
    EXPECT_STREQ(vtl_target_os(), "darwin");
#elif defined(__linux__)
    EXPECT_STREQ(vtl_target_os(), "linux");
#else
    EXPECT_STREQ(vtl_target_os(), "unknown");
#endif
}

TEST(Probes, AnswerTruthValues)
{
    for (const backend_kernel &b : expected_catalogue) {
        // The probe is called without a null check, so each entry of expected_catalogue must have
        // one. The second call checks that the answer holds steady.
        const int answer = b.probe();
        EXPECT_TRUE(answer == 0 || answer == 1) << b.name;
        EXPECT_EQ(b.probe(), answer) << b.name;
    }
}

TEST(Probes, FollowTheTarget)
{
    if (X86) {
        EXPECT_EQ(vtl_cpu_has_sse2(), 1); // every x86-64 processor
    } else {
        // The OR is 0 only when all four probes answer 0, so one comparison covers them.
        EXPECT_EQ(vtl_cpu_has_sse2() | vtl_cpu_has_sse41() | vtl_cpu_has_avx2() |
                      vtl_cpu_has_avx512(),
                  0);
    }
    EXPECT_EQ(vtl_cpu_has_neon(), ARM); // Advanced SIMD: every AArch64 processor
}

TEST(Simde, VersionIsTheHeadersOwn)
{
    const std::string version = std::to_string(SIMDE_VERSION_MAJOR) + "." +
                                std::to_string(SIMDE_VERSION_MINOR) + "." +
                                std::to_string(SIMDE_VERSION_MICRO);
    EXPECT_EQ(simde_version_text(), version);
}

TEST(Simde, CommitIsFullOrUnknown)
{
    const std::string commit = simde_commit_text();
    if (commit != "unknown") {
        // A full SHA-1 in hexadecimal has 40 digits. The search below then rejects anything but
        // lowercase hex, so an abbreviated or uppercase hash fails.
        ASSERT_EQ(commit.size(), 40u) << commit;
        EXPECT_EQ(commit.find_first_not_of("0123456789abcdef"), std::string::npos) << commit;
    }
}

TEST(Simde, Release074HasItsUpstreamCommit)
{
    // The encoding packs the three parts into one integer, 7004 for 0.7.4, so a single comparison
    // settles the release. The hash below belongs to that release alone, and a build with another
    // one skips.
    if (SIMDE_VERSION != HEDLEY_VERSION_ENCODE(0, 7, 4))
        GTEST_SKIP() << "built with SIMDe " << simde_version_text();
    EXPECT_STREQ(simde_commit_text(), "7e70d02dda84bdfb1e97777bdb9622f3f29682b4");
}

} // namespace
