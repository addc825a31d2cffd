// The block map and the threaded counts against a plain reference. The block
// map runs flush against each guard page, under every backend, so a block
// read one byte too far faults; the threaded counts run on buffers large
// enough to be split, and once with threads that cannot start.
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/counting.h"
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

void fill_half_zero(uint8_t *data, size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    for (size_t i = 0; i < n; i++)
        data[i] = rng() % 2 ? 0 : static_cast<uint8_t>(1 + rng() % 255);
}

// The first block whose count differs from the reference, or "".
std::string first_wrong_block(const uint8_t *data, size_t n, size_t size)
{
    const size_t blocks = block_count(n, size);
    const size_t SENTINEL = 0x5EB7;
    std::vector<size_t> counts(blocks + 1, SENTINEL);
    if (vtl_count_nonzero_blocks(data, n, size, counts.data()) != blocks)
        return "wrong number of blocks";
    if (counts[blocks] != SENTINEL)
        return "wrote past the last block";
    for (size_t i = 0; i < blocks; i++) {
        const size_t begin = i * size, length = n - begin < size ? n - begin : size;
        if (counts[i] != reference_count(data + begin, length))
            return "block " + std::to_string(i);
    }
    return "";
}

// Lengths and block sizes around the widest block (64 bytes) and a step of
// the unrolled loops (512 bytes and more), with blocks that end exactly at
// the end of the buffer and blocks that do not.
const size_t lengths[] = {0, 1, 63, 64, 65, 511, 512, 1024, 1031, 4096, 3 * 4096 + 17};
const size_t sizes[] = {1, 15, 16, 17, 63, 64, 65, 512, 1000, 4096, 65536};

class BlockMap : public testing::TestWithParam<backend_kernel> {
protected:
    void SetUp() override
    {
        if (!vtl_backend_available(GetParam().name))
            GTEST_SKIP() << "this processor does not run " << GetParam().name;
        vtl_set_backend(GetParam().name);
        buf = guarded_buffer_make(4);
        fill_half_zero(buf.begin, static_cast<size_t>(buf.end - buf.begin), 7);
    }
    void TearDown() override
    {
        if (buf.begin)
            guarded_buffer_free(&buf);
        vtl_set_backend("auto");
    }
    guarded_buffer buf = {};
};

TEST_P(BlockMap, EveryBlockMatchesTheReferenceAgainstBothGuards)
{
    for (size_t n : lengths)
        for (size_t size : sizes) {
            EXPECT_EQ(first_wrong_block(buf.begin, n, size), "") << "at the leading guard, n " << n << ", size " << size;
            EXPECT_EQ(first_wrong_block(buf.end - n, n, size), "") << "at the trailing guard, n " << n << ", size " << size;
        }
}

TEST_P(BlockMap, SizeZeroStoresNothing)
{
    size_t untouched = 42;
    EXPECT_EQ(vtl_count_nonzero_blocks(buf.begin, 100, 0, &untouched), 0u);
    EXPECT_EQ(untouched, 42u);
}

INSTANTIATE_TEST_SUITE_P(AllBackends, BlockMap, testing::ValuesIn(all_kernels),
                         [](const testing::TestParamInfo<backend_kernel> &info) {
                             return std::string(info.param.name);
                         });

// A thread that never starts, as when the system refuses one: every part
// then runs on the caller, in order.
struct refused_thread {
    refused_thread() = default;
    template <typename... Args>
    explicit refused_thread(Args &&...)
    {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    void join() {}
};

class Threaded : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        bytes = new std::vector<uint8_t>(5 * MIN_PART_BYTES + 4099);
        fill_half_zero(bytes->data(), bytes->size(), 11);
    }
    static void TearDownTestSuite() { delete bytes; }
    static std::vector<uint8_t> *bytes;
};
std::vector<uint8_t> *Threaded::bytes = nullptr;

TEST_F(Threaded, CountIsTheSameOnAnyNumberOfThreads)
{
    const size_t expected = reference_count(bytes->data(), bytes->size());
    for (unsigned threads : {1u, 2u, 3u, 4u, 7u, MAX_THREADS + 10})
        EXPECT_EQ(vtl_count_nonzero_threads(bytes->data(), bytes->size(), threads), expected)
            << threads << " threads";
    EXPECT_EQ(vtl_count_nonzero_threads(bytes->data(), bytes->size(), 0), expected) << "the setting";
}

TEST_F(Threaded, BlocksAreTheSameOnAnyNumberOfThreads)
{
    const size_t n = bytes->size();
    for (size_t size : {size_t{1000}, size_t{4096}, MIN_PART_BYTES + 1, 3 * MIN_PART_BYTES}) {
        std::vector<size_t> expected(block_count(n, size)), got(block_count(n, size) + 1, 99);
        vtl_count_nonzero_blocks(bytes->data(), n, size, expected.data());
        count_blocks_threaded(installed_nonzero_count(), bytes->data(), n, size, 4, got.data());
        EXPECT_EQ(got[expected.size()], 99u) << "wrote past the last block, size " << size;
        got.pop_back();
        EXPECT_EQ(got, expected) << "size " << size;
    }
}

TEST_F(Threaded, PartsCoverTheBufferOnceInWholeUnits)
{
    for (size_t unit : {size_t{1}, size_t{64}, size_t{1000}}) {
        size_t next = 0;
        bool in_order = true;
        run_in_parts<refused_thread>(bytes->size(), unit, 4, [&](unsigned part, size_t begin, size_t end) {
            in_order = in_order && begin == next && (begin % unit == 0) && part < 4;
            next = end;
        });
        EXPECT_TRUE(in_order) << "unit " << unit;
        EXPECT_EQ(next, bytes->size()) << "unit " << unit;
    }
}

TEST_F(Threaded, SmallCountsStayInOnePart)
{
    EXPECT_EQ(part_count(2 * MIN_PART_BYTES - 1, 8), 1u);
    EXPECT_EQ(part_count(2 * MIN_PART_BYTES, 8), 2u);
    EXPECT_EQ(part_count(100 * MIN_PART_BYTES, 8), 8u);
    EXPECT_EQ(part_count(0, 8), 1u);
}

} // namespace
