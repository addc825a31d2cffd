// Counting from several threads while the main thread switches backends:
// every count stays exact; first counts that race make one selection; a
// first selection on a worker reaches the main thread with its name.
// Built once more under ThreadSanitizer by `make tsan-check`, where any
// plain write of the shared state that a counter can read is a report.
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "dispatch/counting.h"
#include "dispatch/dispatch.h"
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

// What the first-selection hook of a test sees and is told. Relaxed
// accesses give ThreadSanitizer no ordering, so none hides a fault.
std::atomic<int> selections{0};       // times the hook ran: selections made
std::atomic<bool> selecting{false};   // the first selection is held open
std::atomic<int> arrived{0};          // other threads about to count
std::atomic<bool> main_has_read{false};

void reset_hook_state(void)
{
    selections = 0;
    selecting = false;
    arrived = 0;
    main_has_read = false;
}

// Holds the first selection, lock and all, until the other workers have
// started their first counts and had time to find nothing installed. Then
// they wait on the lock and find the kernel under it. Without the lock or
// the check under it, each of them selects too, and is held the same way so
// that the rest still find nothing installed.
void hold_until_others_arrive(void)
{
    ++selections;
    selecting = true;
    while (arrived.load() < WORKERS - 1)
        std::this_thread::yield();
    for (int ms = 0; ms < 50 && selections.load() < WORKERS; ms++)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// As on a freshly loaded library: nothing installed, and every worker's
// first count starts while the first of them is selecting.
TEST(Concurrency, RacingFirstCountsMakeOneSelection)
{
    const std::vector<uint8_t> bytes = random_bytes(1000, 3);
    const size_t expected = reference_count(bytes);
    installed_set.store(nullptr);
    reset_hook_state();
    first_selection_hook = hold_until_others_arrive;
    std::atomic<int> wrong{0};
    std::atomic<bool> first_done{false};
    std::vector<std::thread> workers;
    workers.emplace_back([&] {
        wrong += vtl_count_nonzero(bytes.data(), bytes.size()) != expected;
        first_done = true;
    });
    while (!selecting.load() && !first_done.load())
        std::this_thread::yield();
    for (int i = 1; i < WORKERS; i++)
        workers.emplace_back([&] {
            ++arrived;
            wrong += vtl_count_nonzero(bytes.data(), bytes.size()) != expected;
        });
    for (std::thread &w : workers)
        w.join();
    first_selection_hook = nullptr;
    EXPECT_EQ(selections.load(), 1) << "threads that found nothing installed each selected";
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(installed_set.load(), expected_auto_backend().kernels);
    EXPECT_STREQ(vtl_selected_backend(), expected_auto_backend().name);
    EXPECT_STREQ(vtl_requested_backend(), "auto");
}

// Holds the first selection until the main thread has read the request.
void hold_until_main_has_read(void)
{
    selecting.store(true, std::memory_order_relaxed);
    while (!main_has_read.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

// A worker makes the first selection while the main thread asks for the
// names. The request must not be written by it, and the selected name must
// reach the main thread with the kernel: the main thread waits for the
// kernel with relaxed loads and takes no lock, so that under
// ThreadSanitizer only the library's own ordering makes its reads safe.
TEST(Concurrency, FirstSelectionOnAWorkerIsPublishedWithItsName)
{
    const uint8_t bytes[] = {0, 1, 2, 0, 3};
    installed_set.store(nullptr);
    reset_hook_state();
    first_selection_hook = hold_until_main_has_read;
    std::thread worker([&] { EXPECT_EQ(vtl_count_nonzero(bytes, sizeof bytes), 3u); });
    while (!selecting.load(std::memory_order_relaxed) && installed_set.load(std::memory_order_relaxed) == nullptr)
        std::this_thread::yield();
    const std::string requested = vtl_requested_backend();
    main_has_read.store(true, std::memory_order_relaxed);
    while (installed_set.load(std::memory_order_relaxed) == nullptr)
        std::this_thread::yield();
    vtl_init_dispatch();
    const std::string selected = vtl_selected_backend();
    worker.join();
    first_selection_hook = nullptr;
    EXPECT_EQ(requested, "auto");
    EXPECT_EQ(selected, expected_auto_backend().name);
}

} // namespace
