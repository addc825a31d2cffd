// R's SIGINT handler restarts the system calls it interrupts, so a read
// that blocks (/proc/kmsg, a FUSE file, a stalled network file system)
// would outlast Ctrl-C. While a count reads, the handler stays but the
// restart goes: a read cut short returns EINTR, and the count lets R see
// the interrupt. Once per count, not per read: the two calls cost about a
// twentieth of reading a cached MiB. Plain data, for the count's cleanup to
// put back.
#ifndef VANTREL_INTERRUPT_RESTART_H
#define VANTREL_INTERRUPT_RESTART_H

#ifndef _WIN32
#include <signal.h>
#endif

struct interrupt_restart {
    bool dropped;
#ifndef _WIN32
    struct sigaction saved;
#endif
};

// Drops the restart from the SIGINT handler, if it has one.
void drop_interrupt_restart(interrupt_restart *state);

// Puts back what drop_interrupt_restart() changed; harmless when nothing was.
void restore_interrupt_restart(interrupt_restart *state);

#endif
