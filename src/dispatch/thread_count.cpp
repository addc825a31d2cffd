// The thread setting and the rule for its default. Reading the environment
// and /sys happens here only, when the default is worked out: never on the
// count path.
#include "dispatch/thread_count.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

#include "dispatch/parts.h"

namespace {

std::atomic<unsigned> thread_setting{0}; // 0: not worked out yet

unsigned at_most(unsigned value, unsigned limit)
{
    return value < limit ? value : limit;
}

#if defined(__linux__)
unsigned affinity_cpus(unsigned fallback)
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return fallback;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : fallback;
}

// A cgroup v2 quota, "QUOTA PERIOD" or "max PERIOD", as whole CPUs rounded
// up; `fallback` when there is none. Containers see their own cgroup at the
// root of /sys/fs/cgroup.
unsigned cgroup_cpus(unsigned fallback)
{
    std::FILE *file = std::fopen("/sys/fs/cgroup/cpu.max", "r");
    if (file == nullptr)
        return fallback;
    char quota[32] = "";
    unsigned long long period = 0;
    const int fields = std::fscanf(file, "%31s %llu", quota, &period);
    std::fclose(file);
    if (fields != 2 || period == 0 || !std::isdigit(static_cast<unsigned char>(quota[0])))
        return fallback;
    const unsigned long long cpus = (std::strtoull(quota, nullptr, 10) + period - 1) / period;
    return cpus > 0 && cpus < fallback ? static_cast<unsigned>(cpus) : fallback;
}
#endif

bool equal_ignoring_case(const char *a, const char *b)
{
    for (; *a != '\0' && *b != '\0'; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// CRAN's rule, read as R's parallel package reads it.
bool cran_limits_cores(void)
{
    const char *value = std::getenv("_R_CHECK_LIMIT_CORES_");
    return value != nullptr && value[0] != '\0' && !equal_ignoring_case(value, "false");
}

unsigned omp_thread_limit(unsigned fallback)
{
    const char *value = std::getenv("OMP_THREAD_LIMIT");
    if (value == nullptr)
        return fallback;
    char *end = nullptr;
    const unsigned long limit = std::strtoul(value, &end, 10);
    return end != value && *end == '\0' && limit > 0 && limit < fallback
               ? static_cast<unsigned>(limit) : fallback;
}

} // namespace

unsigned default_thread_count(void)
{
    unsigned cpus = std::thread::hardware_concurrency();
    if (cpus == 0)
        cpus = 1;
#if defined(__linux__)
    cpus = cgroup_cpus(affinity_cpus(cpus));
#endif
    if (cran_limits_cores())
        cpus = at_most(cpus, 2);
    return at_most(omp_thread_limit(cpus), MAX_THREADS);
}

unsigned configured_threads(void)
{
    unsigned threads = thread_setting.load(std::memory_order_relaxed);
    if (threads == 0) {
        threads = default_thread_count();
        unsigned unset = 0;
        thread_setting.compare_exchange_strong(unset, threads, std::memory_order_relaxed);
    }
    return threads;
}

unsigned set_configured_threads(unsigned threads)
{
    const unsigned previous = configured_threads();
    thread_setting.store(threads == 0 ? default_thread_count() : at_most(threads, MAX_THREADS),
                         std::memory_order_relaxed);
    return previous;
}
