// The process-wide number of threads a large count may use.
#ifndef VANTREL_THREAD_COUNT_H
#define VANTREL_THREAD_COUNT_H

// The setting, resolved to the default on first use. A forked child starts
// with 1, whatever its parent had.
unsigned configured_threads(void);

// Sets it; 0 returns to the default, worked out afresh. Returns the
// previous setting.
unsigned set_configured_threads(unsigned threads);

// thread_rule (thread_rule.h) applied to this process: its affinity mask
// (the hardware's count outside Linux), the cgroup quota that its container
// sees, and the environment.
unsigned default_thread_count(void);

#endif
