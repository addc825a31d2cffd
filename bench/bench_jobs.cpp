// Each backend's byte, line-end and delimited-text kernels against its own
// non-zero kernel on the same buffer: the byte count should keep the
// non-zero count's speed. The delimited-text job is timed as the record
// count calls it (no masks) and as the field count does (masks of 16 KiB
// at a time, as field_tally.cpp takes them).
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
    std::printf("Speed of count_byte (LF), count_line_ends and count_quoted over count_nonzero, same backend and buffer,\n"
                "median of %d alternating rounds [lowest-highest], then count_byte's GB/s; target for count_byte:\n"
                ">= 0.85\n\n",
                rounds);
    std::printf("%-8s %-16s %24s %24s %24s\n", "", "", "32 KiB", "1 MiB", "64 MiB");
    for (const backend_entry &entry : backend_catalogue) {
        if (entry.kernels == nullptr || !entry.cpu_supported())
            continue;
        const kernel_set &k = *entry.kernels;
        std::printf("%-8s %-16s", entry.name, "count_byte");
        std::vector<summary> lines, quoted, masked;
        for (size_t n : sizes) {
            auto nonzero = [&] { return k.count_nonzero(data, n); };
            auto byte = [&] { return k.count_byte(data, n, '\n'); };
            auto ends = [&] { return k.count_line_ends(data, n); };
            auto records = [&] { return count_quoted_text(k, data, n, false); };
            auto fields = [&] { return count_quoted_text(k, data, n, true); };
            const int reps = calibrate(nonzero);
            std::vector<double> byte_ratio, line_ratio, byte_gbps, quoted_ratio, masked_ratio;
            for (int r = 0; r < rounds; r++) {
                const double before = seconds_for(nonzero, reps);
                const double b = seconds_for(byte, reps);
                const double l = seconds_for(ends, reps);
                const double q = seconds_for(records, reps);
                const double m = seconds_for(fields, reps);
                const double after = seconds_for(nonzero, reps);
                quoted_ratio.push_back((before + after) / 2 / q);
                masked_ratio.push_back((before + after) / 2 / m);
                byte_ratio.push_back((before + after) / 2 / b);
                byte_gbps.push_back(n / b / 1e9);
                line_ratio.push_back((before + after) / 2 / l);
            }
            const summary s = summarise(byte_ratio);
            std::printf("   %5.2f [%4.2f-%4.2f] %5.1f", s.median, s.low, s.high, summarise(byte_gbps).median);
            lines.push_back(summarise(line_ratio));
            quoted.push_back(summarise(quoted_ratio));
            masked.push_back(summarise(masked_ratio));
        }
        const struct {
            const char *name;
            const std::vector<summary> &ratios;
        } rows[] = {{"count_line_ends", lines}, {"count_quoted", quoted}, {"... with masks", masked}};
        for (const auto &row : rows) {
            std::printf("\n%-8s %-16s", "", row.name);
            for (const summary &s : row.ratios)
                std::printf("   %5.2f [%4.2f-%4.2f]      ", s.median, s.low, s.high);
        }
        std::printf("\n");
    }
    return 0;
}
