// The byte histogram and the fixed-string count of every backend the
// processor runs against the harness's own loops, at every length up to a
// few blocks and every start offset up to 63, flush against either guard
// page (in a forked child, so a kernel that faults fails its own test); and
// the threaded counts against one thread, with matches astride the parts.
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_check.h"
#include "dispatch/byte_histogram_count.h"
#include "dispatch/match_count.h"
#include "guarded_buffer.h"
#include "test_backends.h"

namespace {

// Every length up to DENSE_LENGTH, then every LONG_STEP-th: odd, so that
// the long ones end at every position of a block.
constexpr size_t DENSE_LENGTH = 320, LONG_STEP = 13, MAX_LENGTH = 700, MAX_SHIFT = 63;
constexpr size_t USABLE_PAGES = (MAX_LENGTH + MAX_SHIFT) / 4096 + 1;

// The reference count: left to right, an occurrence counted moves on past
// its end. *last_end as the kernels give it.
size_t reference_matches(const uint8_t *data, size_t n, const std::string &pattern, size_t *last_end)
{
    const size_t m = pattern.size();
    size_t count = 0;
    *last_end = 0;
    for (size_t i = 0; i + m <= n;) {
        if (std::memcmp(data + i, pattern.data(), m) == 0) {
            count++;
            i += m;
            *last_end = i;
        } else {
            i++;
        }
    }
    return count;
}

// Self-overlapping, with a newline, longer than a 64-byte block, and absent.
const std::string patterns[] = {"aa", "ab", "aaa", "abab", "a\nb", "ERROR", "zq",
                                std::string(70, 'a') + "b", std::string(200, 'b')};

// Text built of the patterns' pieces, so that occurrences overlap, abut and
// nearly match; and bytes of every value, for the histogram.
void fill_text(uint8_t *data, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    const char *const pieces[] = {"a", "aa", "b", "ab", "\n", "ERR", "ERROR", "aaaaaaaa"};
    for (size_t i = 0; i < n;) {
        const char *piece = pieces[rng() % 8];
        for (size_t j = 0; piece[j] != '\0' && i < n; j++)
            data[i++] = static_cast<uint8_t>(piece[j]);
    }
}

void fill_random(uint8_t *data, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; i++)
        data[i] = static_cast<uint8_t>(rng());
}

// Where the counted bytes of length n lie: ending at the trailing guard, or
// starting at the leading one, shift bytes away from it.
const uint8_t *placed(const guarded_buffer &buf, bool at_end, size_t n, size_t shift)
{
    return at_end ? buf.end - shift - n : buf.begin + shift;
}

std::string first_wrong_histogram(const kernel_set &kernels, const guarded_buffer &buf)
{
    fill_random(buf.begin, static_cast<size_t>(buf.end - buf.begin), 29);
    for (bool at_end : {true, false})
        for (size_t shift = 0; shift <= MAX_SHIFT; shift++)
            for (size_t n = 0; n <= MAX_LENGTH; n += n < DENSE_LENGTH ? 1 : LONG_STEP) {
                const uint8_t *data = placed(buf, at_end, n, shift);
                uint64_t expected[256] = {}, got[256];
                for (size_t i = 0; i < n; i++)
                    expected[data[i]]++;
                for (size_t v = 0; v < 256; v++)
                    got[v] = v; // the kernel adds to what is there
                kernels.count_bytes(data, n, got);
                for (size_t v = 0; v < 256; v++)
                    if (got[v] != expected[v] + v) {
                        char text[128];
                        std::snprintf(text, sizeof text, "n %zu, shift %zu, at end %d: value %zu counted %llu, expected %llu",
                                      n, shift, at_end, v, static_cast<unsigned long long>(got[v] - v),
                                      static_cast<unsigned long long>(expected[v]));
                        return text;
                    }
            }
    return "";
}

std::string first_wrong_match_count(const kernel_set &kernels, const guarded_buffer &buf)
{
    fill_text(buf.begin, static_cast<size_t>(buf.end - buf.begin), 31);
    for (const std::string &pattern : patterns)
        for (bool at_end : {true, false})
            for (size_t shift = 0; shift <= MAX_SHIFT; shift++)
                for (size_t n = 0; n <= MAX_LENGTH; n += n < DENSE_LENGTH ? 1 : LONG_STEP) {
                    const uint8_t *data = placed(buf, at_end, n, shift);
                    size_t expected_end, got_end = 12345;
                    const size_t expected = reference_matches(data, n, pattern, &expected_end);
                    const size_t got = kernels.count_matches(data, n, reinterpret_cast<const uint8_t *>(pattern.data()),
                                                             pattern.size(), &got_end);
                    if (got != expected || got_end != expected_end) {
                        char text[160];
                        std::snprintf(text, sizeof text,
                                      "pattern of %zu bytes, n %zu, shift %zu, at end %d: counted %zu ending %zu, "
                                      "expected %zu ending %zu",
                                      pattern.size(), n, shift, at_end, got, got_end, expected, expected_end);
                        return text;
                    }
                }
    return "";
}

