// The delimited-text job of every backend the processor runs against a
// byte-by-byte reference written here: its counts and every word of its
// masks, at every length up to a few words and every start offset up to
// 63, against each guard page. As in kernel_test.cpp, what touches guarded
// memory runs in a forked child.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "child_check.h"
#include "guarded_buffer.h"
#include "test_backends.h"

namespace {

// The text of each pattern, with the bytes it is read with. CSV is the
// bytes the job looks for, densely; NUL_QUOTES reads random bytes with NUL
// for the quote and 0xFF for the separator, so that the zeros the kernels
// pad a short word with must not count.
struct text_pattern {
    const char *name;
    uint8_t quote, sep;
};

const text_pattern patterns[] = {{"Csv", '"', ','}, {"NulQuotes", 0x00, 0xFF}};

void fill(uint8_t *data, size_t n, const text_pattern &pattern)
{
    std::mt19937 rng(20261218);
    for (size_t i = 0; i < n; i++)
        data[i] = pattern.quote == '"' ? "a,\"\n\r,\"a"[rng() % 8] : static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
}

// The job's answer for [data, data+n), byte by byte.
quoted_counts reference(const uint8_t *data, size_t n, uint8_t quote, uint8_t sep, std::vector<quoted_word> &words)
{
    quoted_counts counts = {0, 0, false};
    words.assign((n + 63) / 64, quoted_word{0, 0, 0});
    bool inside = false;
    for (size_t i = 0; i < n; i++) {
        const uint64_t bit = uint64_t{1} << (i % 64);
        inside = inside != (data[i] == quote);
        const bool end = data[i] == '\n' || (data[i] == '\r' && (i + 1 == n || data[i + 1] != '\n'));
        counts.line_ends += end;
        counts.outside_ends += end && !inside;
        words[i / 64].ends |= end ? bit : 0;
        words[i / 64].separators |= data[i] == sep ? bit : 0;
        words[i / 64].inside |= inside ? bit : 0;
    }
    counts.open_at_end = inside;
    return counts;
}

std::string compare(const kernel_set &kernels, const uint8_t *data, size_t n, const text_pattern &pattern,
                    size_t shift)
{
    std::vector<quoted_word> expected_words, words((n + 63) / 64 + 1, quoted_word{1, 1, 1});
    const quoted_counts expected = reference(data, n, pattern.quote, pattern.sep, expected_words);
    const quoted_counts got = kernels.count_quoted(data, n, pattern.quote, pattern.sep, words.data());
    const quoted_counts counted = kernels.count_quoted(data, n, pattern.quote, pattern.sep, nullptr);
    char text[160];
    for (const quoted_counts &c : {got, counted})
        if (c.line_ends != expected.line_ends || c.outside_ends != expected.outside_ends ||
            c.open_at_end != expected.open_at_end) {
            std::snprintf(text, sizeof text, "%s, n %zu, shift %zu: ends %llu/%llu, open %d; expected %llu/%llu, %d",
                          pattern.name, n, shift, static_cast<unsigned long long>(c.line_ends),
                          static_cast<unsigned long long>(c.outside_ends), c.open_at_end,
                          static_cast<unsigned long long>(expected.line_ends),
                          static_cast<unsigned long long>(expected.outside_ends), expected.open_at_end);
            return text;
        }
    for (size_t i = 0; i < expected_words.size(); i++)
        if (std::memcmp(&words[i], &expected_words[i], sizeof(quoted_word)) != 0) {
            std::snprintf(text, sizeof text, "%s, n %zu, shift %zu: word %zu differs", pattern.name, n, shift, i);
            return text;
        }
    // One word past the last is the caller's: the kernel must not write it.
    const quoted_word &past = words[expected_words.size()];
    if (past.ends != 1 || past.separators != 1 || past.inside != 1)
        return std::string(pattern.name) + ": wrote past the last word, n " + std::to_string(n);
    return "";
}

// Every length up to DENSE_LENGTH, then every LONG_STEP-th up to MAX_LENGTH.
constexpr size_t DENSE_LENGTH = 200, LONG_STEP = 61, MAX_LENGTH = 1024 + 64;
constexpr size_t MAX_SHIFT = 63;
constexpr size_t USABLE_PAGES = 1;

enum anchor { END_AT_TRAILING_GUARD, START_AT_LEADING_GUARD };

struct placement {
    const char *name;
    anchor at;
};

void PrintTo(const placement &where, std::ostream *os)
{
    *os << where.name;
}

const placement placements[] = {
    {"EndsAtTrailingGuard", END_AT_TRAILING_GUARD},
    {"StartsAtLeadingGuard", START_AT_LEADING_GUARD},
};

std::string first_mismatch(const kernel_set &kernels, const guarded_buffer &buf, const placement &where)
{
    const size_t space = static_cast<size_t>(buf.end - buf.begin);
    for (const text_pattern &pattern : patterns) {
        fill(buf.begin, space, pattern);
        for (size_t shift = 0; shift <= MAX_SHIFT; shift++)
            for (size_t n = 0; n <= MAX_LENGTH; n = n < DENSE_LENGTH ? n + 1 : n + LONG_STEP) {
                const uint8_t *data = where.at == END_AT_TRAILING_GUARD ? buf.end - shift - n : buf.begin + shift;
                const std::string finding = compare(kernels, data, n, pattern, shift);
                if (!finding.empty())
                    return finding;
            }
    }
    return "";
}

class QuotedKernel : public testing::TestWithParam<std::tuple<backend_kernel, placement>> {
protected:
    void SetUp() override
    {
        if (!vtl_backend_available(std::get<0>(GetParam()).name))
            GTEST_SKIP() << "this processor does not run " << std::get<0>(GetParam()).name;
        buf = guarded_buffer_make(USABLE_PAGES);
    }
    void TearDown() override
    {
        if (buf.begin)
            guarded_buffer_free(&buf);
    }
    guarded_buffer buf = {};
};

TEST_P(QuotedKernel, MatchesReference)
{
    EXPECT_IN_CHILD_FINDS_NOTHING(first_mismatch(*std::get<0>(GetParam()).kernels, buf, std::get<1>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(AllBackends, QuotedKernel,
                         testing::Combine(testing::ValuesIn(all_kernels), testing::ValuesIn(placements)),
                         [](const testing::TestParamInfo<QuotedKernel::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

} // namespace
