// The kernel set behind every count. Null until the first selection, so
// that counting reads it with one atomic load and selects only when it finds
// nothing installed. Visible to the native tests so they can tell which
// kernels are installed, not only which name is reported.
#ifndef VANTREL_DISPATCH_H
#define VANTREL_DISPATCH_H

#include <atomic>

#include "kernels/kernels.h"

extern std::atomic<const kernel_set *> installed_set;

// Called by the thread that makes the first selection, under the lock, just
// before it installs the kernels: the native tests hold it there while other
// threads arrive. Null in the library.
extern void (*first_selection_hook)(void);

// The installed kernels, selected automatically on first use. Safe from any
// thread: a worker is handed these pointers and nothing else of the state.
// A count reads them once, so a concurrent selection cannot mix two
// backends inside it.
const kernel_set &installed_kernels(void);

#endif
