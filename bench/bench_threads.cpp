// One thread against T threads (the default thread count) for the plain
// count, and the block map against the plain count, each pair timed
// alternately in the same round so that the host's drift hits both alike.
// Prints the median ratio of the two speeds with its lowest and highest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dispatch/counting.h"
#include "dispatch/thread_count.h"
#include "vantrel.h"

namespace {

const size_t largest = size_t{512} << 20;
const int rounds = 11;
const double min_seconds = 20e-3; // per timing: threads start in tens of microseconds

volatile size_t sink;

uint8_t *make_buffer()
{
    uint8_t *b = static_cast<uint8_t *>(std::aligned_alloc(64, largest));
    uint64_t state = 7;
    for (size_t i = 0; i < largest; i++) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        b[i] = (state >> 60) & 1 ? 0 : static_cast<uint8_t>(state >> 40 | 1);
    }
    return b;
}

template <typename Count>
double seconds_per_call(const Count &count, int reps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++)
        count();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

template <typename Count>
int calibrate(const Count &count)
{
    int reps = 1;
    while (seconds_per_call(count, reps) * reps < min_seconds && reps < (1 << 20))
        reps *= 2;
    return reps;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The speed of `b` over the speed of `a`, each round timing them in turn,
// the order swapped every round.
template <typename A, typename B>
void compare(const char *label, size_t n, const A &a, const B &b)
{
    const int reps = calibrate(a);
    std::vector<double> ratios, a_gbps;
    for (int r = 0; r < rounds; r++) {
        double ta, tb;
        if (r % 2 == 0) {
            ta = seconds_per_call(a, reps);
            tb = seconds_per_call(b, reps);
        } else {
            tb = seconds_per_call(b, reps);
            ta = seconds_per_call(a, reps);
        }
        ratios.push_back(ta / tb);
        a_gbps.push_back(n / ta / 1e9);
    }
    const auto range = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("%-10s %9zu KiB   %5.2f [%4.2f-%4.2f]   %6.1f GB/s\n", label, n >> 10, median(ratios),
                *range.first, *range.second, median(a_gbps));
}

} // namespace

int main()
{
    vtl_init_dispatch();
    const unsigned threads = default_thread_count();
    uint8_t *buffer = make_buffer();
    std::printf("Backend %s. Median of %d rounds [lowest-highest], then the first one's GB/s.\n\n",
                vtl_selected_backend(), rounds);
    std::printf("%u threads over 1 thread (parts of at least %zu MiB):\n", threads, MIN_PART_BYTES >> 20);
    for (size_t n : {size_t{4} << 10, size_t{1} << 20, size_t{8} << 20, size_t{16} << 20,
                     size_t{32} << 20, size_t{64} << 20, size_t{512} << 20}) {
        compare("count", n, [=] { sink = count_threaded(installed_nonzero_count(), buffer, n, 1); },
                [=] { sink = count_threaded(installed_nonzero_count(), buffer, n, threads); });
    }
    std::printf("\nBlock map of 4 KiB blocks over the plain count, both on %u threads:\n", threads);
    const size_t block = 4096;
    for (size_t n : {size_t{1} << 20, size_t{64} << 20}) {
        std::vector<int> counts(block_count(n, block));
        compare("blocks", n, [=] { sink = count_threaded(installed_nonzero_count(), buffer, n, threads); },
                [&] { count_blocks_threaded(installed_nonzero_count(), buffer, n, block, threads, counts.data()); });
    }
    std::free(buffer);
    return 0;
}
