// Worker threads for the counts of files, while the calling thread counts
// its own share and keeps R's company. Workers touch what their work is
// given (parts of a file, files of their own, the kernels), never R.
#ifndef VANTREL_WORKER_CREW_H
#define VANTREL_WORKER_CREW_H

#include <atomic>

// What worker number `worker` does with `context`: it looks at `stop`
// between its steps, and returns false on a failure, which it records in
// the context for the caller.
typedef bool (*crew_work)(void *context, unsigned worker, const std::atomic<bool> &stop);

struct worker_crew;

// Starts threads 0 .. n-1 on `work`, in order, until one cannot be
// started: *started says how many were, and the work of the rest is the
// caller's. Null when none was.
worker_crew *start_crew(unsigned n, crew_work work, void *context, unsigned *started);

// Waits up to `milliseconds` for every worker to finish; true once they
// all have, or once one failed.
bool crew_settled(worker_crew *crew, unsigned milliseconds);

// Whether some worker's work failed.
bool crew_failed(const worker_crew *crew);

// Tells the workers to stop after their current step, waits for them and
// frees the crew; harmless on null.
void stop_crew(worker_crew *crew);

#endif
