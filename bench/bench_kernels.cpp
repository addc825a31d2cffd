// Throughput of every kernel this processor runs, beside two references: the
// fastest plain read of the buffer (the limit the memory system sets) and the
// plain byte loop at -O2. Prints GB/s and each kernel's ratio to the read.
#include <immintrin.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "dispatch/x86_features.h"
#include "kernels/kernels.h"

namespace {

const size_t sizes[] = {4u << 10, 32u << 10, 1u << 20, 16u << 20, 512u << 20};

// One buffer for every size: random bytes, about half of them zero.
const uint8_t *bench_buffer()
{
    static uint8_t *buffer = [] {
        const size_t n = 512u << 20;
        uint8_t *b = static_cast<uint8_t *>(std::aligned_alloc(64, n));
        std::mt19937_64 rng(42);
        for (size_t i = 0; i < n; i += 8) {
            uint64_t r = rng();
            for (size_t j = 0; j < 8; j++, r >>= 8)
                b[i + j] = (r & 1) ? 0 : static_cast<uint8_t>(r | 1);
        }
        return b;
    }();
    return buffer;
}

__attribute__((target("avx512f"))) size_t read_reference_avx512(const uint8_t *data, size_t n)
{
    __m512i a = _mm512_setzero_si512(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 256 <= n; i += 256) {
        a = _mm512_or_si512(a, _mm512_loadu_si512(data + i));
        b = _mm512_or_si512(b, _mm512_loadu_si512(data + i + 64));
        c = _mm512_or_si512(c, _mm512_loadu_si512(data + i + 128));
        d = _mm512_or_si512(d, _mm512_loadu_si512(data + i + 192));
    }
    const __m512i all = _mm512_or_si512(_mm512_or_si512(a, b), _mm512_or_si512(c, d));
    return static_cast<size_t>(_mm512_reduce_or_epi64(all)) + i;
}

__attribute__((target("avx2"))) size_t read_reference_avx2(const uint8_t *data, size_t n)
{
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    size_t i = 0;
    for (; i + 128 <= n; i += 128) {
        a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i)));
        b = _mm256_or_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 32)));
        c = _mm256_or_si256(c, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 64)));
        d = _mm256_or_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(data + i + 96)));
    }
    const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    return static_cast<size_t>(_mm256_extract_epi64(all, 0) | _mm256_extract_epi64(all, 1) |
                               _mm256_extract_epi64(all, 2) | _mm256_extract_epi64(all, 3)) + i;
}

// The loop a careful C programmer writes first, compiled at -O2.
size_t byte_loop(const uint8_t *data, size_t n)
{
    size_t count = 0;
    for (size_t i = 0; i < n; i++)
        count += data[i] != 0;
    return count;
}

void run_count(benchmark::State &state, count_kernel kernel)
{
    const uint8_t *data = bench_buffer();
    const size_t n = static_cast<size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(kernel(data, n));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * n));
    state.counters["bytes"] = static_cast<double>(n);
}

// Collects the median of each benchmark for the summary table.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::map<size_t, double>> gbps; // name -> size -> GB/s
    std::vector<std::string> order;

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.function_name;
            const size_t bytes = static_cast<size_t>(run.counters.at("bytes").value);
            const double seconds = run.GetAdjustedRealTime() /
                                   benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (!gbps.count(name))
                order.push_back(name);
            gbps[name][bytes] = bytes / seconds / 1e9;
        }
    }
};

void print_summary(const SummaryReporter &r, const std::string &reference)
{
    std::printf("\nGB/s (median); in brackets the ratio to %s\n%-16s", reference.c_str(), "");
    for (size_t size : sizes)
        std::printf("%18s", (size >= (1u << 20) ? std::to_string(size >> 20) + " MiB"
                                                 : std::to_string(size >> 10) + " KiB").c_str());
    std::printf("\n");
    for (const std::string &name : r.order) {
        std::printf("%-16s", name.c_str());
        for (size_t size : sizes) {
            const auto &row = r.gbps.at(name);
            if (!row.count(size) || !r.gbps.count(reference) || !r.gbps.at(reference).count(size)) {
                std::printf("%18s", "-"); // filtered out
                continue;
            }
            const double value = row.at(size);
            std::printf("%10.1f (%4.2f)", value, value / r.gbps.at(reference).at(size));
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char **argv)
{
    x86_registers regs;
    read_x86_registers(native_cpuid, native_xgetbv, &regs);
    const struct {
        const char *name;
        count_kernel kernel;
        bool runs;
    } benches[] = {
        {"read_reference", avx512_rule(&regs) ? read_reference_avx512 : read_reference_avx2,
         avx2_rule(&regs) != 0},
        {"byte_loop_O2", byte_loop, true},
        {"scalar", count_nonzero_scalar, true},
        {"sse2", count_nonzero_sse2, sse2_rule(&regs) != 0},
        {"sse41", count_nonzero_sse41, sse41_rule(&regs) != 0},
        {"avx2", count_nonzero_avx2, avx2_rule(&regs) != 0},
        {"avx512", count_nonzero_avx512, avx512_rule(&regs) != 0},
    };
    for (const auto &b : benches) {
        if (!b.runs) {
            std::printf("skipping %s: not supported by this processor\n", b.name);
            continue;
        }
        benchmark::internal::Benchmark *bench =
            benchmark::RegisterBenchmark(b.name, run_count, b.kernel);
        for (size_t size : sizes)
            bench->Arg(static_cast<int64_t>(size));
        bench->Repetitions(5)->ReportAggregatesOnly(true);
    }
    bench_buffer();
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter, "read_reference");
    return 0;
}
