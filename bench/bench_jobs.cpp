// Each backend's byte, line-end, histogram and fixed-string kernels against
// its own non-zero kernel on the same buffer: the byte count should keep the
// non-zero count's speed, the histogram a tenth of it.
// The two are timed alternately, so the host's drift hits both alike; the
// ratio is the median of the rounds, with the lowest and highest.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "dispatch/catalogue.h"

namespace {

constexpr size_t sizes[] = {size_t{32} << 10, size_t{1} << 20, size_t{64} << 20};
constexpr int rounds = 15;
constexpr double min_seconds = 0.01;

volatile size_t sink;

template <typename Count>
double seconds_for(const Count &count, int reps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++)
        sink = count();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

template <typename Count>
int calibrate(const Count &count)
{
    int reps = 1;
    while (seconds_for(count, reps) * reps < min_seconds && reps < (1 << 24))
        reps *= 2;
    return reps;
}

// Text-like bytes: one LF in about 60, some CR, the rest printable.
std::vector<uint8_t> make_text(size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::mt19937 rng(7);
    for (uint8_t &b : bytes) {
        const unsigned r = rng() % 120;
        b = r < 2 ? '\n' : r == 2 ? '\r' : static_cast<uint8_t>(' ' + rng() % 90);
    }
    return bytes;
}

struct summary {
    double median, low, high;
};

summary summarise(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

} // namespace

int main()
{
    const std::vector<uint8_t> text = make_text(sizes[2]);
    const uint8_t *data = text.data();
    std::printf("Speed of count_byte (LF), count_line_ends, count_bytes and count_matches (\"ERROR\") over\n"
                "count_nonzero, same backend and buffer, median of %d alternating rounds [lowest-highest], then\n"
                "each job's GB/s; targets: count_byte >= 0.85, count_bytes >= 0.1\n\n",
                rounds);
    std::printf("%-8s %-16s %24s %24s %24s\n", "", "", "32 KiB", "1 MiB", "64 MiB");
    for (const backend_entry &entry : backend_catalogue) {
        if (entry.kernels == nullptr || !entry.cpu_supported())
            continue;
        const kernel_set &k = *entry.kernels;
        const uint8_t pattern[] = {'E', 'R', 'R', 'O', 'R'};
        uint64_t histogram[256];
        size_t last_end;
        const char *names[] = {"count_byte", "count_line_ends", "count_bytes", "count_matches"};
        std::vector<summary> ratios[4], speeds[4];
        for (size_t n : sizes) {
            auto nonzero = [&] { return k.count_nonzero(data, n); };
            auto jobs = [&](int job) {
                switch (job) {
                case 0: return k.count_byte(data, n, '\n');
                case 1: return k.count_line_ends(data, n);
                case 2: k.count_bytes(data, n, histogram); return size_t{histogram[10]};
                default: return k.count_matches(data, n, pattern, sizeof pattern, &last_end);
                }
            };
            const int reps = calibrate(nonzero);
            for (int job = 0; job < 4; job++) {
                std::vector<double> ratio, gbps;
                auto count = [&] { return jobs(job); };
                const int job_reps = std::max(1, reps / (job == 2 ? 16 : 1));
                for (int r = 0; r < rounds; r++) {
                    const double before = seconds_for(nonzero, reps);
                    const double t = seconds_for(count, job_reps);
                    const double after = seconds_for(nonzero, reps);
                    ratio.push_back((before + after) / 2 / t);
                    gbps.push_back(n / t / 1e9);
                }
                ratios[job].push_back(summarise(ratio));
                speeds[job].push_back(summarise(gbps));
            }
        }
        for (int job = 0; job < 4; job++) {
            std::printf("%-8s %-16s", job == 0 ? entry.name : "", names[job]);
            for (size_t i = 0; i < ratios[job].size(); i++)
                std::printf("   %5.2f [%4.2f-%4.2f] %5.1f", ratios[job][i].median, ratios[job][i].low,
                            ratios[job][i].high, speeds[job][i].median);
            std::printf("\n");
        }
    }
    return 0;
}
