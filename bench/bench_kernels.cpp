// Throughput of every kernel this processor runs, as a ratio to the fastest
// plain read of the same buffer (the limit the memory system sets). The host
// drifts between fast and slow states, so each kernel is timed between two
// reads of the same buffer and only the ratios of those triples are
// compared: the median over many rounds holds still even when the host does
// not.
#include <immintrin.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dispatch/catalogue.h"
#include "vantrel.h"

namespace {

const size_t sizes[] = {4u << 10, 32u << 10, 1u << 20, 16u << 20, 512u << 20};
const size_t largest = 512u << 20;
const int rounds = 15;
const double min_seconds = 2e-3; // per timing, well above the clock's resolution

// Random bytes, about half of them zero, so no kernel can skip blocks.
uint8_t *make_buffer()
{
    uint8_t *b = static_cast<uint8_t *>(std::aligned_alloc(64, largest));
    uint64_t state = 42;
    for (size_t i = 0; i < largest; i += 8) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        uint64_t r = state >> 8;
        for (size_t j = 0; j < 8; j++, r >>= 7)
            b[i + j] = (r & 1) ? 0 : static_cast<uint8_t>(r | 1);
    }
    return b;
}

__attribute__((target("avx512f"))) size_t read_avx512(const uint8_t *data, size_t n)
{
    __m512i a = _mm512_setzero_si512(), b = a, c = a, d = a;
    for (size_t i = 0; i + 256 <= n; i += 256) {
        a = _mm512_or_si512(a, _mm512_loadu_si512(data + i));
        b = _mm512_or_si512(b, _mm512_loadu_si512(data + i + 64));
        c = _mm512_or_si512(c, _mm512_loadu_si512(data + i + 128));
        d = _mm512_or_si512(d, _mm512_loadu_si512(data + i + 192));
    }
    const __m512i all = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
    return static_cast<size_t>(_mm512_reduce_or_epi64(all));
}

__attribute__((target("avx2"))) size_t read_avx2(const uint8_t *data, size_t n)
{
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    const __m256i *p = reinterpret_cast<const __m256i *>(data);
    for (size_t i = 0; i + 128 <= n; i += 128, p += 4) {
        a = _mm256_or_si256(a, _mm256_loadu_si256(p));
        b = _mm256_or_si256(b, _mm256_loadu_si256(p + 1));
        c = _mm256_or_si256(c, _mm256_loadu_si256(p + 2));
        d = _mm256_or_si256(d, _mm256_loadu_si256(p + 3));
    }
    const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    return static_cast<size_t>(_mm256_extract_epi64(all, 0) | _mm256_extract_epi64(all, 3));
}

struct contender {
    const char *name;
    count_kernel kernel;
};

volatile size_t sink;

double seconds_for(count_kernel kernel, const uint8_t *data, size_t n, int reps)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++)
        sink = kernel(data, n);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / reps;
}

// Enough repetitions that one timing of the read lasts min_seconds.
int calibrate(count_kernel read, const uint8_t *data, size_t n)
{
    int reps = 1;
    while (seconds_for(read, data, n, reps) * reps < min_seconds && reps < (1 << 24))
        reps *= 2;
    return reps;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print_header()
{
    std::printf("%-8s", "");
    for (size_t size : sizes) {
        char label[16];
        std::snprintf(label, sizeof label, size >= (1u << 20) ? "%zu MiB" : "%zu KiB",
                      size >= (1u << 20) ? size >> 20 : size >> 10);
        std::printf("%24s", label);
    }
    std::printf("\n");
}

} // namespace

// Arguments, if any, name the contenders to time (default: all).
int main(int argc, char **argv)
{
    if (!vtl_cpu_has_avx2()) {
        std::printf("the read reference needs AVX2, which this processor lacks\n");
        return 1;
    }
    const bool wide = vtl_cpu_has_avx512();
    const count_kernel read = wide ? read_avx512 : read_avx2;
    // The scalar kernel is the plain byte loop at -O2: the loop a careful C
    // programmer writes first.
    std::vector<contender> contenders;
    for (const backend_entry &entry : backend_catalogue)
        if (entry.kernels != nullptr && entry.cpu_supported())
            contenders.push_back({entry.name, entry.kernels->count_nonzero});
    if (argc > 1)
        contenders.erase(std::remove_if(contenders.begin(), contenders.end(),
                                        [&](const contender &c) {
                                            return std::find_if(argv + 1, argv + argc, [&](const char *a) {
                                                       return std::strcmp(a, c.name) == 0;
                                                   }) == argv + argc;
                                        }),
                         contenders.end());

    uint8_t *buffer = make_buffer(); // every page written: nothing is faulted in while timed
    std::printf("Ratio of each kernel's speed to a plain %s read of the same buffer, median of "
                "%d rounds\n[lowest-highest ratio], then the kernel's median GB/s.\n\n",
                wide ? "AVX-512" : "AVX2", rounds);
    print_header();
    std::vector<std::vector<double>> ratio(contenders.size() * 5), gbps(contenders.size() * 5);
    for (size_t s = 0; s < 5; s++) {
        const size_t n = sizes[s];
        const int reps = calibrate(read, buffer, n);
        for (int r = 0; r < rounds; r++) {
            for (size_t c = 0; c < contenders.size(); c++) {
                const double before = seconds_for(read, buffer, n, reps);
                const double kernel = seconds_for(contenders[c].kernel, buffer, n, reps);
                const double after = seconds_for(read, buffer, n, reps);
                ratio[c * 5 + s].push_back((before + after) / 2 / kernel);
                gbps[c * 5 + s].push_back(n / kernel / 1e9);
            }
        }
    }
    for (size_t c = 0; c < contenders.size(); c++) {
        std::printf("%-8s", contenders[c].name);
        for (size_t s = 0; s < 5; s++) {
            const std::vector<double> &v = ratio[c * 5 + s];
            const auto range = std::minmax_element(v.begin(), v.end());
            std::printf("  %4.2f [%4.2f-%4.2f] %5.1f", median(v), *range.first, *range.second,
                        median(gbps[c * 5 + s]));
        }
        std::printf("\n");
    }
    std::free(buffer);
    return 0;
}
