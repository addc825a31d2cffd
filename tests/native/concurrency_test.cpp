// Counting from several threads while the main thread switches backends:
// every count stays exact, and first counts that race make one selection.
// Built once more under ThreadSanitizer by `make tsan-check`, where any
// plain write of the shared state that a counter can read is a report.
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/counting.h"
#include "test_backends.h"

namespace {

constexpr int WORKERS = 4;
constexpr int SWITCH_ROUNDS = 40;

std::vector<uint8_t> random_bytes(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t &b : bytes)
        b = rng() % 3 ? 0 : static_cast<uint8_t>(rng());
    return bytes;
}

size_t reference_count(const std::vector<uint8_t> &bytes)
{
    size_t count = 0;
    for (uint8_t b : bytes)
        count += b != 0;
    return count;
}

// What each worker does until told to stop: counts plain, threaded and by
// blocks, and asks the catalogue and the probes. Returns its wrong counts.
int count_until(const std::atomic<bool> &stop, const std::vector<uint8_t> &small,
                const std::vector<uint8_t> &large)
{
    const size_t small_expected = reference_count(small), large_expected = reference_count(large);
    size_t blocks[8];
    int wrong = 0;
    do {
        wrong += vtl_count_nonzero(small.data(), small.size()) != small_expected;
        wrong += vtl_count_nonzero_threads(large.data(), large.size(), 2) != large_expected;
        vtl_count_nonzero_blocks(small.data(), small.size(), small.size() / 8, blocks);
        size_t total = 0;
        for (size_t b : blocks)
            total += b;
        wrong += total != small_expected;
        wrong += !vtl_backend_available("scalar") || vtl_backend_known("AVX2");
        vtl_cpu_has_sse2();
        vtl_cpu_has_avx2();
    } while (!stop.load());
    return wrong;
}

TEST(Concurrency, CountsStayExactWhileTheMainThreadSwitchesBackends)
{
    const std::vector<uint8_t> small = random_bytes(4096 + 8 * 13, 1);
    const std::vector<uint8_t> large = random_bytes(2 * MIN_PART_BYTES + 333, 2);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < WORKERS; i++)
        workers.emplace_back([&] { wrong += count_until(stop, small, large); });
    for (int round = 0; round < SWITCH_ROUNDS; round++) {
        for (const backend_kernel &b : all_kernels)
            if (vtl_backend_available(b.name))
                vtl_set_backend(b.name);
        vtl_set_backend("auto");
    }
    stop = true;
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_STREQ(vtl_selected_backend(), expected_auto_backend().name);
}

// As on a freshly loaded library: nothing installed, and every worker's
// first count starts at once.
TEST(Concurrency, RacingFirstCountsMakeOneSelection)
{
    const std::vector<uint8_t> bytes = random_bytes(1000, 3);
    const size_t expected = reference_count(bytes);
    installed_set.store(nullptr);
    std::atomic<int> waiting{WORKERS}, wrong{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < WORKERS; i++)
        workers.emplace_back([&] {
            for (--waiting; waiting.load() > 0;)
                std::this_thread::yield();
            wrong += vtl_count_nonzero(bytes.data(), bytes.size()) != expected;
        });
    for (std::thread &w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(installed_set.load(), expected_auto_backend().kernels);
    EXPECT_STREQ(vtl_selected_backend(), expected_auto_backend().name);
    EXPECT_STREQ(vtl_requested_backend(), "auto");
}

} // namespace
