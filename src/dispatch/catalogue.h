// The backend catalogue: every backend name with its kernels (null when this
// build has none), the probe that says whether the processor runs it, and
// whether SIMDe compiled that kernel to native instructions (null: no
// vector code).
#ifndef VANTREL_CATALOGUE_H
#define VANTREL_CATALOGUE_H

#include "kernels/kernels.h"

struct backend_entry {
    const char *name;
    const kernel_set *kernels;
    int (*cpu_supported)(void);
    const int *simde_native;
};

enum { BACKEND_COUNT = 6 };

// One row per backend, in the order of every list and of the report;
// catalogue.cpp checks while compiling that all BACKEND_COUNT are written.
extern const backend_entry backend_catalogue[BACKEND_COUNT];

// Order of the automatic choice, widest first.
extern const char *const backend_preference[BACKEND_COUNT];

// The entry named exactly name, or null (also for a null name).
const backend_entry *find_backend(const char *name);

// The four sets a backend can belong to; the lists and the report ask here.
enum backend_filter { BACKEND_COMPILED, BACKEND_CPU_SUPPORTED, BACKEND_AVAILABLE, BACKEND_SIMDE_NATIVE };

// 1 when the entry is in the set; runs the processor probe for the two
// sets that need it (for "available" only once the backend is compiled).
int backend_passes(const backend_entry &entry, backend_filter filter);

#endif
