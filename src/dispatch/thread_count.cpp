// The thread setting, and the reading of the system that its default rule
// needs. Reading the environment and /sys happens here only, when the
// default is worked out: never on the count path.
#include "dispatch/thread_count.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif
#if !defined(_WIN32)
#include <pthread.h>
#endif

#include "dispatch/parts.h"
#include "dispatch/thread_rule.h"

namespace {

std::atomic<unsigned> thread_setting{0}; // 0: not worked out yet

#if !defined(_WIN32)
// A forked child (parallel::mclapply's workers) counts on one thread until
// it sets a count itself: N children on N cores then start N threads, not
// N times N. Registered when the library loads, so that no fork is missed.
void count_on_one_thread_in_child(void)
{
    thread_setting.store(1, std::memory_order_relaxed);
}

[[maybe_unused]] const int fork_rule_registered = pthread_atfork(nullptr, nullptr, count_on_one_thread_in_child);
#endif

// The hardware's count, narrowed to the affinity mask on Linux.
unsigned system_cpus(void)
{
    unsigned cpus = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        cpus = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return cpus;
}

#if defined(__linux__)
// The start of a file's text in `buffer`, or null when it cannot be read.
template <size_t N>
const char *file_text(const char *path, char (&buffer)[N])
{
    std::FILE *file = std::fopen(path, "r");
    if (file == nullptr)
        return nullptr;
    const size_t length = std::fread(buffer, 1, N - 1, file);
    std::fclose(file);
    buffer[length] = '\0';
    return buffer;
}

// Files of one line, with room to spare.
struct cgroup_texts {
    char cpu_max[64], cfs_quota_us[32], cfs_period_us[32];
};

// cgroup v1's cpu controller, mounted alone or with cpuacct.
const char *const cfs_folders[][2] = {
    {"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "/sys/fs/cgroup/cpu/cpu.cfs_period_us"},
    {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us"},
};

// A container sees its own cgroup at the root of the mount, so the root's
// files are the ones that hold its quota.
void read_cgroup(cgroup_texts &texts, thread_rule_inputs &inputs)
{
    inputs.cpu_max = file_text("/sys/fs/cgroup/cpu.max", texts.cpu_max);
    for (const auto &files : cfs_folders) {
        inputs.cfs_quota_us = file_text(files[0], texts.cfs_quota_us);
        inputs.cfs_period_us = file_text(files[1], texts.cfs_period_us);
        if (inputs.cfs_quota_us != nullptr)
            return;
    }
}
#endif

} // namespace

unsigned default_thread_count(void)
{
    thread_rule_inputs inputs{system_cpus(), nullptr, nullptr, nullptr,
                              std::getenv("_R_CHECK_LIMIT_CORES_"), std::getenv("OMP_THREAD_LIMIT")};
#if defined(__linux__)
    cgroup_texts texts;
    read_cgroup(texts, inputs);
#endif
    return thread_rule(inputs);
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
    thread_setting.store(threads == 0 ? default_thread_count() : std::min<unsigned>(threads, MAX_THREADS),
                         std::memory_order_relaxed);
    return previous;
}
