// Threads start with every signal blocked, so that Ctrl-C reaches R's main
// thread and no worker's read is cut short by a signal meant for R.
#include "files/worker_crew.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#endif

#include "dispatch/parts.h"

struct worker_crew {
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::condition_variable settled;
    unsigned running = 0;
    unsigned started = 0;
    std::thread threads[MAX_THREADS];
};

namespace {

void run_worker(worker_crew *crew, crew_work work, void *context, unsigned worker)
{
    if (!work(context, worker, crew->stop))
        crew->failed.store(true);
    std::lock_guard<std::mutex> lock(crew->mutex);
    crew->running--;
    crew->settled.notify_all();
}

// Blocks every signal in the calling thread while it lives, so that the
// threads it starts inherit the mask. Windows has no such signals.
struct signals_blocked {
#ifndef _WIN32
    sigset_t saved;
    signals_blocked()
    {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &saved);
    }
    ~signals_blocked() { pthread_sigmask(SIG_SETMASK, &saved, nullptr); }
#else
    signals_blocked() {}
#endif
};

} // namespace

worker_crew *start_crew(unsigned n, crew_work work, void *context, unsigned *started)
{
    *started = 0;
    worker_crew *crew = new (std::nothrow) worker_crew;
    if (crew == nullptr)
        return nullptr;
    const signals_blocked blocked;
    for (unsigned i = 0; i < n && i < MAX_THREADS; i++) {
        {
            std::lock_guard<std::mutex> lock(crew->mutex);
            crew->running++;
        }
        try {
            crew->threads[i] = std::thread(run_worker, crew, work, context, i);
        } catch (const std::system_error &) {
            std::lock_guard<std::mutex> lock(crew->mutex);
            crew->running--;
            break;
        }
        crew->started++;
    }
    *started = crew->started;
    if (crew->started == 0) {
        delete crew;
        return nullptr;
    }
    return crew;
}

bool crew_settled(worker_crew *crew, unsigned milliseconds)
{
    std::unique_lock<std::mutex> lock(crew->mutex);
    return crew->settled.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                  [crew] { return crew->running == 0 || crew->failed.load(); });
}

bool crew_failed(const worker_crew *crew)
{
    return crew->failed.load();
}

void stop_crew(worker_crew *crew)
{
    if (crew == nullptr)
        return;
    crew->stop.store(true);
    for (unsigned i = 0; i < crew->started; i++)
        crew->threads[i].join();
    delete crew;
}
