// The kernel pointer behind every count. Null until the first selection, so
// that counting reads it with one atomic load and selects only when it finds
// nothing installed. Visible to the native tests so they can tell which
// kernel is installed, not only which name is reported.
#ifndef VANTREL_DISPATCH_H
#define VANTREL_DISPATCH_H

#include <atomic>

#include "kernels/kernels.h"

extern std::atomic<count_kernel> count_impl;

// Called by the thread that makes the first selection, under the lock, just
// before it installs the kernel: the native tests hold it there while other
// threads arrive. Null in the library.
extern void (*first_selection_hook)(void);

// The installed kernel, selected automatically on first use. Safe from any
// thread: a worker is handed this pointer and nothing else of the state.
count_kernel installed_kernel(void);

#endif
