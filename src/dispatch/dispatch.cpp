// The one process-wide backend choice and the kernel pointer every count
// runs through. Plain static data: R calls in from one thread only.
#include <cstdio>
#include <cstring>

#include <R_ext/Error.h>

#include "dispatch/catalogue.h"
#include "dispatch/dispatch.h"
#include "vantrel.h"

count_kernel count_impl = count_nonzero_scalar;

namespace {

enum { NAME_BUFFER_SIZE = 32 };

int dispatch_ready = 0;
char requested_backend_buf[NAME_BUFFER_SIZE] = "auto";
char selected_backend_buf[NAME_BUFFER_SIZE] = "uninitialized";

// The only writer of the kernel pointer; callers have checked that the
// backend is compiled and supported.
void select_backend(const char *name)
{
    const backend_entry *entry = find_backend(name);
    if (entry == nullptr || entry->kernel == nullptr)
        Rf_error("internal error: no function pointer for backend '%s'", name);
    count_impl = entry->kernel;
    std::snprintf(selected_backend_buf, sizeof selected_backend_buf, "%s", name);
    dispatch_ready = 1;
}

void select_auto_backend(void)
{
    std::snprintf(requested_backend_buf, sizeof requested_backend_buf, "%s", "auto");
    for (const char *name : backend_preference) {
        if (vtl_backend_compiled(name) && vtl_backend_cpu_supported(name)) {
            select_backend(name);
            return;
        }
    }
    select_backend("scalar");
}

} // namespace

extern "C" {

size_t vtl_count_nonzero(const uint8_t *data, size_t n)
{
    if (!dispatch_ready)
        select_auto_backend();
    return count_impl(data, n);
}

// Every check comes before the first write, so a refusal (which leaves by
// longjmp) changes nothing.
void vtl_set_backend(const char *name)
{
    if (name == nullptr || name[0] == '\0')
        Rf_error("backend must be a non-empty string");
    if (std::strcmp(name, "auto") == 0) {
        select_auto_backend();
        return;
    }
    if (!vtl_backend_known(name))
        Rf_error("unknown SIMD backend '%s'", name);
    if (!vtl_backend_compiled(name))
        Rf_error("SIMD backend '%s' was not compiled into this build", name);
    if (!vtl_backend_cpu_supported(name))
        Rf_error("SIMD backend '%s' is not supported on this CPU/runtime", name);
    std::snprintf(requested_backend_buf, sizeof requested_backend_buf, "%s", name);
    select_backend(name);
}

void vtl_init_dispatch(void)
{
    if (!dispatch_ready)
        select_auto_backend();
}

const char *vtl_requested_backend(void)
{
    return requested_backend_buf;
}

const char *vtl_selected_backend(void)
{
    vtl_init_dispatch();
    return selected_backend_buf;
}

const char *vtl_dispatch_mode(void)
{
    return "single-shlib-function-pointer";
}

} // extern "C"
