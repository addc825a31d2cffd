// Each backend's byte, line-end, delimited-text, histogram and fixed-string
// kernels against its own non-zero kernel on the same buffer: the byte count
// should keep the non-zero count's speed, the histogram a tenth of it. The
// delimited-text job is timed as the record count calls it (no masks) and
// as the field count does (masks of 16 KiB at a time, as field_tally.cpp
// takes them).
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

// Text-like bytes: one LF in about 60, some CR, a quote in about 120, a
// comma in about 20, the rest printable.
std::vector<uint8_t> make_text(size_t n)
{
    std::vector<uint8_t> bytes(n);
    std::mt19937 rng(7);
    for (uint8_t &b : bytes) {
        const unsigned r = rng() % 120;
        b = r < 2 ? '\n' : r == 2 ? '\r' : r == 3 ? '"' : r < 10 ? ',' : static_cast<uint8_t>('0' + rng() % 70);
    }
    return bytes;
}

struct summary {
    double median, low, high;
};

// The delimited-text job over n bytes, its masks in pieces or none.
size_t count_quoted_text(const kernel_set &k, const uint8_t *data, size_t n, bool masks)
{
    static quoted_word words[16384 / 64];
    if (!masks)
        return k.count_quoted(data, n, '"', ',', nullptr).outside_ends;
    size_t ends = 0;
    for (size_t offset = 0; offset < n; offset += 16384)
        ends += k.count_quoted(data + offset, std::min<size_t>(16384, n - offset), '"', ',', words).outside_ends;
    return ends;
}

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
    std::printf("Speed of count_byte (LF), count_line_ends, count_quoted (without and with masks), count_bytes\n"
                "and count_matches (\"ERROR\") over count_nonzero, same backend and buffer, median of %d alternating\n"
                "rounds [lowest-highest], then each job's GB/s; targets: count_byte >= 0.85, count_bytes >= 0.1\n\n",
                rounds);
    std::printf("%-8s %-16s %24s %24s %24s\n", "", "", "32 KiB", "1 MiB", "64 MiB");
    for (const backend_entry &entry : backend_catalogue) {
        if (entry.kernels == nullptr || !entry.cpu_supported())
            continue;
        const kernel_set &k = *entry.kernels;
        const uint8_t pattern[] = {'E', 'R', 'R', 'O', 'R'};
        uint64_t histogram[256];
        size_t last_end;
        const char *names[] = {"count_byte", "count_line_ends", "count_quoted", "... with masks", "count_bytes",
                               "count_matches"};
        constexpr int JOBS = sizeof names / sizeof names[0];
        std::vector<summary> ratios[JOBS], speeds[JOBS];
        for (size_t n : sizes) {
            auto nonzero = [&] { return k.count_nonzero(data, n); };
            auto jobs = [&](int job) {
                switch (job) {
                case 0: return k.count_byte(data, n, '\n');
                case 1: return k.count_line_ends(data, n);
                case 2: return count_quoted_text(k, data, n, false);
                case 3: return count_quoted_text(k, data, n, true);
                case 4: k.count_bytes(data, n, histogram); return size_t{histogram[10]};
                default: return k.count_matches(data, n, pattern, sizeof pattern, &last_end);
                }
            };
            const int reps = calibrate(nonzero);
            for (int job = 0; job < JOBS; job++) {
                std::vector<double> ratio, gbps;
                auto count = [&] { return jobs(job); };
                const int job_reps = std::max(1, reps / (job == 4 ? 16 : 1));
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
        for (int job = 0; job < JOBS; job++) {
            std::printf("%-8s %-16s", job == 0 ? entry.name : "", names[job]);
            for (size_t i = 0; i < ratios[job].size(); i++)
                std::printf("   %5.2f [%4.2f-%4.2f] %5.1f", ratios[job][i].median, ratios[job][i].low,
                            ratios[job][i].high, speeds[job][i].median);
            std::printf("\n");
        }
    }
    return 0;
}
