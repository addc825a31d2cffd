// The process-wide number of threads a large count may use.
#ifndef VANTREL_THREAD_COUNT_H
#define VANTREL_THREAD_COUNT_H

// The setting, resolved to the default on first use.
unsigned configured_threads(void);

// Sets it; 0 returns to the default, worked out afresh. Returns the
// previous setting.
unsigned set_configured_threads(unsigned threads);

// The CPUs this process may run on (the affinity mask and a cgroup cpu.max
// quota on Linux, the hardware's count elsewhere), at most 2 when
// _R_CHECK_LIMIT_CORES_ is set to anything but "false", and at most
// OMP_THREAD_LIMIT when that is a positive number; never more than
// MAX_THREADS and never less than 1.
unsigned default_thread_count(void);

#endif
