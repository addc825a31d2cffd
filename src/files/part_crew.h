// The worker threads that count the parts of one file while the calling
// thread counts its own. Workers touch nothing but their part, the file's
// descriptor and the kernels: never R, never the dispatch state.
#ifndef VANTREL_PART_CREW_H
#define VANTREL_PART_CREW_H

#include "files/file_part.h"

struct part_crew;

// Starts one thread for each of parts[0 .. n), which counts its part to its
// end, to a failure or to the crew's stop. Threads are started in order,
// until one cannot be: *started says how many were, and the parts from
// there on are the caller's to count. Null when nothing was started.
part_crew *start_crew(file_part *parts, unsigned n, const byte_file *file, const part_job *job, unsigned *started);

// Waits up to `milliseconds` for every started part to finish; true once
// they all have, or once one failed.
bool crew_settled(part_crew *crew, unsigned milliseconds);

// Whether some worker's part failed: its failure is in the part.
bool crew_failed(const part_crew *crew);

// Tells the workers to stop after their current chunk, waits for them and
// frees the crew; harmless on null.
void stop_crew(part_crew *crew);

#endif
