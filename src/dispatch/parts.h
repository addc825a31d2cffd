// Splits one count over several threads: each part is one contiguous range,
// counted by the installed kernel, and the calling thread takes the first.
// Workers get their range and the kernel, never the dispatch state or R.
#ifndef VANTREL_PARTS_H
#define VANTREL_PARTS_H

#include <cstddef>
#include <cstdint>
#include <system_error>
#include <thread>

// Below this many bytes a part costs more to start than a second core saves:
// two threads gain nothing at 8 MiB on a 2-core Zen 5 VM, and clearly do at
// 32 MiB and beyond (make bench, the threads section).
enum : size_t { MIN_PART_BYTES = size_t{8} << 20 };

// Parts start on cache-line boundaries of the count, so no two threads
// share a line of the buffer.
enum : size_t { PART_UNIT = 64 };

// The most threads one count uses.
enum : unsigned { MAX_THREADS = 256 };

// How many parts n bytes (of memory or of a file) make for at most
// `threads` threads, none of them smaller than MIN_PART_BYTES; 1 for small
// counts, which stay on the caller.
inline unsigned part_count(uint64_t n, unsigned threads)
{
    const uint64_t most = n / MIN_PART_BYTES;
    unsigned parts = threads < MAX_THREADS ? threads : MAX_THREADS;
    if (parts > most)
        parts = most > 0 ? static_cast<unsigned>(most) : 1;
    return parts > 0 ? parts : 1;
}

// Where part i of `parts` begins when n bytes are cut on multiples of
// `unit`: the units shared out as evenly as they go, the last possibly
// short; part `parts` begins at n.
inline uint64_t part_edge(uint64_t n, uint64_t unit, unsigned parts, unsigned i)
{
    const uint64_t units = n / unit + (n % unit != 0);
    const uint64_t at = (units / parts * i + units % parts * i / parts) * unit;
    return at < n ? at : n;
}

// Runs work(part, begin, end) on `parts` contiguous ranges of [0, n), whose
// boundaries are multiples of `unit` bytes. A part whose thread cannot be
// started runs on the caller, so the work is always done exactly once.
// Thread is std::thread but for the tests, which start none.
template <typename Thread = std::thread, typename Work>
void run_in_parts(size_t n, size_t unit, unsigned parts, const Work &work)
{
    size_t bounds[MAX_THREADS + 1];
    for (unsigned i = 0; i <= parts; i++)
        bounds[i] = static_cast<size_t>(part_edge(n, unit, parts, i));
    Thread workers[MAX_THREADS];
    bool started[MAX_THREADS] = {};
    for (unsigned i = 1; i < parts; i++) {
        try {
            workers[i] = Thread(work, i, bounds[i], bounds[i + 1]);
            started[i] = true;
        } catch (const std::system_error &) {
        }
    }
    work(0u, bounds[0], bounds[1]);
    for (unsigned i = 1; i < parts; i++) {
        if (started[i])
            workers[i].join();
        else
            work(i, bounds[i], bounds[i + 1]);
    }
}

#endif
