// Block counts of bytes that arrive in chunks equal those of the same bytes
// in one buffer, wherever the chunk edges fall against the block edges, for
// non-zero bytes and for bytes of one value alike.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/block_tally.h"
#include "files/bound_kernel.h"

namespace {

struct split_case {
    size_t bytes;
    size_t block;
    std::vector<size_t> chunks; // lengths, repeated until the bytes run out
};

std::vector<uint8_t> sample_bytes(size_t n)
{
    std::mt19937 random(42);
    std::vector<uint8_t> bytes(n);
    for (uint8_t &byte : bytes)
        byte = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
    return bytes;
}

std::vector<int> tallied(const bound_kernel &kernel, const std::vector<uint8_t> &bytes, size_t block,
                         const std::vector<size_t> &chunks)
{
    std::vector<int> counts(block_count(bytes.size(), block) + 1, -1);
    block_tally<bound_kernel> tally = {kernel, block, 0, 0, 0};
    size_t offset = 0;
    for (size_t i = 0; offset < bytes.size(); i++) {
        size_t length = chunks[i % chunks.size()];
        if (length > bytes.size() - offset)
            length = bytes.size() - offset;
        EXPECT_LE(tally.finished + blocks_ahead(tally, length), block_count(bytes.size(), block));
        tally_chunk(&tally, bytes.data() + offset, length, counts.data());
        offset += length;
    }
    tally_end(&tally, counts.data());
    EXPECT_EQ(tally.finished, block_count(bytes.size(), block));
    counts.resize(tally.finished);
    return counts;
}

TEST(BlockTally, ChunkEdgesAnywhereAgainstBlockEdges)
{
    const split_case cases[] = {
        {10000, 1, {7}},
        {10000, 64, {64}},          // chunks on block edges
        {10000, 64, {100, 28}},     // a block split over two chunks, then none
        {10000, 4096, {1000}},      // a block over several chunks
        {10000, 4096, {4096, 1}},   // a one-byte chunk that starts a block
        {10001, 3, {0, 5, 2}},      // empty chunks; the last block short
        {12288, 4096, {12288}},     // one chunk ending on the last block's end
        {5000, 10000, {1, 2, 3}},   // one block, shorter than its size
        {0, 16, {8}},
    };
    const bound_kernel kernels[] = {nonzero_kernel(kernels_scalar), byte_kernel_for(kernels_scalar, 0),
                                    byte_kernel_for(kernels_scalar, 7)};
    for (const bound_kernel &kernel : kernels) {
        for (const split_case &c : cases) {
            const std::vector<uint8_t> bytes = sample_bytes(c.bytes);
            std::vector<int> whole(block_count(c.bytes, c.block));
            count_blocks_by(kernel, bytes.data(), bytes.size(), c.block, whole.data());
            EXPECT_EQ(tallied(kernel, bytes, c.block, c.chunks), whole)
                << c.bytes << " bytes in blocks of " << c.block << ", first chunk " << c.chunks[0]
                << (kernel.nonzero != nullptr ? std::string(", non-zero bytes")
                                              : ", bytes equal to " + std::to_string(kernel.byte));
        }
    }
}

} // namespace
