// Every kernel the processor runs against a plain reference: all lengths
// 0..320 at all start offsets 0..63, flush against a guard page at the end
// and, separately, at the start.
#include <cstring>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "guarded_buffer.h"
#include "test_backends.h"

namespace {

size_t reference_count(const uint8_t *data, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; i++)
        count += data[i] != 0;
    return count;
}

enum pattern { RANDOM_HALF_ZERO, ALL_ZERO, ALL_FF, ALTERNATING_80_00 };

void fill(uint8_t *data, size_t n, pattern p)
{
    std::mt19937 rng(20261216);
    for (size_t i = 0; i < n; i++) {
        switch (p) {
        case RANDOM_HALF_ZERO: data[i] = rng() % 2 ? 0 : static_cast<uint8_t>(1 + rng() % 255); break;
        case ALL_ZERO: data[i] = 0; break;
        case ALL_FF: data[i] = 0xFF; break;
        case ALTERNATING_80_00: data[i] = i % 2 ? 0x00 : 0x80; break;
        }
    }
}

constexpr size_t MAX_LENGTH = 320, MAX_OFFSET = 63;

class Kernel : public testing::TestWithParam<backend_kernel> {
protected:
    void SetUp() override
    {
        if (!vtl_backend_available(GetParam().name))
            GTEST_SKIP() << "this processor does not run " << GetParam().name;
        buf = guarded_buffer_make(1);
    }
    void TearDown() override
    {
        if (buf.begin)
            guarded_buffer_free(&buf);
    }
    guarded_buffer buf = {};
};

TEST_P(Kernel, MatchesReferenceAgainstTrailingGuard)
{
    for (pattern p : {RANDOM_HALF_ZERO, ALL_ZERO, ALL_FF, ALTERNATING_80_00}) {
        fill(buf.begin, buf.end - buf.begin, p);
        for (size_t n = 0; n <= MAX_LENGTH; n++)
            for (size_t gap = 0; gap <= MAX_OFFSET; gap++) {
                const uint8_t *data = buf.end - gap - n; // gap 0: flush against the guard
                ASSERT_EQ(GetParam().kernel(data, n), reference_count(data, n))
                    << "pattern " << p << ", n " << n << ", gap before guard " << gap;
            }
    }
}

TEST_P(Kernel, MatchesReferenceAfterLeadingGuard)
{
    for (pattern p : {RANDOM_HALF_ZERO, ALL_ZERO, ALL_FF, ALTERNATING_80_00}) {
        fill(buf.begin, buf.end - buf.begin, p);
        for (size_t n = 0; n <= MAX_LENGTH; n++)
            for (size_t offset = 0; offset <= MAX_OFFSET; offset++) {
                const uint8_t *data = buf.begin + offset; // offset 0: flush after the guard
                ASSERT_EQ(GetParam().kernel(data, n), reference_count(data, n))
                    << "pattern " << p << ", n " << n << ", offset " << offset;
            }
    }
}

TEST_P(Kernel, CountsPatternsExactly)
{
    const size_t n = 1000;
    uint8_t *data = buf.end - n;
    fill(data, n, ALL_ZERO);
    EXPECT_EQ(GetParam().kernel(data, n), 0u);
    fill(data, n, ALL_FF);
    EXPECT_EQ(GetParam().kernel(data, n), n);
    fill(data, n - 1, ALTERNATING_80_00); // 0x80 first: half rounded up
    EXPECT_EQ(GetParam().kernel(data, n - 1), n / 2);
}

TEST_P(Kernel, ReadsNothingForZeroLength)
{
    EXPECT_EQ(GetParam().kernel(nullptr, 0), 0u);
}

INSTANTIATE_TEST_SUITE_P(AllBackends, Kernel, testing::ValuesIn(all_kernels),
                         [](const testing::TestParamInfo<backend_kernel> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