class HistogramMatchKernel : public testing::TestWithParam<backend_kernel> {
protected:
    void SetUp() override
    {
        if (!vtl_backend_available(GetParam().name))
            GTEST_SKIP() << "this processor does not run " << GetParam().name;
        buf = guarded_buffer_make(USABLE_PAGES);
    }
    void TearDown() override
    {
        if (buf.begin)
            guarded_buffer_free(&buf);
    }
    guarded_buffer buf = {};
};

TEST_P(HistogramMatchKernel, HistogramMatchesTheByteLoop)
{
    EXPECT_IN_CHILD_FINDS_NOTHING(first_wrong_histogram(*GetParam().kernels, buf));
}

TEST_P(HistogramMatchKernel, MatchCountMatchesTheByteLoop)
{
    EXPECT_IN_CHILD_FINDS_NOTHING(first_wrong_match_count(*GetParam().kernels, buf));
}

INSTANTIATE_TEST_SUITE_P(AllBackends, HistogramMatchKernel, testing::ValuesIn(all_kernels),
                         [](const testing::TestParamInfo<backend_kernel> &info) {
                             return std::string(info.param.name);
                         });

// A buffer of several parts: text of 'a' with a 'b' here and there, so
// that the parity of the matches of "aa" changes within parts and at their
// edges, and a pattern astride an edge is cut by it.
std::vector<uint8_t> parted_text(size_t n, const std::vector<size_t> &b_at)
{
    std::vector<uint8_t> text(n, 'a');
    for (size_t at : b_at)
        text[at] = 'b';
    return text;
}

// One thread's count, whose kernel the tests above hold to the byte loop.
size_t one_thread_matches(const std::vector<uint8_t> &text, const std::string &pattern)
{
    const pattern_bytes bytes = {reinterpret_cast<const uint8_t *>(pattern.data()), pattern.size()};
    return count_matches_threaded(*forced_kernel().kernels, text.data(), text.size(), bytes, 1);
}

TEST(ThreadedMatches, CountIsOneThreadsAcrossPartEdges)
{
    const size_t n = 3 * MIN_PART_BYTES + 4097;
    // The edges of three parts: a 'b' one byte before or after them, far
    // from them, and none at all; {edge - 2, edge + 5} puts "aa" astride
    // the first edge, and the two counts of the part meet after the 'b'.
    const size_t edge = part_edge(n, PART_UNIT, 3, 1), edge2 = part_edge(n, PART_UNIT, 3, 2);
    const std::vector<std::vector<size_t>> layouts = {
        {}, {edge - 1}, {edge + 1}, {edge - 3, edge2 + 2}, {1000, edge + 100, edge2 - 100}, {edge - 2, edge2 - 1}, {edge - 2, edge + 5}};
    const kernel_set &kernels = *forced_kernel().kernels;
    for (const std::vector<size_t> &layout : layouts) {
        const std::vector<uint8_t> text = parted_text(n, layout);
        for (const std::string pattern : {"aa", "aaa", "ba", "aaaab", "a"}) {
            const pattern_bytes bytes = {reinterpret_cast<const uint8_t *>(pattern.data()), pattern.size()};
            EXPECT_EQ(count_matches_threaded(kernels, text.data(), n, bytes, 3), one_thread_matches(text, pattern))
                << "pattern " << pattern << ", " << layout.size() << " b";
        }
    }
}

TEST(ThreadedMatches, PeriodicTextAgreesWithOneThread)
{
    // "abab" over "ababab...": each part's count started on the wrong foot
    // unless the edges fall on multiples of 4, and never meets the fresh one.
    const size_t n = 3 * MIN_PART_BYTES + 130;
    std::vector<uint8_t> text(n);
    for (size_t i = 0; i < n; i++)
        text[i] = "ab"[(i + 1) % 2];
    const kernel_set &kernels = *forced_kernel().kernels;
    for (const std::string pattern : {"abab", "bab", "ababab"}) {
        const pattern_bytes bytes = {reinterpret_cast<const uint8_t *>(pattern.data()), pattern.size()};
        for (unsigned threads : {2u, 3u})
            EXPECT_EQ(count_matches_threaded(kernels, text.data(), n, bytes, threads), one_thread_matches(text, pattern))
                << "pattern " << pattern << ", " << threads << " threads";
    }
}

TEST(ThreadedHistogram, PartsAddUpToOneThread)
{
    std::vector<uint8_t> bytes(3 * MIN_PART_BYTES + 77);
    fill_random(bytes.data(), bytes.size(), 5);
    uint64_t expected[256] = {};
    for (uint8_t byte : bytes)
        expected[byte]++;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
        uint64_t got[256] = {};
        count_bytes_threaded(forced_kernel().kernels->count_bytes, bytes.data(), bytes.size(), threads, got);
        EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << threads << " threads";
    }
    uint64_t filled[256];
    std::memset(filled, 0xAB, sizeof filled);
    vtl_count_bytes(bytes.data(), bytes.size(), filled);
    EXPECT_EQ(std::memcmp(filled, expected, sizeof filled), 0) << "vtl_count_bytes fills its counts";
}

} // namespace
