// Counts past 2^32 through the R routine under every vector kernel, at little
// memory cost: the R raw vector's data pages all map one small chunk, so a
// 4 GiB vector holds 16 MiB of memory. A mostly zero vector overflows any
// narrowed zero counter; a mostly 0xFF one, any narrowed count.
#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#define R_NO_REMAP
#include <R_ext/Rallocators.h>
#include <Rinternals.h>

#include "r/routines.h"
#include "test_backends.h"

namespace {

constexpr size_t CHUNK = size_t(16) << 20;
// Longer than 2^32 by a whole chunk, so that the zeros of the mostly zero
// vector (all bytes but the planted ones) pass 2^32 too.
constexpr size_t LONG_LENGTH = (size_t(1) << 32) + CHUNK + 100;
constexpr size_t HEADER_ROOM = size_t(1) << 20; // more than R puts before the data

struct long_case {
    const char *name;
    uint8_t fill, planted; // every byte is fill except the planted ones
};

void PrintTo(const long_case &c, std::ostream *os)
{
    *os << c.name;
}

const long_case long_cases[] = {{"MostlyZero", 0x00, 0x5A}, {"Mostly0xFF", 0xFF, 0x00}};

// Where the planted bytes sit in the chunk, so in every repetition of it.
constexpr size_t planted_offsets[] = {0, 1, 4095, CHUNK / 2, CHUNK - 1};

// The block R's allocator hands out, reserved beforehand so that a refused
// mapping skips the test instead of raising an R error.
struct reserved_block {
    uint8_t *base;
    size_t size;
};

void *hand_out_block(R_allocator_t *allocator, size_t size)
{
    const reserved_block *block = static_cast<reserved_block *>(allocator->data);
    return size <= block->size ? block->base : nullptr;
}

void unmap_block(R_allocator_t *allocator, void *)
{
    const reserved_block *block = static_cast<reserved_block *>(allocator->data);
    munmap(block->base, block->size);
}

uint8_t *page_after(uint8_t *p)
{
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return reinterpret_cast<uint8_t *>((reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1));
}

// Maps the chunk over [from, to) again and again, read-only; false if refused.
bool map_repeatedly(int chunk_fd, uint8_t *from, uint8_t *to)
{
    for (uint8_t *p = from; p < to; p += CHUNK) {
        const size_t length = static_cast<size_t>(to - p) < CHUNK ? static_cast<size_t>(to - p) : CHUNK;
        if (mmap(p, length, PROT_READ, MAP_SHARED | MAP_FIXED, chunk_fd, 0) == MAP_FAILED)
            return false;
    }
    return true;
}

// One vector for all cases: the first pass over its million pages is what
// costs (a few microseconds a page in a virtual machine), so each case only
// rewrites the chunk behind them.
struct long_vector {
    reserved_block block;
    R_allocator_t allocator;
    int chunk_fd;
    uint8_t *chunk;       // a writable view of the chunk
    uint8_t *chunk_start; // first data byte that maps the chunk
    SEXP vector;
    std::string refused;  // why there is no vector
};

long_vector long_vec = {{}, {}, -1, nullptr, nullptr, nullptr, ""};

std::string make_long_vector(long_vector *v)
{
    v->block.size = LONG_LENGTH + HEADER_ROOM;
    void *base = mmap(nullptr, v->block.size, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return std::string("cannot reserve 4 GiB: ") + std::strerror(errno);
    v->block.base = static_cast<uint8_t *>(base);
    v->chunk_fd = memfd_create("long-vector-chunk", MFD_CLOEXEC);
    if (v->chunk_fd < 0 || ftruncate(v->chunk_fd, CHUNK) != 0)
        return std::string("cannot make the chunk: ") + std::strerror(errno);
    void *chunk = mmap(nullptr, CHUNK, PROT_READ | PROT_WRITE, MAP_SHARED, v->chunk_fd, 0);
    if (chunk == MAP_FAILED)
        return std::string("cannot map the chunk: ") + std::strerror(errno);
    v->chunk = static_cast<uint8_t *>(chunk);
    v->allocator = {hand_out_block, unmap_block, nullptr, &v->block};
    v->vector = Rf_protect(Rf_allocVector3(RAWSXP, static_cast<R_xlen_t>(LONG_LENGTH), &v->allocator));
    // R's header keeps the page it lies on; the data from the next page on
    // is the chunk over and over.
    v->chunk_start = page_after(RAW(v->vector));
    if (!map_repeatedly(v->chunk_fd, v->chunk_start, page_after(v->block.base + v->block.size)))
        return std::string("cannot map the chunk repeatedly: ") + std::strerror(errno);
    return "";
}

void free_long_vector(long_vector *v)
{
    if (v->vector != nullptr) {
        Rf_unprotect(1);
        R_gc(); // unmaps the block now, not at some later test
        v->vector = nullptr;
    } else if (v->block.base != nullptr) {
        munmap(v->block.base, v->block.size);
    }
    if (v->chunk != nullptr)
        munmap(v->chunk, CHUNK);
    if (v->chunk_fd >= 0)
        close(v->chunk_fd);
}

class LongCount : public testing::TestWithParam<long_case> {
protected:
    static void SetUpTestSuite() { long_vec.refused = make_long_vector(&long_vec); }
    static void TearDownTestSuite() { free_long_vector(&long_vec); }

    void SetUp() override
    {
        if (!long_vec.refused.empty())
            GTEST_SKIP() << long_vec.refused;
        const long_case &c = GetParam();
        uint8_t *data = RAW(long_vec.vector);
        std::memset(data, c.fill, static_cast<size_t>(long_vec.chunk_start - data));
        std::memset(long_vec.chunk, c.fill, CHUNK);
        for (size_t offset : planted_offsets)
            long_vec.chunk[offset] = c.planted;
    }

    void TearDown() override { vtl_set_backend("auto"); }

    // The exact answer for data bytes [begin, end): the planted bytes
    // repeat once per chunk from chunk_start on.
    static size_t expected_count(const long_case &c, size_t begin = 0, size_t end = LONG_LENGTH)
    {
        const size_t lead = static_cast<size_t>(long_vec.chunk_start - RAW(long_vec.vector));
        size_t planted = 0;
        for (size_t offset : planted_offsets)
            planted += planted_before(lead + offset, end) - planted_before(lead + offset, begin);
        return c.fill == 0 ? planted : end - begin - planted;
    }

    // How many of first, first + CHUNK, ... lie below end.
    static size_t planted_before(size_t first, size_t end)
    {
        return end > first ? (end - 1 - first) / CHUNK + 1 : 0;
    }
};

// The byte loop is left to the R suite's long test: at about a byte per
// cycle it would take seconds here, where each vector kernel takes a tenth.
TEST_P(LongCount, IsExactUnderEveryVectorKernel)
{
    const double expected = static_cast<double>(expected_count(GetParam()));
    for (const backend_kernel &b : all_kernels) {
        if (b.kernels == &kernels_scalar || !vtl_backend_available(b.name))
            continue;
        vtl_set_backend(b.name);
        const double count = REAL(RC_count_nonzero(long_vec.vector))[0];
        EXPECT_EQ(count, expected) << b.name << " counted " << std::to_string(count) << ", expected "
                                   << std::to_string(expected);
    }
}

// A range that starts past 2^31 and its blocks, each larger than 2^30:
// the offsets go through doubles and size_t, never through int.
TEST_P(LongCount, RangeAndBlocksPastTwoGiBAreExact)
{
    const size_t from = (size_t(1) << 31) + 5, to = LONG_LENGTH - 3, size = (size_t(1) << 30) + 7;
    SEXP from_arg = Rf_protect(Rf_ScalarReal(static_cast<double>(from)));
    SEXP to_arg = Rf_protect(Rf_ScalarReal(static_cast<double>(to)));
    SEXP size_arg = Rf_protect(Rf_ScalarInteger(static_cast<int>(size)));
    SEXP keep_na = Rf_protect(Rf_ScalarLogical(FALSE));
    const double count = REAL(RC_count_nonzero_range(long_vec.vector, from_arg, to_arg, keep_na))[0];
    EXPECT_EQ(count, static_cast<double>(expected_count(GetParam(), from - 1, to)));
    SEXP blocks = Rf_protect(RC_count_nonzero_blocks(long_vec.vector, size_arg, from_arg, to_arg, keep_na));
    ASSERT_EQ(static_cast<size_t>(XLENGTH(blocks)), (to - from + 1 + size - 1) / size);
    for (R_xlen_t i = 0; i < XLENGTH(blocks); i++) {
        const size_t begin = from - 1 + static_cast<size_t>(i) * size;
        const size_t end = begin + size < to ? begin + size : to;
        EXPECT_EQ(static_cast<size_t>(INTEGER(blocks)[i]), expected_count(GetParam(), begin, end))
            << "block " << i;
    }
    Rf_unprotect(5);
}

INSTANTIATE_TEST_SUITE_P(PastFourGiB, LongCount, testing::ValuesIn(long_cases),
                         [](const testing::TestParamInfo<long_case> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
