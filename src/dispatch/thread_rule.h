// The rule for the default thread count, as a pure function of what the
// system says, so that tests can hand it any machine.
#ifndef VANTREL_THREAD_RULE_H
#define VANTREL_THREAD_RULE_H

// What the rule reads. Each text is a file's or a variable's content, null
// when the file is missing or the variable unset.
struct thread_rule_inputs {
    unsigned cpus;                // the affinity mask's CPUs, else the hardware's; 0: unknown
    const char *cpu_max;          // cgroup v2 cpu.max: "QUOTA PERIOD" or "max PERIOD"
    const char *cfs_quota_us;     // cgroup v1 cpu.cfs_quota_us: microseconds, -1 for none
    const char *cfs_period_us;    // cgroup v1 cpu.cfs_period_us
    const char *limit_cores;      // _R_CHECK_LIMIT_CORES_
    const char *omp_thread_limit; // OMP_THREAD_LIMIT
};

// The CPUs, lowered to a cgroup quota rounded up to whole CPUs, to 2 when
// limit_cores is set to anything but "false" in any case, and to
// omp_thread_limit when that is a positive number; at least 1 and at most
// MAX_THREADS. Text that does not parse sets no limit.
unsigned thread_rule(const thread_rule_inputs &inputs);

#endif
