// Every kernel of every backend the processor runs against a plain
// reference, at every length up to a few unrolled loops and every start
// offset up to 63, in each placement against the guard pages. What touches guarded memory runs in a
// forked child, so a kernel that faults fails its own test and the rest go on.
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "child_check.h"
#include "guarded_buffer.h"
#include "test_backends.h"

namespace {

// One job of a kernel set, with the reference's answer for byte i of the
// whole buffer. A job with lookahead asks for the byte after i, which a
// range that ends at i does not have: its kernel counts a CR there.
struct counting_job {
    const char *name;
    size_t (*count)(const kernel_set &kernels, const uint8_t *data, size_t n);
    bool (*matches)(const uint8_t *buffer, size_t space, size_t i);
    bool lookahead;
};

void PrintTo(const counting_job &job, std::ostream *os)
{
    *os << job.name;
}

template <uint8_t BYTE>
size_t count_byte_value(const kernel_set &kernels, const uint8_t *data, size_t n)
{
    return kernels.count_byte(data, n, BYTE);
}

template <uint8_t BYTE>
bool is_byte(const uint8_t *buffer, size_t, size_t i)
{
    return buffer[i] == BYTE;
}

bool is_line_end(const uint8_t *buffer, size_t space, size_t i)
{
    return buffer[i] == '\n' || (buffer[i] == '\r' && (i + 1 == space || buffer[i + 1] != '\n'));
}

// Zero, which the SSE4.1 skip of all-zero blocks counts whole, a text byte,
// a high-bit one and 0xFF.
const counting_job jobs[] = {
    {"NonZero", [](const kernel_set &k, const uint8_t *d, size_t n) { return k.count_nonzero(d, n); },
     [](const uint8_t *b, size_t, size_t i) { return b[i] != 0; }, false},
    {"Byte00", count_byte_value<0x00>, is_byte<0x00>, false},
    {"Byte0A", count_byte_value<0x0A>, is_byte<0x0A>, false},
    {"Byte80", count_byte_value<0x80>, is_byte<0x80>, false},
    {"ByteFF", count_byte_value<0xFF>, is_byte<0xFF>, false},
    {"LineEnds", [](const kernel_set &k, const uint8_t *d, size_t n) { return k.count_line_ends(d, n); },
     is_line_end, true},
};

// The reference: matches before each position of the buffer, so that any
// range is counted by one subtraction.
std::vector<size_t> matches_before(const counting_job &job, const uint8_t *begin, size_t space)
{
    std::vector<size_t> before(space + 1, 0);
    for (size_t i = 0; i < space; i++)
        before[i + 1] = before[i] + job.matches(begin, space, i);
    return before;
}

// SPARSE_NONZERO puts one 0x01 in every 157 bytes, so some runs of eight
// blocks are all zero and their neighbours are not: kernels that skip zero
// runs must still carry both kinds through one count. LINE_TEXT is mostly
// LF, CR and CRLF, with CRLF pairs across every block edge.
enum pattern { RANDOM_HALF_ZERO, ALL_ZERO, ALL_FF, ALTERNATING_80_00, SPARSE_NONZERO, LINE_TEXT };
constexpr pattern all_patterns[] = {RANDOM_HALF_ZERO, ALL_ZERO, ALL_FF, ALTERNATING_80_00, SPARSE_NONZERO, LINE_TEXT};

void fill(uint8_t *data, size_t n, pattern p)
{
    std::mt19937 rng(20261216);
    for (size_t i = 0; i < n; i++) {
        switch (p) {
        case RANDOM_HALF_ZERO: data[i] = rng() % 2 ? 0 : static_cast<uint8_t>(1 + rng() % 255); break;
        case ALL_ZERO: data[i] = 0; break;
        case ALL_FF: data[i] = 0xFF; break;
        case ALTERNATING_80_00: data[i] = i % 2 ? 0x00 : 0x80; break;
        case SPARSE_NONZERO: data[i] = i % 157 == 0; break;
        case LINE_TEXT: data[i] = "\r\n\nab"[rng() % 5]; break;
        }
    }
}

// Every length up to DENSE_LENGTH, then every LONG_STEP-th up to MAX_LENGTH:
// the step is odd, so the long lengths end at every position of a block.
constexpr size_t DENSE_LENGTH = 320, LONG_STEP = 31, MAX_LENGTH = 3 * 1024 + 64;
constexpr size_t MAX_SHIFT = 63;
constexpr size_t USABLE_PAGES = (MAX_LENGTH + MAX_SHIFT) / 4096 + 1;

size_t next_length(size_t n)
{
    return n < DENSE_LENGTH ? n + 1 : n + LONG_STEP;
}

// Where the counted bytes lie, shift bytes (0 to MAX_SHIFT) away from the guard.
enum anchor { END_AT_TRAILING_GUARD, START_AT_LEADING_GUARD, SPAN_BOTH_GUARDS };

struct placement {
    const char *name;
    anchor at;
};

void PrintTo(const placement &where, std::ostream *os)
{
    *os << where.name;
}

const placement placements[] = {
    {"EndsAtTrailingGuard", END_AT_TRAILING_GUARD},  // every length, shift before the guard
    {"StartsAtLeadingGuard", START_AT_LEADING_GUARD}, // every length, shift after the guard
    {"SpansBothGuards", SPAN_BOTH_GUARDS},            // all the space, less shift at the start
};

std::string compare(const kernel_set &kernels, const counting_job &job, const guarded_buffer &buf,
                    const std::vector<size_t> &before, const uint8_t *data, size_t n, pattern p, size_t shift)
{
    const size_t start = static_cast<size_t>(data - buf.begin), space = static_cast<size_t>(buf.end - buf.begin);
    // A CR that ends the range is an end there, though not in the buffer.
    const bool cut_crlf = job.lookahead && n > 0 && data[n - 1] == '\r' && start + n < space && data[n] == '\n';
    const size_t got = job.count(kernels, data, n), expected = before[start + n] - before[start] + cut_crlf;
    if (got == expected)
        return "";
    char text[128];
    std::snprintf(text, sizeof text, "pattern %d, n %zu, shift %zu: counted %zu, expected %zu", p,
                  n, shift, got, expected);
    return text;
}

// The first disagreement with the reference in one placement, or "".
std::string first_mismatch(const kernel_set &kernels, const counting_job &job, const guarded_buffer &buf,
                           const placement &where)
{
    const size_t space = static_cast<size_t>(buf.end - buf.begin);
    for (pattern p : all_patterns) {
        fill(buf.begin, space, p);
        const std::vector<size_t> before = matches_before(job, buf.begin, space);
        for (size_t shift = 0; shift <= MAX_SHIFT; shift++) {
            const bool whole_space = where.at == SPAN_BOTH_GUARDS;
            const size_t first_n = whole_space ? space - shift : 0;
            const size_t last_n = whole_space ? space - shift : MAX_LENGTH;
            for (size_t n = first_n; n <= last_n; n = next_length(n)) {
                const uint8_t *data = where.at == END_AT_TRAILING_GUARD ? buf.end - shift - n : buf.begin + shift;
                const std::string finding = compare(kernels, job, buf, before, data, n, p, shift);
                if (!finding.empty())
                    return finding;
            }
        }
    }
    return "";
}

// Fixed answers that need no reference, flush against the trailing guard.
std::string first_wrong_pattern_count(count_kernel kernel, const guarded_buffer &buf)
{
    const size_t n = 1000;
    const struct {
        pattern p;
        size_t length, expected;
    } cases[] = {{ALL_ZERO, n, 0}, {ALL_FF, n, n}, {ALTERNATING_80_00, n - 1, n / 2}}; // 0x80 first: half rounded up
    char text[96];
    for (const auto &c : cases) {
        uint8_t *data = buf.end - c.length;
        fill(data, c.length, c.p);
        const size_t got = kernel(data, c.length);
        if (got != c.expected) {
            std::snprintf(text, sizeof text, "pattern %d, n %zu: counted %zu, expected %zu", c.p,
                          c.length, got, c.expected);
            return text;
        }
    }
    return "";
}

// Each test's kernel, its skip when the processor lacks it, and a fresh
// guarded buffer.
class GuardedKernel : public testing::Test {
protected:
    virtual backend_kernel tested_kernel(void) const = 0;
    void SetUp() override
    {
        if (!vtl_backend_available(tested_kernel().name))
            GTEST_SKIP() << "this processor does not run " << tested_kernel().name;
        buf = guarded_buffer_make(USABLE_PAGES);
    }
    void TearDown() override
    {
        if (buf.begin)
            guarded_buffer_free(&buf);
    }
    guarded_buffer buf = {};
};

class KernelPlacement
    : public GuardedKernel,
      public testing::WithParamInterface<std::tuple<backend_kernel, counting_job, placement>> {
protected:
    backend_kernel tested_kernel(void) const override { return std::get<0>(GetParam()); }
};

TEST_P(KernelPlacement, MatchesReference)
{
    EXPECT_IN_CHILD_FINDS_NOTHING(
        first_mismatch(*tested_kernel().kernels, std::get<1>(GetParam()), buf, std::get<2>(GetParam())));
}

INSTANTIATE_TEST_SUITE_P(AllBackends, KernelPlacement,
                         testing::Combine(testing::ValuesIn(all_kernels), testing::ValuesIn(jobs),
                                          testing::ValuesIn(placements)),
                         [](const testing::TestParamInfo<KernelPlacement::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
                                    "_" + std::get<2>(info.param).name;
                         });

class Kernel : public GuardedKernel, public testing::WithParamInterface<backend_kernel> {
protected:
    backend_kernel tested_kernel(void) const override { return GetParam(); }
};

TEST_P(Kernel, CountsPatternsExactly)
{
    EXPECT_IN_CHILD_FINDS_NOTHING(first_wrong_pattern_count(GetParam().kernels->count_nonzero, buf));
}

TEST_P(Kernel, ReadsNothingForZeroLength)
{
    const kernel_set &kernels = *GetParam().kernels;
    std::string finding;
    for (const counting_job &job : jobs)
        if (job.count(kernels, nullptr, 0) != 0)
            finding += std::string(job.name) + " counted bytes of an empty buffer. ";
    EXPECT_IN_CHILD_FINDS_NOTHING(finding);
}

INSTANTIATE_TEST_SUITE_P(AllBackends, Kernel, testing::ValuesIn(all_kernels),
                         [](const testing::TestParamInfo<backend_kernel> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
