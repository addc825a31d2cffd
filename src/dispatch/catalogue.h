// The backend catalogue: every backend name with its kernel (null when this
// build has none), the probe that says whether the processor runs it, and
// whether SIMDe compiled that kernel to native instructions (null: no
// vector code).
#ifndef VANTREL_CATALOGUE_H
#define VANTREL_CATALOGUE_H

#include "kernels/kernels.h"

struct backend_entry {
    const char *name;
    count_kernel kernel;
    int (*cpu_supported)(void);
    const int *simde_native;
};

enum { BACKEND_COUNT = 6 };

// Catalogue order: scalar, sse2, sse41, avx2, avx512, neon.
extern const backend_entry backend_catalogue[BACKEND_COUNT];

// Order of the automatic choice, widest first.
extern const char *const backend_preference[BACKEND_COUNT];

// The entry named exactly name, or null (also for a null name).
const backend_entry *find_backend(const char *name);

#endif
