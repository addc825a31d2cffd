// Many small files in one call, spread over the threads.
#ifndef VANTREL_FILE_SPREAD_H
#define VANTREL_FILE_SPREAD_H

#include <cstddef>
#include <cstdint>

#include "r/file_reading.h"

// Counts on `threads` threads, the calling one included, each small plain
// file whole that a thread can into counts[i], and sets left[i] to 1 for
// every other file: the caller counts those afterwards, each as the only
// file of a call, so that it reads as fast and fails with the same message.
// The call's bar moves between files.
void spread_files(const file_name *names, size_t n, const count_order &order, unsigned threads, double *counts,
                  uint8_t *left);

#endif
